// `mvarc compress` end to end: what it archives under which names, how it
// answers duplicates, and how it reports.
#include <algorithm>

#include <gtest/gtest.h>

#include "MvCompressTestSupport.h"

namespace {

namespace fs = boost::filesystem;
using mvcompresstest::WriteSource;

// Prepends the binary path from MORVEL_MVARC_PATH, so each test passes only the subcommand and its
// arguments; cwd is handed on to mvtest::Run unchanged, and callers that need relative sources
// pass the temp folder.
mvtest::CommandResult Mvarc(const std::vector<std::string>& args, const std::string& cwd = std::string())
{
    std::vector<std::string> argv{MORVEL_MVARC_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return mvtest::Run(argv, cwd);
}

// A failed 7z extraction is recorded with EXPECT, not ASSERT, so a snapshot is still returned and
// the caller's comparison also reports what did come out.
std::map<std::string, std::string> Extracted(const fs::path& archive, const fs::path& out)
{
    const mvtest::CommandResult extracted = mvtest::SevenZipExtract(archive, out);
    EXPECT_EQ(0, extracted.exitCode) << extracted.output;
    return mvtest::Snapshot(out);
}

// Parameterized by the format name from the instantiation below, "zip" or "7z"; the same string is
// both the format argument and the archive's extension.
class MvCompressCommandTest : public ::testing::TestWithParam<std::string> {
protected:
    // notes.txt and other/NOTES.TXT differ only in case; the duplicate test passes both and
    // expects them to collide as one "notes.txt" entry.
    void SetUp() override
    {
        WriteSource(dir / "in" / "notes.txt", "notes");
        WriteSource(dir / "in" / "Docs" / "a.txt", "a");
        WriteSource(dir / "in" / "Docs" / "sub" / "b.txt", "b");
        WriteSource(dir / "in" / "other" / "NOTES.TXT", "other notes");
    }
    // The archive path, "out.zip" or "out.7z", in the temporary folder.
    fs::path Archive() const { return dir / ("out." + GetParam()); }

    mvtest::TempDir dir;
};

TEST_P(MvCompressCommandTest, FilesByTheirOwnNameAndFoldersBelowTheirOwnName)
{
    // Mixes an absolute file path with a relative folder that has a trailing slash and is resolved
    // against the temp folder as cwd. The file is stored as "notes.txt" and the folder as "Docs"
    // with its contents below it, not as "in/Docs", and the slash adds no empty name.
    const mvtest::CommandResult run =
        Mvarc({"compress", GetParam(), Archive().string(), (dir / "in" / "notes.txt").string(), "in/Docs/"},
              dir.Path().string());
    ASSERT_EQ(0, run.exitCode) << run.output;
    // A successful run prints nothing at all.
    EXPECT_EQ("", run.output);
    // Folders appear in the snapshot with the value "/" and files with their contents, keyed by
    // their path inside the archive.
    const std::map<std::string, std::string> expected = {
        {"notes.txt", "notes"}, {"Docs", "/"}, {"Docs/a.txt", "a"}, {"Docs/sub", "/"}, {"Docs/sub/b.txt", "b"}};
    EXPECT_EQ(expected, Extracted(Archive(), dir / "x"));
}

// Archive and folder names are bytes all the way: one that is not UTF-8 is
// written under exactly those bytes, into a folder named the same way.
TEST_P(MvCompressCommandTest, ArchivePathThatIsNotUtf8KeepsItsBytes)
{
    // The folder name ends in a byte that is not valid UTF-8.
    const fs::path folder = dir / "dir_\xfe";
    fs::create_directories(folder);
    // Two cases: the archive's own file name carries the byte, or a plain name sits inside the
    // byte-named folder.
    for (const fs::path& archive : {dir / ("out_\xfe." + GetParam()), folder / ("a." + GetParam())}) {
        const mvtest::CommandResult run =
            Mvarc({"compress", GetParam(), archive.string(), (dir / "in" / "notes.txt").string()});
        ASSERT_EQ(0, run.exitCode) << run.output;
        ASSERT_TRUE(fs::is_regular_file(archive)) << archive;
        // The output folder name comes from the archive path's length, so the two cases extract
        // apart. With zip, the part after dir/ is nine bytes for the byte-named archive and eleven
        // for the one in the folder.
        EXPECT_EQ(Extracted(archive, dir / ("x" + std::to_string(archive.string().size()))),
                  (std::map<std::string, std::string>{{"notes.txt", "notes"}}));
    }
    // No second file under a respelled name may appear beside the byte-named one.
    EXPECT_FALSE(fs::exists(dir / ("out_\xef\xbf\xbd." + GetParam())));
}

// One duplicate run. The options go before the format argument, and output is the whole expected
// text, not a part of it.
struct DuplicateCase {
    std::vector<std::string> option;
    int exitCode;
    std::string output;
    std::string content;  // of notes.txt in the archive; empty: no archive
};

TEST_P(MvCompressCommandTest, DuplicatesAreAnsweredAsTold)
{
    // The default behaves like skip and keeps the first-named file. With replace, the second
    // file's contents go under the first file's name. With abort, the run exits with 1, prints the
    // code and its message, and writes no archive.
    const std::vector<DuplicateCase> cases = {
        {{}, 0, "", "notes"},
        {{"--on-duplicate", "skip"}, 0, "", "notes"},
        {{"--on-duplicate", "replace"}, 0, "", "other notes"},
        {{"--on-duplicate", "abort"}, 1, "80004004 Operation cancelled\n", ""},
    };
    for (const DuplicateCase& c : cases) {
        // Each case starts without an archive. Otherwise the abort case would find the previous
        // case's archive and fail the absence check.
        fs::remove(Archive());
        std::vector<std::string> args{"compress"};
        args.insert(args.end(), c.option.begin(), c.option.end());
        // The order matters: notes.txt comes before NOTES.TXT, so skip keeps "notes" and replace
        // yields "other notes".
        args.insert(args.end(), {GetParam(), Archive().string(), (dir / "in" / "notes.txt").string(),
                                 (dir / "in" / "other" / "NOTES.TXT").string()});
        const mvtest::CommandResult run = Mvarc(args);
        EXPECT_EQ(c.exitCode, run.exitCode);
        EXPECT_EQ(c.output, run.output);
        if (c.content.empty()) {
            EXPECT_FALSE(fs::exists(Archive()));
        } else {
            // Clears the previous case's extraction so that files from different cases do not
            // merge in one snapshot.
            fs::remove_all(dir / "x");
            EXPECT_EQ((std::map<std::string, std::string>{{"notes.txt", c.content}}), Extracted(Archive(), dir / "x"));
        }
    }
}

TEST_P(MvCompressCommandTest, UnusableEntryFailsWithItsPathAndWritesNothing)
{
    // The link target does not exist, so the entry inside Docs cannot be read.
    fs::create_symlink(dir / "nowhere", dir / "in" / "Docs" / "broken");
    const mvtest::CommandResult run = Mvarc({"compress", GetParam(), Archive().string(), (dir / "in" / "Docs").string()});
    EXPECT_EQ(1, run.exitCode);
    // The message must contain the unreadable entry's own path, not just the folder that was named
    // on the command line.
    EXPECT_NE(std::string::npos, run.output.find((dir / "in" / "Docs" / "broken").string())) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("80004005")) << run.output;
    // A failure while reading a source must leave no archive behind.
    EXPECT_FALSE(fs::exists(Archive()));
}

TEST_P(MvCompressCommandTest, FullDiskKeepsTheOldArchiveAndLeavesNoPartFile)
{
    // Random bytes do not shrink, so the new archive cannot fit.
    mvtest::RunPython("import os, sys\nopen(sys.argv[1], 'wb').write(os.urandom(1 << 20))\n",
                      {(dir / "in" / "random.bin").string()});
    // A 512 KiB mount cannot hold the 1 MiB of random data, even when stored.
    mvtest::TmpfsMount disk("size=512k");
    // The assertion fails rather than skips, because mounting needs root.
    ASSERT_TRUE(disk.IsMounted()) << "mount -t tmpfs needs root";
    const fs::path old = disk / ("old." + GetParam());
    // The old archive is built by 7z itself and holds only notes.txt, so its bytes do not depend
    // on mvarc.
    const mvtest::CommandResult made = mvtest::Run(
        {"7z", "a", "-bd", "-y", "-t" + GetParam(), old.string(), (dir / "in" / "notes.txt").string()});
    ASSERT_EQ(0, made.exitCode) << made.output;
    const std::string before = mvtest::ReadFile(old);
    // Leaves a file named "filler" on the mount, which the final listing expects as the only other
    // entry.
    disk.Fill("filler");

    // Replace makes the existing archive a target to overwrite, not a reason to stop, so the
    // failure comes from lack of space.
    const mvtest::CommandResult run =
        Mvarc({"compress", "--on-duplicate", "replace", GetParam(), old.string(), (dir / "in").string()});
    EXPECT_EQ(1, run.exitCode);
    // The folder that could not take the archive is named, then the code and its reason.
    EXPECT_EQ("mvarc: " + disk.Path().string() + ": No space left on device\n8007001C No space left on device\n",
              run.output);
    // The old archive must be byte for byte what it was before the failed run.
    EXPECT_EQ(before, mvtest::ReadFile(old));
    std::vector<std::string> names;
    // Any leftover temporary or part file would show up here as a third name.
    for (const auto& entry : fs::directory_iterator(disk.Path())) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator order is unspecified, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"filler", "old." + GetParam()}), names);
}

