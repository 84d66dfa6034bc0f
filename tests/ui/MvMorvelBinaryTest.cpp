// The built morvel program, started the way the desktop starts it: without a
// file, or with one or more archives on the command line, on the (virtual) display, with preferences
// from a store of the test's own.
#include <cstdlib>

#include <gtest/gtest.h>

#include "MvTestSupport.h"

namespace {

namespace fs = boost::filesystem;

class MorvelBinary : public testing::Test {
protected:
    void SetUp() override
    {
        // The finished folder must not be handed to a file manager here.
        mvtest::WriteFile(m_config / "morvel" / "morvel.conf", "ExtractRevealFinder=0\n");
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        m_previousConfig = previous != nullptr ? previous : "";
        m_hadConfig = previous != nullptr;
        ::setenv("XDG_CONFIG_HOME", m_config.Path().c_str(), 1);
    }

    void TearDown() override
    {
        if (m_hadConfig) {
            ::setenv("XDG_CONFIG_HOME", m_previousConfig.c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }

    // morvel with args, stopped after a minute should it hang.
    mvtest::CommandResult Morvel(const std::vector<std::string>& args, const std::string& cwd = std::string())
    {
        std::vector<std::string> argv{"timeout", "60", MORVEL_BINARY_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return mvtest::Run(argv, cwd);
    }

    fs::path MakeArchive(const std::string& name)
    {
        mvtest::WriteFile(m_staging / "tree" / "a.txt", "alpha\n");
        mvtest::WriteFile(m_staging / "tree" / "sub" / "b.txt", std::string(10000, 'b'));
        fs::create_directories(m_staging / "tree" / "empty");
        const fs::path archive = m_root / name;
        mvtest::RunSevenZip({"a", archive.string(), "tree"}, m_staging.Path());
        return archive;
    }

    std::map<std::string, std::string> Reference(const fs::path& archive)
    {
        const fs::path reference = m_staging / ("reference-" + archive.filename().string());
        EXPECT_EQ(mvtest::SevenZipExtract(archive, reference).exitCode, 0);
        return mvtest::Snapshot(reference);
    }

    mvtest::TempDir m_root;
    mvtest::TempDir m_staging;
    mvtest::TempDir m_config;
    std::string m_previousConfig;
    bool m_hadConfig = false;
};

TEST_F(MorvelBinary, ExtractsTheArchiveAndExitsByItself)
{
    const fs::path archive = MakeArchive("data.7z");
    const mvtest::CommandResult result = Morvel({archive.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ASSERT_TRUE(fs::is_directory(m_root / "data"));
    EXPECT_EQ(mvtest::Snapshot(m_root / "data"), Reference(archive));
}

TEST_F(MorvelBinary, RelativePathExtractsBesideTheArchive)
{
    const fs::path archive = MakeArchive("data.zip");
    const mvtest::CommandResult result = Morvel({"data.zip"}, m_root.Path().string());
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(mvtest::Snapshot(m_root / "data"), Reference(archive));
}

// A file manager hands a whole selection over in one start: each archive
// gets its own window and its own folder.
TEST_F(MorvelBinary, SeveralArchivesAtLaunchAreEachExtracted)
{
    const fs::path first = MakeArchive("first.zip");
    const fs::path last = MakeArchive("last.zip");
    const mvtest::CommandResult result = Morvel({first.string(), last.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(mvtest::Snapshot(m_root / "first"), Reference(first));
    EXPECT_EQ(mvtest::Snapshot(m_root / "last"), Reference(last));
}

// The desktop hands paths over as bytes, and the toolkit would drop one that
// is not UTF-8: 0xFE in the folder and in the name, given whole, relative,
// and after "--" with a leading dash.
TEST_F(MorvelBinary, PathThatIsNotUtf8ExtractsIntoTheByteNamedFolder)
{
    struct Case {
        std::vector<std::string> args;
        const char* cwd;         // below the test folder
        const char* archive;     // below the test folder
        const char* destination; // below the test folder
    };
    const fs::path folder = m_root / "box_\xfe";
    const std::vector<Case> cases{
        {{(folder / "whole_\xfe.7z").string()}, "", "box_\xfe/whole_\xfe.7z", "box_\xfe/whole_\xfe"},
        {{"relative_\xfe.7z"}, "box_\xfe", "box_\xfe/relative_\xfe.7z", "box_\xfe/relative_\xfe"},
        {{"--", "-dash_\xfe.7z"}, "box_\xfe", "box_\xfe/-dash_\xfe.7z", "box_\xfe/-dash_\xfe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        const fs::path made = MakeArchive("made.7z");
        const fs::path archive = m_root / c.archive;
        fs::create_directories(archive.parent_path());
        fs::rename(made, archive);
        const mvtest::CommandResult result = Morvel(c.args, (m_root / c.cwd).string());
        EXPECT_EQ(result.exitCode, 0) << result.output;
        ASSERT_TRUE(fs::is_directory(m_root / c.destination));
        EXPECT_EQ(mvtest::Snapshot(m_root / c.destination), Reference(archive));
    }
}

// The probe starts morvel, waits for its window, holds it open and then closes
// it as a window manager does.
TEST_F(MorvelBinary, WithoutAFileTheCreateWindowStaysOpenUntilClosed)
{
    const mvtest::CommandResult result =
        mvtest::Run({MORVEL_WINDOW_PROBE, "--hold-ms", "1500", "--", MORVEL_BINARY_PATH}, m_root.Path().string());
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("mapped_ms="), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("alive_after_hold=1"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("exit=0"), std::string::npos) << result.output;
    EXPECT_TRUE(fs::is_empty(m_root.Path())) << "nothing is written by a start without a file";
}

// Started without a file, driven through the X display as a user drives it
// (xdotool): a folder added with 添加文件夹, 压缩 clicked, the window closed
// with ctrl-Q once the list is empty again. The archive holds the folder.
TEST_F(MorvelBinary, CreateWindowCompressesAFolderAddedThroughItsDialog)
{
    mvtest::WriteFile(m_staging / "资料" / "a.txt", "alpha\n");
    mvtest::WriteFile(m_staging / "资料" / "sub" / ".hidden", std::string(10000, 'h'));
    fs::create_directories(m_staging / "资料" / "empty");
    fs::create_directories(m_config / "home" / "Documents");
    mvtest::WriteFile(m_config / "morvel" / "morvel.conf",
                      "ExtractRevealFinder=0\nCompressRevealFinder=0\nExtractRoot=" + m_root.Path().string() + "\n");
    const mvtest::CommandResult driven =
        mvtest::Run({"env", "HOME=" + (m_config / "home").string(), "timeout", "120", MORVEL_DRIVE_CREATE_WINDOW,
                     MORVEL_BINARY_PATH, (m_staging / "资料").string()});
    EXPECT_EQ(driven.exitCode, 0) << driven.output;
    EXPECT_NE(driven.output.find("exit=0"), std::string::npos) << driven.output;
    const fs::path archive = m_root / "新建压缩文件.zip";
    ASSERT_TRUE(fs::exists(archive)) << driven.output;
    EXPECT_EQ(mvtest::SevenZipExtract(archive, m_root / "x").exitCode, 0);
    EXPECT_EQ(mvtest::Snapshot(m_root / "x" / "资料"), mvtest::Snapshot(m_staging / "资料"));
}

// Under a window manager (which is what made GTK complain: the tool bar was
// allocated a few pixels while the frame was measured), on a display of the
// test's own, neither window prints a GTK warning as it starts.
TEST_F(MorvelBinary, WindowsStartWithoutGtkWarnings)
{
    if (mvtest::Run({"sh", "-c", "command -v openbox"}).exitCode != 0) {
        GTEST_SKIP() << "openbox is not installed";
    }
    const fs::path archive = MakeArchive("data.zip");
    const std::string script =
        "openbox >/dev/null 2>&1 & sleep 1; "
        "LANG=zh_CN.UTF-8 timeout 4 '" MORVEL_BINARY_PATH "' 2>&1; "
        "LANG=zh_CN.UTF-8 timeout 20 '" MORVEL_BINARY_PATH "' '" + archive.string() + "' 2>&1; "
        "kill %1";
    const mvtest::CommandResult result =
        mvtest::Run({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", script});
    EXPECT_EQ(result.output.find("Gtk-"), std::string::npos) << result.output;
    EXPECT_EQ(mvtest::Snapshot(m_root / "data"), Reference(archive));
}

TEST_F(MorvelBinary, UnknownOptionEndsBeforeAnyWindow)
{
    const fs::path archive = MakeArchive("data.zip");
    const mvtest::CommandResult result = Morvel({"--no-such-option", archive.string()});
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_FALSE(fs::exists(m_root / "data"));
}

}  // namespace
