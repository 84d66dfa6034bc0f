// The command line split before the toolkit sees it: files keep their bytes
// and become absolute, options (and the toolkit's option values) go on to the
// toolkit in order, "--" ends the options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MvTestSupport.h"
#include "app/MvCommandLine.h"

namespace {

// One case: the arguments after the program name, the absolute files expected, and the arguments
// expected to be passed to the toolkit after the program name.
struct SplitCase {
    const char* name;
    std::vector<std::string> argv; // without the program name
    std::vector<std::string> files;
    std::vector<std::string> toolkit; // without the program name
};

// Relative files are resolved against "/work dir", the working folder passed at construction; the
// \xfe bytes must come out exactly as given.
std::vector<SplitCase> SplitCases()
{
    return {
        {"nothing", {}, {}, {}},
        {"absolute bytes", {"/a_\xfe/b_\xfe.zip"}, {"/a_\xfe/b_\xfe.zip"}, {}},
        {"relative", {"x_\xfe.7z", "sub/y.zip"}, {"/work dir/x_\xfe.7z", "/work dir/sub/y.zip"}, {}},
        {"options stay for the toolkit", {"--verbose", "a.zip", "--sync"}, {"/work dir/a.zip"}, {"--verbose", "--sync"}},
        {"toolkit option values are not files",
         {"--display", ":1", "--class=Morvel", "--name", "m", "a.zip"},
         {"/work dir/a.zip"},
         {"--display", ":1", "--class=Morvel", "--name", "m"}},
        {"after -- everything is a file",
         {"--", "-a.zip", "--", "b"},
         {"/work dir/-a.zip", "/work dir/--", "/work dir/b"},
         {}},
        {"a lone dash is a file name", {"-"}, {"/work dir/-"}, {}},
        {"an unknown option is not handed on", {"--no-such-option", "a.zip"}, {"/work dir/a.zip"}, {}},
        {"Morvel's own options are not handed on",
         {"--compress", "x_\xfe", "--display=:2", "--", "--help"},
         {"/work dir/x_\xfe", "/work dir/--help"},
         {"--display=:2"}},
    };
}

TEST(CommandLine, FilesKeepTheirBytesAndOptionsGoToTheToolkit)
{
    for (const SplitCase& c : SplitCases()) {
        SCOPED_TRACE(c.name);
        // The strings are kept alive in storage so that the char pointers built from them stay
        // valid; the program name goes first, as in main.
        std::vector<std::string> storage{"morvel"};
        storage.insert(storage.end(), c.argv.begin(), c.argv.end());
        std::vector<char*> argv;
        for (std::string& argument : storage) {
            // &argument[0] gives a writable char pointer, which is what an argv array holds.
            argv.push_back(&argument[0]);
        }
        // A null entry ends the array, as it does for the argv that main receives.
        argv.push_back(nullptr);

        MvCommandLine line(static_cast<int>(storage.size()), argv.data(), "/work dir");
        EXPECT_EQ(line.Files(), c.files);
        // The toolkit's count includes the program name, hence the extra one.
        ASSERT_EQ(line.ToolkitArgc(), static_cast<int>(c.toolkit.size() + 1));
        // Comparing two char pointers checks that the program name is passed on as the same
        // pointer, not as a copy.
        EXPECT_EQ(line.ToolkitArgv()[0], argv[0]);
        for (std::size_t i = 0; i < c.toolkit.size(); ++i) {
            EXPECT_EQ(line.ToolkitArgv()[i + 1], c.toolkit[i]);
        }
        // The toolkit's argv must be null-terminated right at its count.
        EXPECT_EQ(line.ToolkitArgv()[line.ToolkitArgc()], nullptr);
    }
}

// The same argv is built as above; the working folder "/w" does not affect the request.
MvCommandLine::Request RequestOf(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "morvel");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(&argument[0]);
    }
    argv.push_back(nullptr);
    return MvCommandLine(static_cast<int>(arguments.size()), argv.data(), "/w").GetRequest();
}