// The lambda sets the suffix each test instance is reported under.
INSTANTIATE_TEST_SUITE_P(Formats, MvCompressCommandTest, ::testing::Values("zip", "7z"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param == "7z" ? std::string("SevenZip") : std::string("Zip");
                         });

TEST(MvCompressCommandUsageTest, WrongArgumentsPrintUsage)
{
    // Each case must exit with 2 and print a usage text. The cases cover missing sources,
    // unsupported formats, bad option values, an empty password and an option without its value.
    // "99999999999g" is about 1.07e20 bytes, which is beyond the 64-bit limit of about 1.8e19.
    const std::vector<std::vector<std::string>> cases = {
        {"compress"},
        {"compress", "zip", "out.zip"},
        {"compress", "rar", "out.rar", "file"},
        {"compress", "--on-duplicate", "maybe", "zip", "out.zip", "file"},
        {"compress", "tar.bz2", "out.tar.bz2", "file"},
        {"compress", "--level", "4", "zip", "out.zip", "file"},
        {"compress", "--level", "10", "zip", "out.zip", "file"},
        {"compress", "--zip-cipher", "des", "zip", "out.zip", "file"},
        {"compress", "--password", "", "zip", "out.zip", "file"},
        {"compress", "--volume-size", "0", "zip", "out.zip", "file"},
        {"compress", "--volume-size", "10x", "zip", "out.zip", "file"},
        {"compress", "--volume-size", "1mx", "zip", "out.zip", "file"},
        {"compress", "--volume-size", "99999999999g", "zip", "out.zip", "file"},
        {"compress", "--volume-size"},
    };
    for (const auto& args : cases) {
        const mvtest::CommandResult run = Mvarc(args);
        EXPECT_EQ(2, run.exitCode);
        EXPECT_NE(std::string::npos, run.output.find("usage:")) << run.output;
    }
}

