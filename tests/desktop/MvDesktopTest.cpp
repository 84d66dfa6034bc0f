// The desktop services. Those that depend on the environment run in a probe
// process (GLib reads the environment once per process) with a desktop put
// together by the test: a default handler that records what it was asked to
// open, an xdg-open that does the same, a private session bus with or without
// a file manager on it, or nothing at all.
#include <chrono>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "MvTestSupport.h"
#include "desktop/MvDesktop.h"

namespace {

namespace fs = mvtest::fs;

// Longer than any of the calls can take; reaching it means a call hung.
const char kHangLimitSeconds[] = "60";

std::string FileUri(const fs::path& path)
{
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    const std::string result = uri != nullptr ? uri : "";
    g_free(uri);
    return result;
}

// What a handler was given, as a path: a file URI or the path itself (GLib
// hands %u handlers the local path of a file URI).
std::string AsPath(const std::string& received)
{
    if (received.compare(0, 7, "file://") != 0) {
        return received;
    }
    gchar* path = g_filename_from_uri(received.c_str(), nullptr, nullptr);
    const std::string result = path != nullptr ? path : "(bad URI) " + received;
    g_free(path);
    return result;
}

std::string FindProgram(const std::string& name)
{
    gchar* found = g_find_program_in_path(name.c_str());
    const std::string result = found != nullptr ? found : "";
    g_free(found);
    return result;
}

std::string DesktopQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// Waits for a file that a process started in the background writes.
bool WaitForFile(const fs::path& file)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const std::string::size_type end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> RecordedPaths(const fs::path& record)
{
    std::vector<std::string> paths;
    for (const std::string& line : Lines(mvtest::ReadFile(record))) {
        paths.push_back(AsPath(line));
    }
    return paths;
}

class MvDesktopTest : public ::testing::Test {
protected:
    MvDesktopTest()
    {
        for (const char* folder : {"home", "config", "data/applications", "system", "bin"}) {
            fs::create_directories(m_temp / folder);
        }
        m_env = {
            {"HOME", (m_temp / "home").string()},
            {"XDG_CONFIG_HOME", (m_temp / "config").string()},
            {"XDG_CONFIG_DIRS", (m_temp / "system").string()},
            {"XDG_DATA_HOME", (m_temp / "data").string()},
            {"XDG_DATA_DIRS", (m_temp / "system").string()},
            {"PATH", (m_temp / "bin").string()},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (m_temp / "no-bus").string()},
        };
        for (const char* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(passed)) {
                m_env[passed] = value;
            }
        }
    }

    // The desktop's default handler for folders records what it opens.
    void InstallFolderHandler()
    {
        mvtest::WriteFile(m_temp / "data/applications/morvel-test-recorder.desktop",
                          "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
                          "Exec=" +
                              DesktopQuoted(MORVEL_DESKTOP_PROBE) + " record " +
                              DesktopQuoted(HandlerRecord().string()) + " %u\nMimeType=inode/directory;\n");
        mvtest::WriteFile(m_temp / "config/mimeapps.list",
                          "[Default Applications]\ninode/directory=morvel-test-recorder.desktop\n");
    }

    // An xdg-open on PATH that records its arguments.
    void InstallXdgOpen()
    {
        const fs::path script = m_temp / "bin/xdg-open";
        mvtest::WriteFile(script, "#!/bin/sh\nexec " + std::string(MORVEL_DESKTOP_PROBE) + " record '" +
                                      XdgOpenRecord().string() + "' \"$@\"\n");
        fs::permissions(script, fs::perms::owner_all);
    }

    fs::path HandlerRecord() const { return m_temp / "handler.txt"; }
    fs::path XdgOpenRecord() const { return m_temp / "xdg-open.txt"; }

    // Runs the probe in exactly the environment above, below a private
    // session bus when withBus is set.
    mvtest::CommandResult Probe(const std::vector<std::string>& args, bool withBus = false) const
    {
        std::vector<std::string> argv = {FindProgram("timeout"), kHangLimitSeconds, FindProgram("env"), "-i"};
        for (const auto& entry : m_env) {
            if (!(withBus && entry.first == "DBUS_SESSION_BUS_ADDRESS")) {
                argv.push_back(entry.first + "=" + entry.second);
            }
        }
        if (withBus) {
            argv.push_back(FindProgram("dbus-run-session"));
            argv.push_back("--dbus-daemon=" + FindProgram("dbus-daemon"));
            argv.push_back("--");
        }
        argv.push_back(MORVEL_DESKTOP_PROBE);
        argv.insert(argv.end(), args.begin(), args.end());
        return mvtest::Run(argv, m_temp.Path().string());
    }

    mvtest::TempDir m_temp;
    std::map<std::string, std::string> m_env;
};

