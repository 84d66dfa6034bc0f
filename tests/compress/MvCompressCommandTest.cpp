// `mvarc compress` end to end: what it archives under which names, how it
// answers duplicates, and how it reports.
#include <algorithm>

#include <gtest/gtest.h>

#include "MvCompressTestSupport.h"

namespace {

namespace fs = boost::filesystem;
using mvcompresstest::WriteSource;

mvtest::CommandResult Mvarc(const std::vector<std::string>& args, const std::string& cwd = std::string())
{
    std::vector<std::string> argv{MORVEL_MVARC_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return mvtest::Run(argv, cwd);
}

std::map<std::string, std::string> Extracted(const fs::path& archive, const fs::path& out)
{
    const mvtest::CommandResult extracted = mvtest::SevenZipExtract(archive, out);
    EXPECT_EQ(0, extracted.exitCode) << extracted.output;
    return mvtest::Snapshot(out);
}

class MvCompressCommandTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        WriteSource(dir / "in" / "notes.txt", "notes");
        WriteSource(dir / "in" / "Docs" / "a.txt", "a");
        WriteSource(dir / "in" / "Docs" / "sub" / "b.txt", "b");
        WriteSource(dir / "in" / "other" / "NOTES.TXT", "other notes");
    }
    fs::path Archive() const { return dir / ("out." + GetParam()); }

    mvtest::TempDir dir;
};

TEST_P(MvCompressCommandTest, FilesByTheirOwnNameAndFoldersBelowTheirOwnName)
{
    const mvtest::CommandResult run =
        Mvarc({"compress", GetParam(), Archive().string(), (dir / "in" / "notes.txt").string(), "in/Docs/"},
              dir.Path().string());
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ("", run.output);
    const std::map<std::string, std::string> expected = {
        {"notes.txt", "notes"}, {"Docs", "/"}, {"Docs/a.txt", "a"}, {"Docs/sub", "/"}, {"Docs/sub/b.txt", "b"}};
    EXPECT_EQ(expected, Extracted(Archive(), dir / "x"));
}

// Archive and folder names are bytes all the way: one that is not UTF-8 is
// written under exactly those bytes, into a folder named the same way.
TEST_P(MvCompressCommandTest, ArchivePathThatIsNotUtf8KeepsItsBytes)
{
    const fs::path folder = dir / "dir_\xfe";
    fs::create_directories(folder);
    for (const fs::path& archive : {dir / ("out_\xfe." + GetParam()), folder / ("a." + GetParam())}) {
        const mvtest::CommandResult run =
            Mvarc({"compress", GetParam(), archive.string(), (dir / "in" / "notes.txt").string()});
        ASSERT_EQ(0, run.exitCode) << run.output;
        ASSERT_TRUE(fs::is_regular_file(archive)) << archive;
        EXPECT_EQ(Extracted(archive, dir / ("x" + std::to_string(archive.string().size()))),
                  (std::map<std::string, std::string>{{"notes.txt", "notes"}}));
    }
    EXPECT_FALSE(fs::exists(dir / ("out_\xef\xbf\xbd." + GetParam())));
}

struct DuplicateCase {
    std::vector<std::string> option;
    int exitCode;
    std::string output;
    std::string content;  // of notes.txt in the archive; empty: no archive
};

TEST_P(MvCompressCommandTest, DuplicatesAreAnsweredAsTold)
{
    const std::vector<DuplicateCase> cases = {
        {{}, 0, "", "notes"},
        {{"--on-duplicate", "skip"}, 0, "", "notes"},
        {{"--on-duplicate", "replace"}, 0, "", "other notes"},
        {{"--on-duplicate", "abort"}, 1, "80004004 Operation cancelled\n", ""},
    };
    for (const DuplicateCase& c : cases) {
        fs::remove(Archive());
        std::vector<std::string> args{"compress"};
        args.insert(args.end(), c.option.begin(), c.option.end());
        args.insert(args.end(), {GetParam(), Archive().string(), (dir / "in" / "notes.txt").string(),
                                 (dir / "in" / "other" / "NOTES.TXT").string()});
        const mvtest::CommandResult run = Mvarc(args);
        EXPECT_EQ(c.exitCode, run.exitCode);
        EXPECT_EQ(c.output, run.output);
        if (c.content.empty()) {
            EXPECT_FALSE(fs::exists(Archive()));
        } else {
            fs::remove_all(dir / "x");
            EXPECT_EQ((std::map<std::string, std::string>{{"notes.txt", c.content}}), Extracted(Archive(), dir / "x"));
        }
    }
}

TEST_P(MvCompressCommandTest, UnusableEntryFailsWithItsPathAndWritesNothing)
{
    fs::create_symlink(dir / "nowhere", dir / "in" / "Docs" / "broken");
    const mvtest::CommandResult run = Mvarc({"compress", GetParam(), Archive().string(), (dir / "in" / "Docs").string()});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.output.find((dir / "in" / "Docs" / "broken").string())) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("80004005")) << run.output;
    EXPECT_FALSE(fs::exists(Archive()));
}

TEST_P(MvCompressCommandTest, FullDiskKeepsTheOldArchiveAndLeavesNoPartFile)
{
    // Random bytes do not shrink, so the new archive cannot fit.
    mvtest::RunPython("import os, sys\nopen(sys.argv[1], 'wb').write(os.urandom(1 << 20))\n",
                      {(dir / "in" / "random.bin").string()});
    mvtest::TmpfsMount disk("size=512k");
    ASSERT_TRUE(disk.IsMounted()) << "mount -t tmpfs needs root";
    const fs::path old = disk / ("old." + GetParam());
    const mvtest::CommandResult made = mvtest::Run(
        {"7z", "a", "-bd", "-y", "-t" + GetParam(), old.string(), (dir / "in" / "notes.txt").string()});
    ASSERT_EQ(0, made.exitCode) << made.output;
    const std::string before = mvtest::ReadFile(old);
    disk.Fill("filler");

    const mvtest::CommandResult run =
        Mvarc({"compress", "--on-duplicate", "replace", GetParam(), old.string(), (dir / "in").string()});
    EXPECT_EQ(1, run.exitCode);
    // The folder that could not take the archive is named, then the code and its reason.
    EXPECT_EQ("mvarc: " + disk.Path().string() + ": No space left on device\n8007001C No space left on device\n",
              run.output);
    EXPECT_EQ(before, mvtest::ReadFile(old));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(disk.Path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"filler", "old." + GetParam()}), names);
}

INSTANTIATE_TEST_SUITE_P(Formats, MvCompressCommandTest, ::testing::Values("zip", "7z"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param == "7z" ? std::string("SevenZip") : std::string("Zip");
                         });

TEST(MvCompressCommandUsageTest, WrongArgumentsPrintUsage)
{
    const std::vector<std::vector<std::string>> cases = {
        {"compress"},
        {"compress", "zip", "out.zip"},
        {"compress", "rar", "out.rar", "file"},
        {"compress", "--on-duplicate", "maybe", "zip", "out.zip", "file"},
    };
    for (const auto& args : cases) {
        const mvtest::CommandResult run = Mvarc(args);
        EXPECT_EQ(2, run.exitCode);
        EXPECT_NE(std::string::npos, run.output.find("usage:")) << run.output;
    }
}

}  // namespace