// The options reach the archive: a level, a password with either ZIP cipher
// or with names hidden in 7z, and volumes of a size in binary units.
TEST(MvCompressCommandOptionsTest, OptionsShapeTheArchive)
{
    mvtest::TempDir dir;
    WriteSource(dir / "in" / "notes.txt", "notes");
    // 300 KiB of random data does not shrink, so 128 KiB volumes need three parts (300 / 128 ≈
    // 2.3), and the ".003" file must exist.
    mvtest::MustRun({"python3", "-c", "import os, sys\nopen(sys.argv[1], 'wb').write(os.urandom(300 * 1024))\n",
                     (dir / "in" / "random.bin").string()});
    struct Case {
        std::vector<std::string> options;
        std::string format;
        std::string archive;
        std::string password;   // to extract with
        std::string firstFile;  // what 7z x opens
        // With names hidden, a wrong-password listing must not show notes.txt.
        std::string listed;     // a line 7z l -slt -pwrong prints; empty: no names listed
    };
    const std::vector<Case> cases = {
        {{"--level", "0"}, "zip", "l0.zip", "", "l0.zip", "Method = Store"},
        {{"--password", "pw", "--zip-cipher", "zipcrypto"}, "zip", "c.zip", "pw", "c.zip", "ZipCrypto"},
        {{"--password", "pw"}, "zip", "a.zip", "pw", "a.zip", "AES-256"},
        {{"--password", "pw", "--encrypt-names"}, "7z", "h.7z", "pw", "h.7z", ""},
        {{"--volume-size", "128k"}, "7z", "v.7z", "", "v.7z.003", "Path = in/random.bin"},
        {{"--volume-size", "128K", "--level", "1"}, "zip", "v.zip", "", "v.zip.003", "Path = in/random.bin"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"compress"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {c.format, (dir / c.archive).string(), (dir / "in").string()});
        const mvtest::CommandResult run = Mvarc(args);
        ASSERT_EQ(0, run.exitCode) << c.archive << run.output;
        ASSERT_TRUE(fs::exists(dir / c.firstFile)) << c.firstFile;
        // Volume cases end in '3' and are opened from their first part; for example, "v.7z.003" is
        // opened as "v.7z.001". Other archives are opened directly.
        const std::string opened = c.firstFile.back() == '3' ? c.archive + ".001" : c.archive;
        const mvtest::CommandResult extracted =
            mvtest::SevenZipExtract(dir / opened, dir / ("x-" + c.archive), c.password);
        ASSERT_EQ(0, extracted.exitCode) << c.archive << extracted.output;
        // The whole tree, including random.bin, must come back unchanged through the given
        // password.
        EXPECT_EQ(mvtest::Snapshot(dir / "in"), mvtest::Snapshot(dir / ("x-" + c.archive) / "in")) << c.archive;
        // With a wrong password, ZIP still lists names, methods and ciphers, so the expected line
        // can be found in the listing.
        const mvtest::CommandResult listed = mvtest::Run({"7z", "l", "-slt", "-pwrong", (dir / opened).string()});
        if (c.listed.empty()) {
            EXPECT_EQ(std::string::npos, listed.output.find("notes.txt")) << listed.output;
        } else {
            EXPECT_NE(std::string::npos, listed.output.find(c.listed)) << c.archive << listed.output;
        }
    }
}

