// The file a new archive is written into: it replaces the destination only on
// Commit, flushed, and leaves nothing behind on any other path; part files
// that a killed run left are cleared when the folder is next written to.
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <tuple>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "MvTestSupport.h"
#include "compress/MvTemporaryArchiveFile.h"
#include "engine/MvResultCode.h"

namespace {

namespace fs = mvtest::fs;
using Kind = MvTemporaryArchiveFile::Kind;

// Writes through a duplicate of the descriptor and closes only that duplicate, so the object's own
// descriptor stays open for Commit.
void WriteThrough(const MvTemporaryArchiveFile& file, const std::string& content)
{
    const int descriptor = file.DuplicateDescriptor();
    ASSERT_NE(descriptor, -1);
    ASSERT_EQ(::write(descriptor, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(descriptor);
}

// Sorted so that comparisons do not depend on the order directory iteration yields.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Sets access and modification time to the given number of seconds before now, which makes part
// files look as old as the clean-up needs.
void SetAge(const fs::path& path, std::time_t seconds)
{
    const std::time_t then = std::time(nullptr) - seconds;
    const struct utimbuf times = {then, then};
    ASSERT_EQ(::utime(path.string().c_str(), &times), 0);
}

// Both kinds, in a folder on a RAM file system (which has unnamed files).
class TemporaryArchiveFileTest : public ::testing::TestWithParam<Kind> {
protected:
    // Each % is replaced with a random hexadecimal digit, giving every test its own folder; it
    // starts with an existing destination of mode 0640 to be replaced.
    TemporaryArchiveFileTest() : m_dir(fs::unique_path("/dev/shm/mv-temporary-%%%%-%%%%"))
    {
        fs::create_directories(m_dir);
        mvtest::WriteFile(m_dir / "a.7z", "old archive");
        ::chmod((m_dir / "a.7z").string().c_str(), 0640);
    }
    ~TemporaryArchiveFileTest() override { fs::remove_all(m_dir); }

    std::string Destination() const { return (m_dir / "a.7z").string(); }

    fs::path m_dir;
};

TEST_P(TemporaryArchiveFileTest, CommitReplacesTheDestinationAndKeepsItsPermissions)
{
    {
        MvTemporaryArchiveFile file(Destination(), GetParam());
        ASSERT_TRUE(file.IsCreated());
        EXPECT_EQ(file.GetKind(), GetParam());
        WriteThrough(file, "new archive");
        // Writing alone must not touch the destination: it keeps the old content until Commit.
        EXPECT_EQ(mvtest::ReadFile(m_dir / "a.7z"), "old archive");
        EXPECT_EQ(file.Commit(), S_OK);
    }
    EXPECT_EQ(mvtest::ReadFile(m_dir / "a.7z"), "new archive");
    // No part file may remain beside the destination after Commit.
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"a.7z"});
    struct stat status;
    ASSERT_EQ(::stat((m_dir / "a.7z").string().c_str(), &status), 0);
    // The replacement carries the old destination's permission bits, 0640.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_P(TemporaryArchiveFileTest, WithoutCommitNothingIsLeftAndTheDestinationIsUntouched)
{
    {
        MvTemporaryArchiveFile file(Destination(), GetParam());
        ASSERT_TRUE(file.IsCreated());
        WriteThrough(file, "half an archive");
        // An unnamed file shows in no listing while it is written.
        if (GetParam() == Kind::Unnamed) {
            EXPECT_EQ(Names(m_dir), std::vector<std::string>{"a.7z"});
        }
    }
    EXPECT_EQ(mvtest::ReadFile(m_dir / "a.7z"), "old archive");
    // Leaving the scope without Commit removes the part file for either kind and leaves the
    // destination as it was.
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"a.7z"});
}

TEST_P(TemporaryArchiveFileTest, FailedMoveKeepsTheErrnoAndLeavesNothing)
{
    // A folder at the destination name: the rename over it fails.
    const fs::path destination = m_dir / "folder.7z";
    // A non-empty folder sits at the destination name, so the commit must fail with EISDIR for
    // both kinds.
    fs::create_directories(destination / "inside");
    {
        MvTemporaryArchiveFile file(destination.string(), GetParam());
        ASSERT_TRUE(file.IsCreated());
        WriteThrough(file, "new archive");
        const HRESULT committed = file.Commit();
        EXPECT_EQ(MvResultCode::ErrnoOf(committed), EISDIR) << MvResultCode::Hex(committed);
    }
    // The folder and its contents survive, and no part file is left beside it.
    EXPECT_TRUE(fs::is_directory(destination / "inside"));
    EXPECT_EQ(Names(m_dir), (std::vector<std::string>{"a.7z", "folder.7z"}));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TemporaryArchiveFileTest, ::testing::Values(Kind::Unnamed, Kind::Named),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             // Names the two instances in the output by kind.
                             return info.param == Kind::Unnamed ? "Unnamed" : "Named";
                         });

TEST(TemporaryArchiveFileCreationTest, MissingFolderGivesItsErrno)
{
    mvtest::TempDir dir;
    // The one-argument form uses the default kind. Failure to create is reported through IsCreated
    // and CreationError, and Commit then returns the same errno.
    MvTemporaryArchiveFile file((dir / "missing" / "a.zip").string());
    EXPECT_FALSE(file.IsCreated());
    EXPECT_EQ(MvResultCode::ErrnoOf(file.CreationError()), ENOENT);
    EXPECT_EQ(MvResultCode::ErrnoOf(file.Commit()), ENOENT);
}

