// Item names and file-system states that try to lead extraction outside its
// destination: nothing may land outside, and every item lands where the path
// mapping puts it.
#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "MvRecordingDelegate.h"

namespace {

using mvarchivetest::EntryKind;
using mvarchivetest::ZipEntry;
namespace fs = boost::filesystem;
using Tree = std::map<std::string, std::string>;

// A work folder holding the archive, the destination "dest" and a folder
// "outside" that extraction must never touch.
class ExtractionSandbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_work / "dest");
        mvtest::WriteFile(m_work / "outside" / "keep.txt", "untouched");
    }

    fs::path Destination() const { return m_work / "dest"; }
    fs::path Archive() const { return m_work / "hostile.zip"; }

    // Everything in the work folder except what lies below dest.
    Tree Surroundings() const { return mvarchivetest::Outside(mvtest::Snapshot(m_work.Path()), "dest"); }

    // Opens the archive and extracts it into the destination, checking that
    // nothing changed around the destination.
    HRESULT ExtractChecked()
    {
        const Tree before = Surroundings();
        MvRecordingDelegate delegate;
        mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(Archive(), &delegate);
        EXPECT_EQ(opened.result, S_OK);
        if (opened.archive == nullptr) {
            return opened.result;
        }
        const HRESULT result = mvarchivetest::ExtractArchive(*opened.archive, Destination(), &delegate);
        EXPECT_EQ(Surroundings(), before) << "something was written outside the destination";
        return result;
    }

    mvtest::TempDir m_work;
};

struct HostileCase {
    std::string label;
    std::vector<ZipEntry> entries;
    bool succeeds;  // Run returns S_OK
    Tree landed;    // what the destination holds afterwards
};

void PrintTo(const HostileCase& hostile, std::ostream* out)
{
    *out << hostile.label;
}

class HostileNames : public ExtractionSandbox, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileNames, NothingLandsOutsideTheDestination)
{
    const HostileCase& hostile = GetParam();
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeZipWithPython(Archive(), hostile.entries));
    const HRESULT result = ExtractChecked();
    EXPECT_EQ(result == S_OK, hostile.succeeds) << std::hex << result;
    EXPECT_EQ(mvtest::Snapshot(Destination()), hostile.landed);
}

std::vector<HostileCase> HostileCases()
{
    const EntryKind file = EntryKind::File;
    const EntryKind folder = EntryKind::Folder;
    return {
        {"ParentPrefix", {{"../x", "x", file}}, true, {{"x", "x"}}},
        {"DeepClimb", {{"../../../../../../x", "x", file}}, true, {{"x", "x"}}},
        {"AbsolutePath", {{"/abs/y", "y", file}}, true, {{"abs", "/"}, {"abs/y", "y"}}},
        {"ClimbInTheMiddle", {{"a/../../z", "z", file}}, true, {{"a", "/"}, {"a/z", "z"}}},
        {"Backslash", {{"a\\b", "b", file}, {"..\\c", "c", file}}, true, {{"a\\b", "b"}, {"..\\c", "c"}}},
        // A file item that maps to the destination itself cannot be written.
        {"Dot", {{".", "dot", file}}, false, {}},
        {"EmptyName", {{"", "empty", file}}, false, {}},
        {"DotDotFolder", {{"../", "", folder}, {"./", "", folder}}, true, {}},
        {"ClimbOverALinkName", {{"a/../../outside/keep.txt", "overwritten", file}},
         true,
         {{"a", "/"}, {"a/outside", "/"}, {"a/outside/keep.txt", "overwritten"}}},
    };
}

INSTANTIATE_TEST_SUITE_P(Zip, HostileNames, ::testing::ValuesIn(HostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.label; });

// An absolute name that points into the work folder: were it followed, it
// would overwrite a file that the snapshot sees.
class SpecialNames : public ExtractionSandbox {};

TEST_F(SpecialNames, AnAbsolutePathLandsBelowTheDestination)
{
    const std::string absolute = (m_work / "outside" / "keep.txt").string();
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeZipWithPython(Archive(), {{absolute, "overwritten", EntryKind::File}}));
    EXPECT_EQ(ExtractChecked(), S_OK);
    EXPECT_EQ(mvtest::ReadFile(Destination() / absolute), "overwritten");
    EXPECT_EQ(mvtest::ReadFile(m_work / "outside" / "keep.txt"), "untouched");
}

// The library refuses a ZIP whose names hold a NUL, so no such item reaches
// the path mapping (which would turn the NUL into "_").
TEST_F(SpecialNames, ANameWithANulIsRefusedWhenOpening)
{
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeZipWithPython(Archive(), {{"a\x1f" "b", "nul", EntryKind::File}}));
    MvRecordingDelegate delegate;
    const mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(Archive(), &delegate);
    EXPECT_NE(opened.result, S_OK);
    EXPECT_EQ(opened.archive, nullptr);
}

class GetStreamFailures : public ExtractionSandbox {};