TEST(CommandLine, AnswersHelpVersionAndCompressAndRefusesWhatNobodyKnows)
{
    using Request = MvCommandLine::Request;
    // Help beats both Version and an unknown option, Compress is found wherever it stands, and
    // nothing after "--" counts as an option.
    const struct {
        const char* name;
        std::vector<std::string> argv;
        Request request;
    } cases[] = {
        {"files", {"a.zip", "b.7z"}, Request::Open},
        {"nothing", {}, Request::Open},
        {"help", {"--help"}, Request::Help},
        {"short help", {"a.zip", "-h"}, Request::Help},
        {"version", {"--version"}, Request::Version},
        {"help wins over version", {"--version", "--help"}, Request::Help},
        {"help wins over an unknown option", {"--bogus", "--help"}, Request::Help},
        {"compress", {"--compress", "photos"}, Request::Compress},
        {"compress after the files", {"photos", "--compress"}, Request::Compress},
        {"unknown", {"--bogus", "a.zip"}, Request::Unknown},
        {"unknown short", {"-x"}, Request::Unknown},
        {"an unknown value form of a toolkit option", {"--display-x=1"}, Request::Unknown},
        {"toolkit options are known", {"--display", ":1", "--class=M", "--g-fatal-warnings"}, Request::Open},
        {"after -- nothing is an option", {"--", "--help", "--bogus"}, Request::Open},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RequestOf(c.argv), c.request);
    }
}

TEST(CommandLine, UsageNamesEveryOption)
{
    const std::string usage = MvCommandLine::Usage();
    // The usage text must mention each option the program answers to.
    for (const char* option : {"--compress", "--help", "--version"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

// As the desktop and a terminal run it: help and the version without a
// display, on standard output with status 0; a wrong option on standard error
// with status 2.
TEST(CommandLine, TheProgramAnswersWithoutADisplay)
{
    const struct {
        std::vector<std::string> argv;
        int exitCode;
        std::string stdoutStart;
    } cases[] = {
        {{"--help"}, 0, "用法：morvel"},
        {{"--version"}, 0, "morvel " MORVEL_VERSION "\n"},
        {{"--bogus"}, 2, ""},
    };
    for (const auto& c : cases) {
        // env -u removes both display variables, so the program starts with no display to connect
        // to; the arguments are appended unquoted.
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" MORVEL_APP_PATH "'";
        for (const std::string& argument : c.argv) {
            command += " " + argument;
        }
        // Standard error is discarded here, so the output holds standard output only.
        const mvtest::CommandResult out = mvtest::Run({"sh", "-c", command + " 2>/dev/null"});
        EXPECT_EQ(out.exitCode, c.exitCode) << command;
        // Only a prefix is compared; the empty prefix of the failing case matches any output, so
        // the next check requires that output to be empty.
        EXPECT_EQ(out.output.compare(0, c.stdoutStart.size(), c.stdoutStart), 0) << out.output;
        if (c.exitCode != 0) {
            EXPECT_EQ(out.output, "");
            // The order of the redirections matters: standard error goes into the pipe first, then
            // standard output is sent to /dev/null, so only the error text is captured.
            const mvtest::CommandResult err = mvtest::Run({"sh", "-c", command + " 2>&1 >/dev/null"});
            EXPECT_NE(err.output.find("用法：morvel"), std::string::npos) << err.output;
        }
    }
}

TEST(CommandLine, WithoutAWorkingFolderRelativePathsStayRelative)
{
    // An empty working folder leaves a relative path unchanged; "/" is joined without a doubled
    // slash; an absolute path ignores the folder.
    EXPECT_EQ(MvCommandLine::Absolute("a_\xfe.zip", ""), "a_\xfe.zip");
    EXPECT_EQ(MvCommandLine::Absolute("a.zip", "/"), "/a.zip");
    EXPECT_EQ(MvCommandLine::Absolute("/b/a.zip", "/c"), "/b/a.zip");
}

} // namespace