// Of the five candidates only stale qualifies: fresh is under a day old, foreign lacks the morvel-
// tag, shortRandom has three random characters instead of eight, and folder is a directory.
TEST(TemporaryArchiveFileCleanUpTest, OnlyThisProgramsPartFilesOlderThanADayGo)
{
    mvtest::TempDir dir;
    const std::string stale = ".a.7z.morvel-abcd1234.part";
    const std::string fresh = ".a.7z.morvel-efgh5678.part";
    const std::string foreign = ".a.7z.abcd1234.part";
    const std::string shortRandom = ".a.7z.morvel-abc.part";
    const std::string folder = ".b.zip.morvel-ijkl9012.part";
    for (const std::string& name : {stale, fresh, foreign, shortRandom}) {
        mvtest::WriteFile(dir / name, "left over");
    }
    fs::create_directories(dir / folder);
    for (const std::string& name : {stale, foreign, shortRandom, folder}) {
        SetAge(dir / name, 2 * 24 * 60 * 60);
    }
    // 23 hours stays just under the one-day limit.
    SetAge(dir / fresh, 23 * 60 * 60);

    // Creating a part file in the folder triggers the clean-up, even for a destination unrelated
    // to the left-over names.
    MvTemporaryArchiveFile file((dir / "other.zip").string(), Kind::Named);
    ASSERT_TRUE(file.IsCreated());
    EXPECT_FALSE(fs::exists(dir / stale));
    for (const std::string& name : {fresh, foreign, shortRandom, folder}) {
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
}

TEST(TemporaryArchiveFileCleanUpTest, PartNamePattern)
{
    // The pattern is a leading dot, a non-empty destination name, .morvel-, exactly eight
    // lowercase characters, then .part.
    EXPECT_TRUE(MvTemporaryArchiveFile::IsPartFileName(".a.7z.morvel-abcd1234.part"));
    EXPECT_TRUE(MvTemporaryArchiveFile::IsPartFileName(".x.morvel-00000000.part"));
    EXPECT_FALSE(MvTemporaryArchiveFile::IsPartFileName("..morvel-00000000.part"));
    EXPECT_FALSE(MvTemporaryArchiveFile::IsPartFileName("a.7z.morvel-abcd1234.part"));
    EXPECT_FALSE(MvTemporaryArchiveFile::IsPartFileName(".a.7z.morvel-ABCD1234.part"));
    EXPECT_FALSE(MvTemporaryArchiveFile::IsPartFileName(".a.7z.morvel-abcd12345.part"));
    // The short form, for destination names that leave no room for more.
    EXPECT_TRUE(MvTemporaryArchiveFile::IsPartFileName(".morvel-abcd1234.part"));
    EXPECT_FALSE(MvTemporaryArchiveFile::IsPartFileName(".morvel-abcd123.part"));
}

// A destination name up to the file system's limit (255 bytes here) can be
// written: the hidden name beside it would be longer, so a short one is used.
class LongDestinationNameTest : public ::testing::TestWithParam<std::tuple<Kind, std::size_t>> {};

TEST_P(LongDestinationNameTest, CommitsUnderTheFullName)
{
    const Kind kind = std::get<0>(GetParam());
    const std::size_t length = std::get<1>(GetParam());
    mvtest::TempDir dir;
    // Chinese characters (3 bytes each) as a user would type them, then ASCII
    // up to the length, ending in the extension.
    std::string name;
    // A 3-byte character is added only while it and the four bytes of .zip still fit. For 233, 75
    // characters take 225 bytes, then 4 x's and .zip make 233.
    while (name.size() + 3 + 4 <= length) {
        name += "\xe6\x96\x87";
    }
    name += std::string(length - 4 - name.size(), 'x') + ".zip";
    ASSERT_EQ(name.size(), length);
    const fs::path destination = dir / name;
    {
        MvTemporaryArchiveFile file(destination.string(), kind);
        ASSERT_TRUE(file.IsCreated()) << MvResultCode::EnglishReason(file.CreationError());
        WriteThrough(file, "archive");
        // Before Commit the folder may hold only part files, in the short form when the long one
        // would not fit.
        for (const std::string& present : Names(dir.Path())) {
            EXPECT_TRUE(MvTemporaryArchiveFile::IsPartFileName(present)) << present;
        }
        ASSERT_EQ(file.Commit(), S_OK);
    }
    // After Commit only the full destination name remains.
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{name});
    EXPECT_EQ(mvtest::ReadFile(destination), "archive");
}

// The long hidden name adds 22 bytes: a leading dot, .morvel-, eight characters and .part. So 233
// is the longest name that still fits it under 255, 234 needs the short form, and 255 is the limit
// itself.
INSTANTIATE_TEST_SUITE_P(BothKinds, LongDestinationNameTest,
                         ::testing::Combine(::testing::Values(Kind::Named, Kind::Unnamed),
                                            ::testing::Values(std::size_t{233}, std::size_t{234}, std::size_t{250},
                                                              std::size_t{255})));

} // namespace