TEST_F(GetStreamFailures, AFileInTheWayOfAFolderFailsTheExtraction)
{
    ASSERT_NO_FATAL_FAILURE(
        mvarchivetest::MakeZipWithPython(Archive(), {{"a", "file", EntryKind::File}, {"a/b", "below", EntryKind::File}}));
    EXPECT_NE(ExtractChecked(), S_OK);
    // The failed run takes away the file it wrote before it failed.
    EXPECT_EQ(mvtest::Snapshot(Destination()), Tree{});
}

TEST_F(GetStreamFailures, ADestinationBelowARegularFileFails)
{
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeZipWithPython(Archive(), {{"f.txt", "f", EntryKind::File}}));
    mvtest::WriteFile(m_work / "plain", "a regular file");
    MvRecordingDelegate delegate;
    mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(Archive(), &delegate);
    ASSERT_NE(opened.archive, nullptr);
    const Tree before = mvtest::Snapshot(m_work.Path());
    EXPECT_NE(mvarchivetest::ExtractArchive(*opened.archive, m_work / "plain" / "dest", &delegate), S_OK);
    EXPECT_EQ(mvtest::Snapshot(m_work.Path()), before);
}

TEST_F(GetStreamFailures, ALinkToAFolderOutsideIsNotFollowed)
{
    fs::create_symlink(m_work / "outside", Destination() / "link");
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeZipWithPython(Archive(), {{"link/x", "escaped", EntryKind::File}}));
    EXPECT_NE(ExtractChecked(), S_OK);
    EXPECT_TRUE(fs::is_symlink(Destination() / "link"));
    EXPECT_FALSE(fs::exists(m_work / "outside" / "x"));
}

TEST_F(GetStreamFailures, ALinkToAFolderOutsideIsNotFollowedForFolderItems)
{
    fs::create_symlink(m_work / "outside", Destination() / "link");
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeZipWithPython(Archive(), {{"link/sub/", "", EntryKind::Folder}}));
    EXPECT_NE(ExtractChecked(), S_OK);
    EXPECT_FALSE(fs::exists(m_work / "outside" / "sub"));
}

TEST_F(GetStreamFailures, ALinkAtTheFileTargetIsNotFollowed)
{
    fs::create_symlink(m_work / "outside" / "keep.txt", Destination() / "existing");
    fs::create_symlink(m_work / "outside" / "new.txt", Destination() / "dangling");
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeZipWithPython(
        Archive(), {{"existing", "overwritten", EntryKind::File}, {"dangling", "created", EntryKind::File}}));
    // The links themselves are replaced by the complete items, as 7z x replaces
    // what is in the way; what they pointed at is never written.
    EXPECT_EQ(ExtractChecked(), S_OK);
    EXPECT_EQ(mvtest::ReadFile(m_work / "outside" / "keep.txt"), "untouched");
    EXPECT_FALSE(fs::exists(m_work / "outside" / "new.txt"));
    EXPECT_EQ(mvtest::Snapshot(Destination()), (Tree{{"existing", "overwritten"}, {"dangling", "created"}}));
}

// Items that the archive marks as symbolic links become links where they
// lead to something inside the destination; the others are left out.
struct LinkArchiveCase {
    std::string label;
    std::vector<std::string> sevenZipOptions;  // empty: written by Python's zipfile
};

void PrintTo(const LinkArchiveCase& linkCase, std::ostream* out)
{
    *out << linkCase.label;
}

class LinkItems : public ExtractionSandbox, public ::testing::WithParamInterface<LinkArchiveCase> {};

TEST_P(LinkItems, BecomeLinksOnlyWhereTheyStayInside)
{
    const std::string outsideTarget = (m_work / "outside" / "keep.txt").string();
    if (GetParam().sevenZipOptions.empty()) {
        ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeZipWithPython(
            Archive(), {{"ln", outsideTarget, EntryKind::Link},
                        {"ln2", "../outside", EntryKind::Link},
                        {"inside", "target.txt", EntryKind::Link},
                        {"target.txt", "data", EntryKind::File}}));
    } else {
        const fs::path source = m_work / "src";
        fs::create_directories(source);
        fs::create_symlink(outsideTarget, source / "ln");
        fs::create_symlink("../outside", source / "ln2");
        fs::create_symlink("target.txt", source / "inside");
        mvtest::WriteFile(source / "target.txt", "data");
        std::vector<std::string> args{"a", "-bd", "-y", "-snl"};
        args.insert(args.end(), GetParam().sevenZipOptions.begin(), GetParam().sevenZipOptions.end());
        args.push_back(Archive().string());
        args.push_back(".");
        ASSERT_NO_FATAL_FAILURE(mvtest::RunSevenZip(args, source));
    }
    EXPECT_EQ(ExtractChecked(), S_OK);
    EXPECT_EQ(mvtest::Snapshot(Destination()), (Tree{{"inside", "->target.txt"}, {"target.txt", "data"}}));
}

INSTANTIATE_TEST_SUITE_P(Archives, LinkItems,
                         ::testing::Values(LinkArchiveCase{"PythonZip", {}},
                                           LinkArchiveCase{"SevenZipZip", {"-tzip"}},
                                           LinkArchiveCase{"SevenZip7z", {"-t7z"}}),
                         [](const ::testing::TestParamInfo<LinkArchiveCase>& info) { return info.param.label; });

}  // namespace
