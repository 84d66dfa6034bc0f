// The file managers' context-menu entries, each run as its file manager runs
// it: Nemo's and Dolphin's Exec lines with %F expanded, Thunar's archive
// plugin script with its action and folder, and the Nautilus extension loaded
// by a small host that hands it file infos. First against a stand-in morvel
// that records its arguments (what exactly each entry asks for), then the
// extraction entries against the real morvel, which must make the folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "MvTestSupport.h"

namespace {

namespace fs = boost::filesystem;

std::string EntryValue(const std::string& entry, const std::string& group, const std::string& key)
{
    std::istringstream lines(entry);
    std::string line;
    bool inGroup = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.front() == '[') {
            inGroup = line == "[" + group + "]";
        } else if (inGroup && line.compare(0, key.size() + 1, key + "=") == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return std::string();
}

std::string Quoted(const std::string& path)
{
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\' || c == '$' || c == '`') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// Nemo's expansion with Quote=double: each path in double quotes, the line
// run by a shell.
std::vector<std::string> NemoCommand(const std::string& exec, const std::vector<std::string>& paths)
{
    std::string files;
    for (const std::string& path : paths) {
        files += (files.empty() ? "" : " ") + Quoted(path);
    }
    std::string line = exec;
    line.replace(line.find("%F"), 2, files);
    return {"sh", "-c", line};
}

// The desktop entry expansion Dolphin uses: %F becomes one argument per path.
std::vector<std::string> DesktopCommand(const std::string& exec, const std::vector<std::string>& paths)
{
    std::vector<std::string> argv;
    std::istringstream words(exec);
    std::string word;
    while (words >> word) {
        if (word == "%F") {
            argv.insert(argv.end(), paths.begin(), paths.end());
        } else {
            argv.push_back(word);
        }
    }
    return argv;
}

class MvFileManagerActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
        mvtest::WriteFile(m_work / "stand-in/morvel",
                          "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$MORVEL_RECORD\"\n");
        fs::permissions(m_work / "stand-in/morvel", fs::owner_all);
        fs::create_directories(m_work / "real");
        fs::create_symlink(MORVEL_APP_PATH, m_work / "real/morvel");
        ::setenv("MORVEL_RECORD", (m_work / "record").c_str(), 1);
        // The real morvel keeps the toolkit's caches (fontconfig's) for its
        // whole life, which a leak checker would report at its exit.
        const char* asan = std::getenv("ASAN_OPTIONS");
        m_oldAsan = asan != nullptr ? asan : "";
        ::setenv("ASAN_OPTIONS", (m_oldAsan.empty() ? std::string("detect_leaks=0") : m_oldAsan + ":detect_leaks=0").c_str(), 1);
        ::setenv("HOME", (m_work / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_work / "home/.config").c_str(), 1);
        fs::create_directories(m_work / "home/.config");

        fs::create_directories(m_work / "files/photos");
        mvtest::WriteFile(m_work / "files/photos/a.txt", "first\n");
        mvtest::WriteFile(m_work / "files/notes $1 \"x\".txt", "second\n");
        mvtest::RunSevenZip({"a", "-tzip", "../bundle.zip", "photos"}, m_work / "files");
    }
    void TearDown() override
    {
        ::setenv("PATH", m_oldPath.c_str(), 1);
        ::setenv("ASAN_OPTIONS", m_oldAsan.c_str(), 1);
    }

    void Use(const char* folder) { ::setenv("PATH", ((m_work / folder).string() + ":" + m_oldPath).c_str(), 1); }

    // What the stand-in morvel was given, one argument per line.
    std::string Recorded() const { return mvtest::ReadFile(m_work / "record"); }

    static std::string Installed(const std::string& relative)
    {
        return mvtest::ReadFile(fs::path(MORVEL_SOURCE_DIR) / "data" / relative);
    }

    std::string Archive() const { return (m_work / "bundle.zip").string(); }
    std::vector<std::string> Selection() const
    {
        return {(m_work / "files/photos").string(), (m_work / "files/notes $1 \"x\".txt").string()};
    }

    mvtest::TempDir m_work;
    std::string m_oldPath;
    std::string m_oldAsan;
};

std::string Lines(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments) {
        text += argument + "\n";
    }
    return text;
}

TEST_F(MvFileManagerActionsTest, EachEntryHandsMorvelThePathsItWasGiven)
{
    Use("stand-in");
    const std::string nemoExtract = EntryValue(Installed("filemanager/nemo/morvel-extract-here.nemo_action"),
                                               "Nemo Action", "Exec");
    const std::string nemoCompress =
        EntryValue(Installed("filemanager/nemo/morvel-compress.nemo_action"), "Nemo Action", "Exec");
    const std::string dolphinExtract =
        EntryValue(Installed("filemanager/dolphin/morvel-extract-servicemenu.desktop"),
                   "Desktop Action morvelExtractHere", "Exec");
    const std::string dolphinCompress = EntryValue(Installed("filemanager/dolphin/morvel-servicemenu.desktop"),
                                                   "Desktop Action morvelCompress", "Exec");
    const std::string tap = (fs::path(MORVEL_SOURCE_DIR) / "data/filemanager/thunar/morvel.tap").string();
    const std::string folder = (m_work / "files").string();

    const struct {
        const char* name;
        std::vector<std::string> command;
        std::vector<std::string> expected;
    } cases[] = {
        {"nemo extract", NemoCommand(nemoExtract, {Archive()}), {"--", Archive()}},
        {"nemo compress", NemoCommand(nemoCompress, Selection()), {"--compress", "--", Selection()[0], Selection()[1]}},
        {"dolphin extract", DesktopCommand(dolphinExtract, {Archive()}), {"--", Archive()}},
        {"dolphin compress", DesktopCommand(dolphinCompress, Selection()),
         {"--compress", "--", Selection()[0], Selection()[1]}},
        {"thunar extract", {tap, "extract-here", folder, Archive()}, {"--", Archive()}},
        {"thunar create", {tap, "create", folder, "photos"}, {"--compress", "--", "photos"}},
        {"nautilus extract", {MORVEL_NAUTILUS_HOST, MORVEL_NAUTILUS_MODULE, "--activate", "Morvel::ExtractHere", Archive()},
         {"--", Archive()}},
        {"nautilus compress",
         {MORVEL_NAUTILUS_HOST, MORVEL_NAUTILUS_MODULE, "--activate", "Morvel::Compress", Selection()[0], Selection()[1]},
         {"--compress", "--", Selection()[0], Selection()[1]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_work / "record");
        const mvtest::CommandResult run = mvtest::Run(c.command);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // The Nautilus extension starts morvel without waiting for it.
        for (int i = 0; i < 100 && !fs::exists(m_work / "record"); ++i) {
            ::usleep(50 * 1000);
        }
        EXPECT_EQ(Recorded(), Lines(c.expected));
    }
    // Thunar is told that Morvel has no "extract to".
    EXPECT_EQ(mvtest::Run({tap, "extract-to", folder, Archive()}).exitCode, 1);
}

TEST_F(MvFileManagerActionsTest, NautilusOffersExtractionOnlyForArchivesInWritableFolders)
{
    const struct {
        const char* name;
        std::vector<std::string> paths;
        std::string items;
    } cases[] = {
        {"an archive", {Archive()}, "Morvel::ExtractHere\t用 Morvel 解压到此处\nMorvel::Compress\t用 Morvel 压缩…\n"},
        {"a text file", {Selection()[1]}, "Morvel::Compress\t用 Morvel 压缩…\n"},
        {"a folder", {Selection()[0]}, "Morvel::Compress\t用 Morvel 压缩…\n"},
        {"an archive and a file", {Archive(), Selection()[1]}, "Morvel::Compress\t用 Morvel 压缩…\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv{MORVEL_NAUTILUS_HOST, MORVEL_NAUTILUS_MODULE};
        argv.insert(argv.end(), c.paths.begin(), c.paths.end());
        const mvtest::CommandResult run = mvtest::Run(argv);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output, c.items);
    }

    // A folder that cannot take the new folder (a read-only mount, since
    // root passes permission bits) gets no extraction entry.
    mvtest::TmpfsMount mount("size=1m");
    if (!mount.IsMounted()) {
        GTEST_SKIP() << "no tmpfs could be mounted";
    }
    mvtest::WriteFile(mount / "bundle.zip", mvtest::ReadFile(Archive()));
    mvtest::MustRun({"mount", "-o", "remount,ro", mount.Path().string()});
    const mvtest::CommandResult readOnly =
        mvtest::Run({MORVEL_NAUTILUS_HOST, MORVEL_NAUTILUS_MODULE, (mount / "bundle.zip").string()});
    EXPECT_EQ(readOnly.output, "Morvel::Compress\t用 Morvel 压缩…\n");
    mvtest::Run({"mount", "-o", "remount,rw", mount.Path().string()});
}

// The real morvel behind each extraction entry: the new folder beside the
// archive, named after it, holding the archive's items.
TEST_F(MvFileManagerActionsTest, ExtractionEntriesExtractBesideTheArchive)
{
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no X display";
    }
    Use("real");
    const std::string tap = (fs::path(MORVEL_SOURCE_DIR) / "data/filemanager/thunar/morvel.tap").string();
    const std::vector<std::vector<std::string>> commands = {
        NemoCommand(EntryValue(Installed("filemanager/nemo/morvel-extract-here.nemo_action"), "Nemo Action", "Exec"),
                    {Archive()}),
        DesktopCommand(EntryValue(Installed("filemanager/dolphin/morvel-extract-servicemenu.desktop"),
                                  "Desktop Action morvelExtractHere", "Exec"),
                       {Archive()}),
        {tap, "extract-here", m_work.Path().string(), Archive()},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.back());
        std::vector<std::string> timed{"timeout", "120"};
        timed.insert(timed.end(), command.begin(), command.end());
        const mvtest::CommandResult run = mvtest::Run(timed);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(mvtest::ReadFile(m_work / "bundle/photos/a.txt"), "first\n");
        fs::remove_all(m_work / "bundle");
    }
}

} // namespace