TEST_F(MvDesktopTest, DocumentsDirFollowsTheXdgUserDirs)
{
    const std::string home = (m_temp / "home").string();
    const struct {
        const char* userDirs; // nullptr: no user-dirs.dirs at all
        std::string expected;
    } cases[] = {
        {nullptr, home + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n", home + "/文档"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"/srv/shared docs\"\n", "/srv/shared docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", home + "/Documents"},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", home + "/Documents"},
    };
    for (const auto& c : cases) {
        const fs::path userDirs = m_temp / "config/user-dirs.dirs";
        fs::remove(userDirs);
        if (c.userDirs != nullptr) {
            mvtest::WriteFile(userDirs, c.userDirs);
        }
        const mvtest::CommandResult result = Probe({"documents"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.output, c.expected + "\n") << (c.userDirs ? c.userDirs : "(none)");
    }
}

TEST_F(MvDesktopTest, DocumentsDirWithATrailingSlashInHome)
{
    m_env["HOME"] = (m_temp / "home").string() + "/";
    const mvtest::CommandResult result = Probe({"documents"});
    EXPECT_EQ(result.output, (m_temp / "home").string() + "/Documents\n");
}

TEST(MvDesktopFormatTest, ByteCountsReadAsGLibWritesThem)
{
    const struct {
        long long bytes;
        const char* expected; // GLib's wording in the C locale, with a no-break space
    } cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1.0\u00a0kB"},
        {1536, "1.5\u00a0kB"},
        {1500000, "1.5\u00a0MB"},
        {1073741824, "1.1\u00a0GB"},
        {-1500, "-1.5\u00a0kB"},
    };
    for (const auto& c : cases) {
        const wxString text = FormatByteCount(c.bytes);
        EXPECT_EQ(std::string(text.utf8_str()), c.expected) << c.bytes;
        if (c.bytes >= 0) {
            gchar* glib = g_format_size(static_cast<guint64>(c.bytes));
            EXPECT_EQ(std::string(text.utf8_str()), glib);
            g_free(glib);
        }
    }
    EXPECT_FALSE(FormatByteCount(9223372036854775807LL).empty());
    EXPECT_FALSE(FormatByteCount(-9223372036854775807LL - 1).empty());
}

// The version the program reports is the one the build file declares, read
// here from the build file itself rather than from the same compiled-in value.
TEST(MvDesktopVersionTest, VersionIsTheOneTheBuildFileDeclares)
{
    const std::string buildFile = mvtest::ReadFile(mvtest::fs::path(MORVEL_SOURCE_DIR) / "CMakeLists.txt");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(buildFile, match, std::regex(R"(project\(Morvel VERSION ([0-9]+\.[0-9]+\.[0-9]+))")));
    EXPECT_EQ(std::string(GetAppVersion().utf8_str()), match[1].str());
}

TEST_F(MvDesktopTest, WithoutAnyDesktopTheServicesReturnQuietly)
{
    const std::string folder = (m_temp / "home").string();
    const std::string missing = (m_temp / "missing/file.zip").string();
    for (const char* service : {"open", "reveal"}) {
        for (const std::string& path : {folder, missing, std::string()}) {
            const mvtest::CommandResult result = Probe({service, path});
            EXPECT_EQ(result.exitCode, 0) << service << " " << path << "\n" << result.output;
            EXPECT_EQ(result.output, "") << service << " " << path;
        }
    }
}

