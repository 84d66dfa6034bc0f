// The command line split before the toolkit sees it: files keep their bytes
// and become absolute, options (and the toolkit's option values) go on to the
// toolkit in order, "--" ends the options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MvCommandLine.h"

namespace {

struct SplitCase {
    const char* name;
    std::vector<std::string> argv; // without the program name
    std::vector<std::string> files;
    std::vector<std::string> toolkit; // without the program name
};

std::vector<SplitCase> SplitCases()
{
    return {
        {"nothing", {}, {}, {}},
        {"absolute bytes", {"/a_\xfe/b_\xfe.zip"}, {"/a_\xfe/b_\xfe.zip"}, {}},
        {"relative", {"x_\xfe.7z", "sub/y.zip"}, {"/work dir/x_\xfe.7z", "/work dir/sub/y.zip"}, {}},
        {"options stay for the toolkit",
         {"--verbose", "a.zip", "-h"},
         {"/work dir/a.zip"},
         {"--verbose", "-h"}},
        {"toolkit option values are not files",
         {"--display", ":1", "--class=Morvel", "--name", "m", "a.zip"},
         {"/work dir/a.zip"},
         {"--display", ":1", "--class=Morvel", "--name", "m"}},
        {"after -- everything is a file",
         {"--", "-a.zip", "--", "b"},
         {"/work dir/-a.zip", "/work dir/--", "/work dir/b"},
         {}},
        {"a lone dash is a file name", {"-"}, {"/work dir/-"}, {}},
        {"unknown option stays for the toolkit to refuse",
         {"--no-such-option", "a.zip"},
         {"/work dir/a.zip"},
         {"--no-such-option"}},
    };
}

TEST(CommandLine, FilesKeepTheirBytesAndOptionsGoToTheToolkit)
{
    for (const SplitCase& c : SplitCases()) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> storage{"morvel"};
        storage.insert(storage.end(), c.argv.begin(), c.argv.end());
        std::vector<char*> argv;
        for (std::string& argument : storage) {
            argv.push_back(&argument[0]);
        }
        argv.push_back(nullptr);

        MvCommandLine line(static_cast<int>(storage.size()), argv.data(), "/work dir");
        EXPECT_EQ(line.Files(), c.files);
        ASSERT_EQ(line.ToolkitArgc(), static_cast<int>(c.toolkit.size() + 1));
        EXPECT_EQ(line.ToolkitArgv()[0], argv[0]);
        for (std::size_t i = 0; i < c.toolkit.size(); ++i) {
            EXPECT_EQ(line.ToolkitArgv()[i + 1], c.toolkit[i]);
        }
        EXPECT_EQ(line.ToolkitArgv()[line.ToolkitArgc()], nullptr);
    }
}

TEST(CommandLine, WithoutAWorkingFolderRelativePathsStayRelative)
{
    EXPECT_EQ(MvCommandLine::Absolute("a_\xfe.zip", ""), "a_\xfe.zip");
    EXPECT_EQ(MvCommandLine::Absolute("a.zip", "/"), "/a.zip");
    EXPECT_EQ(MvCommandLine::Absolute("/b/a.zip", "/c"), "/b/a.zip");
}

} // namespace
