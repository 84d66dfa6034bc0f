// The mvarc command-line driver end to end: exit status, printed result code
// and the extracted tree, compared with 7z x.
#include <regex>

#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "MvRawNameArchives.h"

namespace {

namespace fs = boost::filesystem;

const char* const kPassword = "pa55 word";

mvtest::CommandResult RunMvarc(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{MORVEL_MVARC_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return mvtest::Run(argv);
}

// One line: the code in 8 hex digits and a reason.
bool IsResultCode(const std::string& output)
{
    return std::regex_match(output, std::regex("[0-9A-F]{8} [^\n]+\n"));
}

// A failure's output: a line saying why (stderr, written first), then the
// result code (stdout, flushed at exit).
struct FailureOutput {
    std::string why;
    std::string code;
};

FailureOutput SplitFailure(const std::string& output)
{
    const std::size_t end = output.find('\n');
    if (end == std::string::npos) {
        return {output, ""};
    }
    return {output.substr(0, end), output.substr(end + 1)};
}

class Mvarc : public ::testing::Test {
protected:
    void SetUp() override
    {
        mvarchivetest::WriteTree(m_work / "src", {{"readme.txt", "read me\n"},
                                                  {"docs/guide.txt", std::string(20000, 'g')},
                                                  {"docs/deep/note.txt", "note\n"}});
    }

    // 7z a with the options, from the source tree.
    fs::path Make(const std::string& name, const std::vector<std::string>& options)
    {
        std::vector<std::string> args{"a", "-bd", "-y"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back((m_work / name).string());
        args.push_back(".");
        mvtest::RunSevenZip(args, m_work / "src");
        return m_work / name;
    }

    mvtest::TempDir m_work;
};

TEST_F(Mvarc, ExtractsAZipLikeSevenZip)
{
    const fs::path archive = Make("plain.zip", {"-tzip"});
    const mvtest::CommandResult run = RunMvarc({"extract", archive.string(), (m_work / "ours").string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
    ASSERT_EQ(mvtest::SevenZipExtract(archive, m_work / "theirs").exitCode, 0);
    EXPECT_EQ(mvtest::Snapshot(m_work / "ours"), mvtest::Snapshot(m_work / "theirs"));
    EXPECT_EQ(mvtest::ReadFile(m_work / "ours" / "docs" / "deep" / "note.txt"), "note\n");
}

TEST_F(Mvarc, CreatesAMissingDestination)
{
    const fs::path archive = Make("plain.7z", {"-t7z"});
    const fs::path destination = m_work / "not" / "there" / "yet";
    const mvtest::CommandResult run = RunMvarc({"extract", archive.string(), destination.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(mvtest::Snapshot(destination), mvtest::Snapshot(m_work / "src"));
}

TEST_F(Mvarc, NotAnArchivePrintsTheResultCode)
{
    mvtest::WriteFile(m_work / "text.zip", "just some text, no archive at all\n");
    const mvtest::CommandResult run = RunMvarc({"extract", (m_work / "text.zip").string(), (m_work / "out").string()});
    EXPECT_EQ(run.exitCode, 1);
    const FailureOutput failure = SplitFailure(run.output);
    EXPECT_EQ(failure.why, "mvarc: not an archive, or a format that is not supported");
    EXPECT_TRUE(IsResultCode(failure.code)) << run.output;
    EXPECT_TRUE(mvtest::Snapshot(m_work / "out").empty());
}

// A damaged archive, a file that is no archive and a file that is not there
// each say what they are, and the missing file's code carries its errno.
TEST_F(Mvarc, OpeningFailuresSayWhichTheyAre)
{
    // A 7z whose headers at the end no longer match their checksum.
    std::string broken = mvtest::ReadFile(Make("whole.7z", {"-t7z"}));
    for (std::size_t i = broken.size() - 16; i < broken.size(); ++i) {
        broken[i] = static_cast<char>(broken[i] ^ 0x5a);
    }
    mvtest::WriteFile(m_work / "cut.7z", broken);
    mvtest::WriteFile(m_work / "text.bin", "just some text, no archive at all\n");
    const struct {
        std::string name;
        std::string why;
        std::string code;  // empty: any
    } cases[] = {
        {"cut.7z", "mvarc: damaged archive, or an unsupported variant of its format", ""},
        {"text.bin", "mvarc: not an archive, or a format that is not supported", ""},
        {"gone.zip", "mvarc: no such file: " + (m_work / "gone.zip").string(),
         "80070002 No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const mvtest::CommandResult run = RunMvarc({"extract", (m_work / c.name).string(), (m_work / "out").string()});
        EXPECT_EQ(run.exitCode, 1);
        const FailureOutput failure = SplitFailure(run.output);
        EXPECT_EQ(failure.why, c.why);
        EXPECT_TRUE(IsResultCode(failure.code)) << run.output;
        if (!c.code.empty()) {
            EXPECT_EQ(failure.code, c.code);
        }
        EXPECT_FALSE(fs::exists(m_work / "out"));
    }
}

TEST_F(Mvarc, ATruncatedZipFails)
{
    const std::string whole = mvtest::ReadFile(Make("whole.zip", {"-tzip", "-mx=0"}));
    mvtest::WriteFile(m_work / "cut.zip", whole.substr(0, whole.size() * 2 / 3));
    const mvtest::CommandResult run = RunMvarc({"extract", (m_work / "cut.zip").string(), (m_work / "out").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(IsResultCode(SplitFailure(run.output).code)) << run.output;
}

// Damaged data inside an archive whose headers are whole: the items fail,
// and the line says so, whatever the reader count.
TEST_F(Mvarc, DamagedItemsSayWhy)
{
    const fs::path zip = Make("stored.zip", {"-tzip", "-mx=0"});
    std::string bytes = mvtest::ReadFile(zip);
    const std::size_t at = bytes.find(std::string(100, 'g'));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 50] = 'x';
    mvtest::WriteFile(m_work / "bad-crc.zip", bytes);
    for (const char* threads : {"1", "2"}) {
        const mvtest::CommandResult run = RunMvarc(
            {"extract", "--threads", threads, (m_work / "bad-crc.zip").string(), (m_work / "out").string()});
        EXPECT_EQ(run.exitCode, 1);
        const FailureOutput failure = SplitFailure(run.output);
        EXPECT_EQ(failure.why, "mvarc: items came out damaged (data or CRC errors)") << threads;
        EXPECT_TRUE(IsResultCode(failure.code)) << run.output;
        EXPECT_FALSE(fs::exists(m_work / "out"));
    }
}

// The run goes on without links that lead outside, and says which they were.
TEST_F(Mvarc, LinksLeftOutAreNamedOnStderr)
{
    const fs::path archive = m_work / "links.tar";
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeTarWithPython(archive,
                                                             {{"file", "ok.txt", "ok", "644"},
                                                              {"sym", "inside", "ok.txt", "777"},
                                                              {"sym", "up", "../../etc", "777"},
                                                              {"sym", "abs", "/etc/passwd", "777"}},
                                                             981173106));
    const mvtest::CommandResult run = RunMvarc({"extract", archive.string(), (m_work / "out").string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output,
              "mvarc: symbolic link not created, it leads outside the destination: up -> ../../etc\n"
              "mvarc: symbolic link not created, it leads outside the destination: abs -> /etc/passwd\n");
    EXPECT_EQ(mvtest::Snapshot(m_work / "out"),
              (std::map<std::string, std::string>{{"ok.txt", "ok"}, {"inside", "->ok.txt"}}));
}

TEST_F(Mvarc, WrongArgumentsShowTheUsage)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"extract"}, {"extract", "only-one"}, {"list", "a", "b"},
          {"extract", "--threads", "0", "a", "b"}, {"extract", "--threads", "two", "a", "b"}}) {
        const mvtest::CommandResult run = RunMvarc(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.output.find("usage"), std::string::npos);
    }
}

// One reader and several give the same tree, on a ZIP and on a 7z of several
// solid blocks, and the same result on a damaged archive.
TEST_F(Mvarc, ThreadsGiveTheSameTreeAndResult)
{
    const fs::path zip = Make("plain.zip", {"-tzip"});
    const fs::path blocks = Make("blocks.7z", {"-t7z", "-ms=1f"});
    const fs::path damaged = m_work / "damaged.zip";
    mvtest::WriteFile(damaged, mvtest::ReadFile(zip).substr(0, 200) + std::string(50, 'x') +
                                   mvtest::ReadFile(zip).substr(250));
    for (const fs::path& archive : {zip, blocks, damaged}) {
        SCOPED_TRACE(archive.filename().string());
        const mvtest::CommandResult one =
            RunMvarc({"extract", "--threads", "1", archive.string(), (m_work / "one").string()});
        const mvtest::CommandResult two =
            RunMvarc({"extract", "--threads", "2", archive.string(), (m_work / "two").string()});
        EXPECT_EQ(two.exitCode, one.exitCode);
        EXPECT_EQ(two.output, one.output);
        EXPECT_EQ(mvtest::Snapshot(m_work / "two"), mvtest::Snapshot(m_work / "one"));
        if (archive != damaged) {
            EXPECT_EQ(one.exitCode, 0) << one.output;
            ASSERT_EQ(mvtest::SevenZipExtract(archive, m_work / "theirs").exitCode, 0);
            EXPECT_EQ(mvtest::Snapshot(m_work / "two"), mvtest::Snapshot(m_work / "theirs"));
        } else {
            EXPECT_EQ(one.exitCode, 1);
            EXPECT_FALSE(fs::exists(m_work / "one"));
        }
        for (const char* folder : {"one", "two", "theirs"}) {
            fs::remove_all(m_work / folder);
        }
    }
}

struct PasswordCase {
    std::string name;
    std::vector<std::string> options;
};

void PrintTo(const PasswordCase& passwordCase, std::ostream* out)
{
    *out << passwordCase.name;
}

class MvarcPasswords : public Mvarc, public ::testing::WithParamInterface<PasswordCase> {
protected:
    fs::path MakeLocked()
    {
        std::vector<std::string> options = GetParam().options;
        options.push_back(std::string("-p") + kPassword);
        return Make("locked." + GetParam().name, options);
    }
};

TEST_P(MvarcPasswords, RightPasswordExtracts)
{
    const fs::path archive = MakeLocked();
    const mvtest::CommandResult run =
        RunMvarc({"extract", "--password", kPassword, archive.string(), (m_work / "ours").string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "");
    ASSERT_EQ(mvtest::SevenZipExtract(archive, m_work / "theirs", kPassword).exitCode, 0);
    EXPECT_EQ(mvtest::Snapshot(m_work / "ours"), mvtest::Snapshot(m_work / "theirs"));
}

TEST_P(MvarcPasswords, WrongPasswordFails)
{
    const fs::path archive = MakeLocked();
    const mvtest::CommandResult run =
        RunMvarc({"extract", "--password", "not it", archive.string(), (m_work / "ours").string()});
    EXPECT_EQ(run.exitCode, 1);
    const FailureOutput failure = SplitFailure(run.output);
    EXPECT_TRUE(IsResultCode(failure.code)) << run.output;
    // Each format shows a wrong password its own way (a rejected check
    // value, data errors, headers that do not decrypt); every line names it.
    EXPECT_NE(failure.why.find("password"), std::string::npos) << failure.why;
}

TEST_P(MvarcPasswords, NoPasswordIsARefusal)
{
    const fs::path archive = MakeLocked();
    const mvtest::CommandResult run = RunMvarc({"extract", archive.string(), (m_work / "ours").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "80004004 Operation cancelled\n");
}

INSTANTIATE_TEST_SUITE_P(Archives, MvarcPasswords,
                         ::testing::Values(PasswordCase{"zip", {"-tzip", "-mem=AES256"}},
                                           PasswordCase{"classic_zip", {"-tzip"}},
                                           PasswordCase{"7z", {"-t7z"}},
                                           PasswordCase{"headers_7z", {"-t7z", "-mhe=on"}}),
                         [](const ::testing::TestParamInfo<PasswordCase>& info) { return info.param.name; });

// Why a run failed, when the result code alone cannot say it.
TEST_F(Mvarc, NamesAMissingVolume)
{
    Make("set.7z", {"-mx0", "-v8k"});
    ASSERT_TRUE(fs::exists(m_work / "set.7z.003"));
    fs::remove(m_work / "set.7z.002");
    const mvtest::CommandResult run =
        RunMvarc({"extract", (m_work / "set.7z.003").string(), (m_work / "ours").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1), "mvarc: missing volume: set.7z.002\n") << run.output;
}

TEST_F(Mvarc, NamesAVolumeCutShort)
{
    Make("set.7z", {"-mx0", "-v8k"});
    ASSERT_TRUE(fs::exists(m_work / "set.7z.003"));
    fs::resize_file(m_work / "set.7z.002", 5000);
    const mvtest::CommandResult run =
        RunMvarc({"extract", (m_work / "set.7z.001").string(), (m_work / "ours").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(SplitFailure(run.output).why, "mvarc: volume cut short: set.7z.002") << run.output;
    EXPECT_FALSE(fs::exists(m_work / "ours"));
}

// libarchive is loaded only when an archive needs it: a zip extraction does
// not pay for it, a RAR one finds it. The loader's own trace tells which
// libraries a run opened.
TEST_F(Mvarc, LoadsLibarchiveOnlyForWhatNeedsIt)
{
    struct Case {
        fs::path archive;
        bool loadsLibarchive;
    };
    const Case cases[] = {
        {Make("plain.zip", {"-tzip"}), false},
        {fs::path(MORVEL_RAR_FIXTURES) / "test_read_format_rar5_multiple_files.rar", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path out = m_work / ("out" + std::to_string(n++));
        const mvtest::CommandResult run = mvtest::Run(
            {"/usr/bin/env", "LD_DEBUG=files", MORVEL_MVARC_PATH, "extract", c.archive.string(), out.string()});
        EXPECT_EQ(run.exitCode, 0) << c.archive << "\n" << run.output.substr(run.output.size() > 2000 ? run.output.size() - 2000 : 0);
        EXPECT_EQ(run.output.find("file=libarchive.so") != std::string::npos ||
                      run.output.find("/libarchive.so") != std::string::npos,
                  c.loadsLibarchive)
            << c.archive;
        EXPECT_FALSE(mvtest::Snapshot(out).empty()) << c.archive;
    }
}

TEST_F(Mvarc, SaysThatAnEncryptedRarNeedsTheCodecModule)
{
    const fs::path archive = fs::path(MORVEL_RAR_FIXTURES) / "test_read_format_rar5_encrypted.rar";
    const mvtest::CommandResult run = RunMvarc({"extract", archive.string(), (m_work / "ours").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("needs the RAR codec module"), std::string::npos) << run.output;
    EXPECT_TRUE(mvtest::Snapshot(m_work / "ours").empty());
}

// The system's own errors reach the output with their errno, and the run
// leaves nothing behind: a full file system and a read-only one, each a small
// RAM file system mounted for the test.
struct SystemErrorCase {
    const char* name;
    const char* mountOptions;
    bool fill;
    std::string expectedOutput;
};

class MvarcSystemErrors : public Mvarc, public ::testing::WithParamInterface<SystemErrorCase> {};

TEST_P(MvarcSystemErrors, ExtractionPrintsTheErrnoCodeAndItsReason)
{
    // Random bytes do not shrink, so the archive holds more than the disk can.
    fs::create_directories(m_work / "big");
    mvtest::RunPython("import os, sys\nopen(sys.argv[1], 'wb').write(os.urandom(1 << 20))\n",
                      {(m_work / "big" / "random.bin").string()});
    mvtest::RunSevenZip({"a", "-bd", "-y", "-tzip", (m_work / "big.zip").string(), "."}, m_work / "big");

    mvtest::TmpfsMount target(GetParam().mountOptions);
    ASSERT_TRUE(target.IsMounted()) << "mount -t tmpfs needs root";
    if (GetParam().fill) {
        target.Fill("filler");
    }
    const mvtest::CommandResult run = RunMvarc({"extract", (m_work / "big.zip").string(), target.Path().string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, GetParam().expectedOutput);
    // Nothing of the failed run is left behind: only what was there before.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(target.Path())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, GetParam().fill ? std::vector<std::string>{"filler"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, MvarcSystemErrors,
    ::testing::Values(SystemErrorCase{"full", "size=256k", true, "8007001C No space left on device\n"},
                      SystemErrorCase{"read_only", "ro,size=256k", false, "8007001E Read-only file system\n"}),
    [](const ::testing::TestParamInfo<SystemErrorCase>& info) { return std::string(info.param.name); });

// 報告 in Big5 is too short for a guess: only the user's choice reads it right.
TEST_F(Mvarc, NameEncodingChoosesHowNamesThatAreNotUtf8AreRead)
{
    const struct {
        std::string codec;
        std::vector<std::string> options;
        std::string name;
    } choices[] = {
        {"gbk", {}, "报告.txt"},
        {"gbk", {"--name-encoding", "auto"}, "报告.txt"},
        {"big5", {"--name-encoding", "BIG5"}, "報告.txt"},
        {"big5", {"--name-encoding", "none"}, "\xb3\xf8\xa7\x69.txt"},
    };
    int run = 0;
    for (const auto& choice : choices) {
        const fs::path archive = m_work / (choice.codec + std::to_string(run) + ".zip");
        const fs::path destination = m_work / ("out" + std::to_string(run++));
        const std::string text = choice.codec == "gbk" ? "报告.txt" : "報告.txt";
        ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeRawZip(archive, {{text, choice.codec, false, ""}}));
        std::vector<std::string> args{"extract"};
        args.insert(args.end(), choice.options.begin(), choice.options.end());
        args.push_back(archive.string());
        args.push_back(destination.string());
        const mvtest::CommandResult result = RunMvarc(args);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(mvtest::Snapshot(destination), (std::map<std::string, std::string>{{choice.name, "x"}}));
    }
    const fs::path archive = m_work / "gbk0.zip";
    const mvtest::CommandResult unknown =
        RunMvarc({"extract", "--name-encoding", "no-such-charset", archive.string(), (m_work / "bad").string()});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.output.find("no-such-charset"), std::string::npos) << unknown.output;
    EXPECT_FALSE(fs::exists(m_work / "bad"));
}

// An unsure guess is taken, and said on stderr with the other readings; a
// sure one, or a character set given, says nothing.
TEST_F(Mvarc, AnUnsureGuessAtTheNamesCharacterSetIsNamedOnStderr)
{
    // план.txt in KOI8-R, which GBK reads as two common characters.
    const fs::path unsure = m_work / "unsure.zip";
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeRawZip(unsure, {{"\xd0\xcc\xc1\xce.txt", "", false, ""}}));
    const mvtest::CommandResult guessed = RunMvarc({"extract", unsure.string(), (m_work / "guessed").string()});
    EXPECT_EQ(guessed.exitCode, 0) << guessed.output;
    EXPECT_EQ(guessed.output.rfind("mvarc: item names are not UTF-8 and their encoding is uncertain; read as GB18030 "
                                   "(also possible: ",
                                   0),
              0u)
        << guessed.output;
    EXPECT_NE(guessed.output.find("KOI8-R"), std::string::npos) << guessed.output;
    EXPECT_NE(guessed.output.find("; choose with --name-encoding)\n"), std::string::npos) << guessed.output;
    EXPECT_EQ(mvtest::Snapshot(m_work / "guessed"), (std::map<std::string, std::string>{{"刑廖.txt", "x"}}));

    const mvtest::CommandResult chosen = RunMvarc(
        {"extract", "--name-encoding", "KOI8-R", unsure.string(), (m_work / "chosen").string()});
    EXPECT_EQ(chosen.exitCode, 0) << chosen.output;
    EXPECT_EQ(chosen.output, "");
    EXPECT_EQ(mvtest::Snapshot(m_work / "chosen"), (std::map<std::string, std::string>{{"план.txt", "x"}}));

    const fs::path sure = m_work / "sure.zip";
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeRawZip(sure, {{"\xb1\xa8\xb8\xe6.txt", "", false, ""}}));
    const mvtest::CommandResult quiet = RunMvarc({"extract", sure.string(), (m_work / "sure").string()});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.output;
    EXPECT_EQ(quiet.output, "");
}

// The library decodes cpio names with the C library, so under a C environment
// they came out as one character per byte before mvarc set its character type.
TEST_F(Mvarc, ReadsUtf8NamesWhateverTheEnvironmentsLocale)
{
    const fs::path archive = m_work / "names.cpio";
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeRawArchive(archive, "cpio", {"漢字.txt", "目录/文件.txt"}));
    const mvtest::CommandResult result = mvtest::Run(
        {"env", "LC_ALL=C", "LANG=C", MORVEL_MVARC_PATH, "extract", archive.string(), (m_work / "out").string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(mvtest::Snapshot(m_work / "out"),
              (std::map<std::string, std::string>{{"漢字.txt", "x"}, {"目录", "/"}, {"目录/文件.txt", "x"}}));
}

// Help and the version on standard output with status 0, as a terminal user
// asks for them; a wrong command line on standard error with status 2.
TEST(MvarcCommandLine, AnswersHelpAndVersion)
{
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* stdoutStart;
    } cases[] = {
        {{"--help"}, 0, "usage: mvarc extract"},
        {{"-h"}, 0, "usage: mvarc extract"},
        {{"--version"}, 0, "mvarc "},
        {{"--bogus"}, 2, ""},
        {{}, 2, ""},
    };
    for (const auto& c : cases) {
        std::string command = "'" MORVEL_MVARC_PATH "'";
        for (const std::string& arg : c.args) {
            command += " " + arg;
        }
        const mvtest::CommandResult out = mvtest::Run({"sh", "-c", command + " 2>/dev/null"});
        EXPECT_EQ(out.exitCode, c.exitCode) << command;
        EXPECT_EQ(out.output.rfind(c.stdoutStart, 0), 0u) << command << ": " << out.output;
        const mvtest::CommandResult err = mvtest::Run({"sh", "-c", command + " 2>&1 >/dev/null"});
        EXPECT_EQ(err.output.find("usage:") != std::string::npos, c.exitCode == 2) << command << ": " << err.output;
    }
}

}  // namespace