TEST_F(MvDesktopTest, OpenHandsTheFileUriToTheDefaultHandlerWithoutAShell)
{
    InstallFolderHandler();
    InstallXdgOpen();
    const fs::path folder = m_temp / "a b $(touch pwned) `touch pwned` 文档;'\"&";
    fs::create_directories(folder);

    const mvtest::CommandResult result = Probe({"open", folder.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    ASSERT_TRUE(WaitForFile(HandlerRecord()));
    EXPECT_EQ(RecordedPaths(HandlerRecord()), std::vector<std::string>{folder.string()});
    EXPECT_FALSE(fs::exists(m_temp / "pwned"));
    EXPECT_FALSE(fs::exists(XdgOpenRecord()));
}

TEST_F(MvDesktopTest, OpenFallsBackToXdgOpenWhenNoHandlerIsKnown)
{
    InstallXdgOpen();
    const fs::path folder = m_temp / "-starts with a dash";
    fs::create_directories(folder);

    const mvtest::CommandResult result = Probe({"open", folder.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    ASSERT_TRUE(WaitForFile(XdgOpenRecord()));
    EXPECT_EQ(Lines(mvtest::ReadFile(XdgOpenRecord())), std::vector<std::string>{FileUri(folder)});
}

TEST_F(MvDesktopTest, RevealAsksTheFileManagerToSelectTheItem)
{
    InstallFolderHandler();
    InstallXdgOpen();
    // The second path's folder and name hold a byte that is not UTF-8: the
    // file manager must get that very file, not a look-alike.
    for (const char* name : {"home/新建 archive.zip", "home_\xfe/archive_\xfe.zip"}) {
        const fs::path archive = m_temp / name;
        mvtest::WriteFile(archive, "PK");
        const fs::path record = m_temp / "file-manager.txt";
        fs::remove(record);

        const mvtest::CommandResult result =
            Probe({"reveal-with-file-manager", archive.string(), record.string()}, true);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(Lines(mvtest::ReadFile(record)), std::vector<std::string>{FileUri(archive)}) << name;
        // The file manager answered, so the folder is not opened a second time.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_FALSE(fs::exists(HandlerRecord()));
        EXPECT_FALSE(fs::exists(XdgOpenRecord()));
    }
}

TEST_F(MvDesktopTest, RevealOpensTheFolderWhenNoFileManagerAnswers)
{
    InstallFolderHandler();
    const fs::path archive = m_temp / "home/out.7z";
    mvtest::WriteFile(archive, "7z");
    for (bool withBus : {true, false}) {
        fs::remove(HandlerRecord());
        const mvtest::CommandResult result = Probe({"reveal", archive.string()}, withBus);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        ASSERT_TRUE(WaitForFile(HandlerRecord())) << (withBus ? "bus" : "no bus");
        EXPECT_EQ(RecordedPaths(HandlerRecord()), std::vector<std::string>{(m_temp / "home").string()});
    }
}

// The desktop's trash (the XDG layout below the data folder): the file goes
// there with its info file, so the file manager can put it back; a file that
// cannot go stays where it was, and the reason comes back.
TEST_F(MvDesktopTest, TrashMovesTheFileToTheXdgTrashAndSaysWhyWhenItCannot)
{
    const fs::path archive = m_temp / "home" / "资料_\xfe.zip";
    mvtest::WriteFile(archive, "PK");
    const mvtest::CommandResult moved = Probe({"trash", archive.string()});
    EXPECT_EQ(moved.exitCode, 0) << moved.output;
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_EQ(mvtest::ReadFile(m_temp / "data" / "Trash" / "files" / "资料_\xfe.zip"), "PK");
    EXPECT_TRUE(fs::exists(m_temp / "data" / "Trash" / "info" / "资料_\xfe.zip.trashinfo"));

    const mvtest::CommandResult missing = Probe({"trash", (m_temp / "home" / "gone.zip").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output, "\n");
}

} // namespace
