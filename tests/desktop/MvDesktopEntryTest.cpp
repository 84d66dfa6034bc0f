// The installed desktop integration: `cmake --install` into a staging folder,
// the desktop entry validated by desktop-file-validate, and the archive types
// that the desktop sees in real archives all claimed by the entry. Installing
// takes every installed target, so this suite runs after the whole build.
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MvTestSupport.h"

namespace {

namespace fs = mvtest::fs;

// Returns the value after key= on the first line that starts with it, or an empty string; the '='
// in the match keeps Name from matching Name[zh_CN].
std::string EntryValue(const std::string& entry, const std::string& key)
{
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, key.size() + 1, key + "=") == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return std::string();
}

// Splits a semicolon list into a set and drops empty items, such as the one after a trailing
// semicolon, so order and duplicates do not matter.
std::set<std::string> SplitList(const std::string& value)
{
    std::set<std::string> items;
    std::istringstream parts(value);
    std::string item;
    while (std::getline(parts, item, ';')) {
        if (!item.empty()) {
            items.insert(item);
        }
    }
    return items;
}

class MvDesktopEntryTest : public ::testing::Test {
protected:
    // Installs once for the whole suite. DESTDIR puts the /usr prefix inside the staging folder,
    // and each test checks s_install before reading the staged tree.
    static void SetUpTestSuite()
    {
        s_stage = new mvtest::TempDir;
        s_install = mvtest::Run({"env", "DESTDIR=" + s_stage->Path().string(), MORVEL_CMAKE_COMMAND,
                                 "--install", MORVEL_BUILD_DIR, "--prefix", "/usr"});
    }
    static void TearDownTestSuite()
    {
        delete s_stage;
        s_stage = nullptr;
    }

    // Staged files lie under usr inside the stage because the prefix is /usr.
    static fs::path Installed(const std::string& relative) { return s_stage->Path() / "usr" / relative; }

    static std::string Entry() { return mvtest::ReadFile(Installed("share/applications/morvel.desktop")); }

    static mvtest::TempDir* s_stage;
    static mvtest::CommandResult s_install;
};

mvtest::TempDir* MvDesktopEntryTest::s_stage = nullptr;
// Starts at exit code -1, so every test fails its first assertion if set-up never ran the install.
mvtest::CommandResult MvDesktopEntryTest::s_install{-1, std::string()};

TEST_F(MvDesktopEntryTest, InstallPutsEverythingInPlace)
{
    // Checked first so that missing files are not misread when the install itself failed.
    ASSERT_EQ(s_install.exitCode, 0) << s_install.output;
    EXPECT_TRUE(fs::is_regular_file(Installed("share/applications/morvel.desktop")));
    // No empty folder of catalogues that nothing fills.
    EXPECT_FALSE(fs::exists(Installed("share/morvel/locales")));
    for (const char* file : {"share/man/man1/morvel.1.gz", "share/man/man1/mvarc.1.gz",
                             "share/metainfo/io.github.morvel.Morvel.metainfo.xml",
                             "share/icons/hicolor/48x48/apps/morvel.png",
                             "share/icons/hicolor/256x256/apps/morvel.png"}) {
        EXPECT_TRUE(fs::is_regular_file(Installed(file))) << file;
    }
    // The scalable icon must match the source SVG byte for byte.
    EXPECT_EQ(mvtest::ReadFile(Installed("share/icons/hicolor/scalable/apps/morvel.svg")),
              mvtest::ReadFile(fs::path(MORVEL_SOURCE_DIR) / "src/resources/AppIcon.svg"));
#ifdef MORVEL_HAS_APPLICATION
    // The program itself is expected only when the application is part of the build.
    EXPECT_TRUE(fs::is_regular_file(Installed("bin/morvel")));
#endif
}

TEST_F(MvDesktopEntryTest, InstalledEntryPassesDesktopFileValidate)
{
    ASSERT_EQ(s_install.exitCode, 0) << s_install.output;
    const mvtest::CommandResult result =
        mvtest::Run({"desktop-file-validate", Installed("share/applications/morvel.desktop").string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Any output, even with exit code 0, fails the check.
    EXPECT_EQ(result.output, "");
}

TEST_F(MvDesktopEntryTest, EntryStartsOneMorvelPerFileWithTheInstalledIcon)
{
    ASSERT_EQ(s_install.exitCode, 0) << s_install.output;
    const std::string entry = Entry();
    // %f makes the desktop start one process per selected file.
    EXPECT_EQ(EntryValue(entry, "Exec"), "morvel %f");
    EXPECT_EQ(EntryValue(entry, "Icon"), "morvel");
    EXPECT_EQ(EntryValue(entry, "Type"), "Application");
    EXPECT_EQ(SplitList(EntryValue(entry, "Categories")),
              (std::set<std::string>{"Utility", "Archiving", "Compression"}));
    EXPECT_FALSE(EntryValue(entry, "Name").empty());
    // A translated name must exist alongside the plain one.
    EXPECT_FALSE(EntryValue(entry, "Name[zh_CN]").empty());
}

// Archives made by the independent tools; the desktop's own type detection
// decides what a double click on each would ask for.
TEST_F(MvDesktopEntryTest, EntryClaimsTheTypesOfRealArchives)
{
    ASSERT_EQ(s_install.exitCode, 0) << s_install.output;
    const std::set<std::string> claimed = SplitList(EntryValue(Entry(), "MimeType"));

    mvtest::TempDir work;
    // One repeated letter gives every archiver something compressible to pack.
    mvtest::WriteFile(work / "payload/readme.txt", std::string(4096, 'm'));
    const struct {
        const char* archive;
        std::vector<std::string> command;
    } makers[] = {
        {"x.zip", {"7z", "a", "-tzip", "x.zip", "payload"}},
        {"x.7z", {"7z", "a", "-t7z", "x.7z", "payload"}},
        {"x.wim", {"7z", "a", "-twim", "x.wim", "payload"}},
        {"x.tar", {"tar", "cf", "x.tar", "payload"}},
        {"x.tar.gz", {"7z", "a", "-tgzip", "x.tar.gz", "x.tar"}},
        {"x.tar.bz2", {"7z", "a", "-tbzip2", "x.tar.bz2", "x.tar"}},
        {"x.tar.xz", {"7z", "a", "-txz", "x.tar.xz", "x.tar"}},
        {"readme.txt.gz", {"7z", "a", "-tgzip", "readme.txt.gz", "payload/readme.txt"}},
        {"readme.txt.bz2", {"7z", "a", "-tbzip2", "readme.txt.bz2", "payload/readme.txt"}},
        {"readme.txt.xz", {"7z", "a", "-txz", "readme.txt.xz", "payload/readme.txt"}},
    };
    // Order matters: the compressed tar files are made from x.tar, which an earlier entry creates.
    for (const auto& maker : makers) {
        // The commands use names relative to the work folder, which is passed along to Run.
        const mvtest::CommandResult made = mvtest::Run(maker.command, work.Path().string());
        ASSERT_EQ(made.exitCode, 0) << maker.archive << ": " << made.output;
        const mvtest::CommandResult type =
            mvtest::Run({MORVEL_DESKTOP_PROBE, "content-type", (work / maker.archive).string()});
        ASSERT_EQ(type.exitCode, 0) << type.output;
        // Only the first line of the probe's output is taken as the type, and the entry's MimeType
        // list must contain it.
        const std::string mime = type.output.substr(0, type.output.find('\n'));
        EXPECT_EQ(claimed.count(mime), 1u) << maker.archive << " is " << mime;
    }
}

} // namespace
