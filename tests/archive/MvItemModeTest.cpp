// Stored permissions through whole extractions: the rwx bits of a tar's
// modes under the process's umask (set around the run, put back after),
// never set-id or sticky bits, folder modes applied once their contents are
// in, and a folder that was there keeping its own mode.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "MvRecordingDelegate.h"
#include "archive/MvItemMode.h"

namespace {

namespace fs = boost::filesystem;

constexpr long long kFixedTime = 981173106;  // 2001-02-03 04:05:06 UTC

// Sets the process's umask for the scope.
class ScopedUmask {
public:
    // umask returns the old mask, which is saved here and put back by the destructor. The mask is
    // restored even when an ASSERT returns early from the scope.
    explicit ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

// Returns the permission and special bits without the file type. A failed lstat is recorded as a
// test failure naming the path.
mode_t ModeOf(const fs::path& path)
{
    struct stat status;
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

class ItemModes : public ::testing::TestWithParam<mode_t> {
protected:
    mvtest::TempDir m_work;
};

TEST_P(ItemModes, ApplyTheStoredBitsUnderTheUmask)
{
    const mode_t mask = GetParam();
    const fs::path archive = m_work / "modes.tar";
    // The folders ro (555) and ro/deeper (500) hold files, so their modes can only be applied once
    // their contents are written; otherwise writing into them would fail without root.
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeTarWithPython(archive,
                                                             {{"file", "group-private", "g\n", "640"},
                                                              {"file", "setuid", "#!/bin/sh\n", "4755"},
                                                              {"file", "sticky-setgid", "s\n", "3775"},
                                                              {"file", "read-only", "r\n", "444"},
                                                              {"dir", "ro", "", "555"},
                                                              {"file", "ro/inside", "in\n", "600"},
                                                              {"dir", "ro/deeper", "", "500"},
                                                              {"file", "ro/deeper/last", "last\n", "644"},
                                                              {"dir", "there", "", "500"},
                                                              {"file", "there/new", "new\n", "644"}},
                                                             kFixedTime));
    const fs::path destination = m_work / "out";
    // The folder there exists beforehand with 0751, while the archive stores 500 for it. The
    // expectation below requires that 0751 stays.
    fs::create_directories(destination / "there");
    ::chmod((destination / "there").c_str(), 0751);
    MvRecordingDelegate delegate;
    HRESULT result;
    {
        const ScopedUmask scoped(mask);
        // ProcessUmask must report the mask just set, e.g. 077 in that instance.
        EXPECT_EQ(MvItemMode::ProcessUmask(), mask);
        mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(archive, &delegate);
        // If this ASSERT fails, the test ends inside the block, and ScopedUmask's destructor still
        // restores the mask.
        ASSERT_NE(opened.archive, nullptr);
        result = mvarchivetest::ExtractArchive(*opened.archive, destination, &delegate);
    }
    ASSERT_EQ(result, S_OK) << delegate.Transcript();

    struct Expected {
        const char* path;
        mode_t stored;
    };
    for (const Expected& expected : {Expected{"group-private", 0640}, Expected{"setuid", 0755},
                                     Expected{"sticky-setgid", 0775}, Expected{"read-only", 0444},
                                     Expected{"ro", 0555}, Expected{"ro/inside", 0600},
                                     Expected{"ro/deeper", 0500}, Expected{"ro/deeper/last", 0644}}) {
        SCOPED_TRACE(expected.path);
        // Example: setuid is stored as 4755 and listed as 0755; under umask 077 it becomes 0755 &
        // ~077 = 0700. sticky-setgid (3775) under 022 gives 0775 & ~022 = 0755.
        EXPECT_EQ(ModeOf(destination / expected.path), expected.stored & ~mask);
    }
    EXPECT_EQ(mvtest::ReadFile(destination / "ro" / "deeper" / "last"), "last\n");
    // A folder that was there is the user's: its mode stays.
    EXPECT_EQ(ModeOf(destination / "there"), 0751u);
    EXPECT_EQ(mvtest::ReadFile(destination / "there" / "new"), "new\n");
    // Folder times still come after everything below them.
    struct stat status;
    ASSERT_EQ(::lstat((destination / "ro").c_str(), &status), 0);
    EXPECT_EQ(status.st_mtime, kFixedTime);
    // So that the temporary folder can go without root's privileges too.
    for (const char* folder : {"ro", "ro/deeper", "there"}) {
        ::chmod((destination / folder).c_str(), 0755);
    }
}

// 0 removes no bits at all, so the stored rwx bits must come out exactly.
INSTANTIATE_TEST_SUITE_P(Umasks, ItemModes, ::testing::Values(mode_t{022}, mode_t{077}, mode_t{0}),
                         [](const ::testing::TestParamInfo<mode_t>& info) {
                             // Prints each octal digit in turn: 077 gives "umask_0077" and 0 gives
                             // "umask_0000".
                             return "umask_0" + std::to_string((info.param >> 6) & 7) +
                                    std::to_string((info.param >> 3) & 7) + std::to_string(info.param & 7);
                         });

TEST(ItemModeFromStored, KindsAndBits)
{
    EXPECT_EQ(MvItemMode::FromStored(0100640).GetKind(), MvItemMode::Kind::File);
    // 0100640 is a regular file's mode, so its bits are used. The directory mode 0040555 asked for
    // as a File gives back the supplied default, 0666.
    EXPECT_EQ(MvItemMode::FromStored(0100640).PermissionsFor(MvItemMode::Kind::File, 0666), 0640u);
    EXPECT_EQ(MvItemMode::FromStored(0104755).PermissionsFor(MvItemMode::Kind::File, 0666), 0755u);
    EXPECT_EQ(MvItemMode::FromStored(0040555).PermissionsFor(MvItemMode::Kind::File, 0666), 0666u);
    EXPECT_TRUE(MvItemMode::FromStored(0120777).IsSymbolicLink());
    // 0755 has no type bits and 0160755 has type bits that name no kind, so both are Unknown.
    // 0140755 is a socket, which is Other.
    EXPECT_EQ(MvItemMode::FromStored(0755).GetKind(), MvItemMode::Kind::Unknown);
    EXPECT_EQ(MvItemMode::FromStored(0160755).GetKind(), MvItemMode::Kind::Unknown);
    EXPECT_EQ(MvItemMode::FromStored(0140755).GetKind(), MvItemMode::Kind::Other);
}

}  // namespace