// tar.gz and tar.xz keep links as links; names and folders that are not
// UTF-8 keep their bytes in every format.
TEST(MvCompressCommandOptionsTest, TarFormatsAndByteNames)
{
    mvtest::TempDir dir;
    WriteSource(dir / "in" / "a.txt", "a");
    // The link target is relative, so after extraction under x/in the link still points at its
    // sibling.
    fs::create_symlink("a.txt", dir / "in" / "to-a");
    fs::create_directories(dir / "dir_\xfe");
    for (const std::string format : {"tar.gz", "tar.xz"}) {
        for (const fs::path& archive : {dir / ("out_\xfe." + format), dir / "dir_\xfe" / ("a." + format)}) {
            const mvtest::CommandResult run = Mvarc({"compress", format, archive.string(), (dir / "in").string()});
            ASSERT_EQ(0, run.exitCode) << run.output;
            ASSERT_TRUE(fs::is_regular_file(archive)) << archive;
            const fs::path out = dir / "x";
            // Clears the previous archive's extraction so the snapshot holds only this one.
            fs::remove_all(out);
            fs::create_directories(out);
            // The system tar extracts the archive and detects the gzip or xz compression on its
            // own.
            mvtest::MustRun({"tar", "xf", archive.string(), "-C", out.string()});
            EXPECT_EQ(mvtest::Snapshot(dir / "in"), mvtest::Snapshot(out / "in")) << archive;
        }
    }
    // ZIP keeps the non-UTF-8 byte in the archive's own name too.
    const mvtest::CommandResult run =
        Mvarc({"compress", "zip", (dir / "out_\xfe.zip").string(), (dir / "in" / "a.txt").string()});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(fs::is_regular_file(dir / "out_\xfe.zip"));
    EXPECT_FALSE(fs::exists(dir / "out_\xef\xbf\xbd.zip"));
}

}  // namespace
