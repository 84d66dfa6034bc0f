// The Debian package, made by CPack from this build tree as scripts/package
// makes it: its file list, stripped binaries, computed dependencies, lintian
// and the validators of the desktop's data; then, where this process may
// (root, and no other Morvel package installed), dpkg -i, the desktop's answer
// for ZIP files, and dpkg -r leaving nothing behind.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "MvTestSupport.h"

namespace {

namespace fs = boost::filesystem;

// Splits text at each newline with getline, so the last line is kept even without a trailing
// newline, a trailing newline adds no empty entry, and empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// All tests share one package built once per suite, so the static members below hold the working
// folder, the cpack result and the path of the .deb for the whole run.
class MvPackageTest : public ::testing::Test {
protected:
    // Runs cpack with the DEB generator into a fresh temporary folder, using the build tree's
    // CPackConfig.cmake. It then looks for the resulting .deb and unpacks it under "root" so later
    // tests can read its files without installing anything.
    static void SetUpTestSuite()
    {
        s_work = new mvtest::TempDir;
        // Run rather than MustRun: a failing cpack must not stop suite setup, because its output
        // is kept in s_pack and shown by each test's SetUp.
        s_pack = mvtest::Run({MORVEL_CPACK_COMMAND, "-G", "DEB", "-B", s_work->Path().string(), "--config",
                              std::string(MORVEL_BUILD_DIR) + "/CPackConfig.cmake"});
        // Directory iteration order is unspecified, so if several .deb files appeared, which one
        // is kept is not fixed.
        for (fs::directory_iterator it(s_work->Path()), end; it != end; ++it) {
            if (it->path().extension() == ".deb") {
                s_package = it->path();
            }
        }
        if (!s_package.empty()) {
            mvtest::MustRun({"dpkg-deb", "-x", s_package.string(), (s_work->Path() / "root").string()});
        }
    }
    static void TearDownTestSuite()
    {
        delete s_work;
        s_work = nullptr;
    }

    // ASSERT in SetUp ends every test at once when no .deb was found, printing cpack's output as
    // the reason.
    void SetUp() override { ASSERT_FALSE(s_package.empty()) << s_pack.output; }

    // Takes a path without its leading slash, e.g. "usr/bin/mvarc" gives
    // <work>/root/usr/bin/mvarc; only meaningful after SetUpTestSuite unpacked the package.
    static fs::path Unpacked(const std::string& relative) { return s_work->Path() / "root" / relative; }

    // The package's files, as "/usr/..." paths (folders end with '/').
    static std::set<std::string> Contents()
    {
        std::set<std::string> files;
        const mvtest::CommandResult listing = mvtest::Run({"dpkg-deb", "-c", s_package.string()});
        for (const std::string& line : Lines(listing.output)) {
            // dpkg-deb -c prints tar-style lines whose path starts at " ./"; skipping two
            // characters keeps the '/', so "... ./usr/bin/mvarc" becomes "/usr/bin/mvarc".
            const std::size_t at = line.find(" ./");
            if (at != std::string::npos) {
                std::string path = line.substr(at + 2);
                // Symbolic links are listed as "path -> target"; only the link's own path is kept.
                const std::size_t arrow = path.find(" -> ");
                files.insert(arrow == std::string::npos ? path : path.substr(0, arrow));
            }
        }
        return files;
    }

    static std::string Field(const std::string& name)
    {
        const mvtest::CommandResult field = mvtest::Run({"dpkg-deb", "-f", s_package.string(), name});
        // Keeps only the first line of the field; with no newline find gives npos and the whole
        // output is returned, and empty output gives "".
        return field.output.substr(0, field.output.find('\n'));
    }

    static mvtest::TempDir* s_work;
    static mvtest::CommandResult s_pack;
    static fs::path s_package;
};

mvtest::TempDir* MvPackageTest::s_work = nullptr;
// Before setup, the result reads as exit code -1 with no output.
mvtest::CommandResult MvPackageTest::s_pack{-1, std::string()};
fs::path MvPackageTest::s_package;

TEST_F(MvPackageTest, NamedAfterVersionAndArchitecture)
{
    // MORVEL_VERSION is joined to the neighbouring literals by the compiler, so it must be a
    // string literal.
    EXPECT_EQ(s_package.filename().string(), "morvel_" MORVEL_VERSION "_amd64.deb");
    EXPECT_EQ(Field("Package"), "morvel");
    EXPECT_EQ(Field("Version"), MORVEL_VERSION);
    EXPECT_EQ(Field("Architecture"), "amd64");
}

TEST_F(MvPackageTest, HoldsEverythingTheDesktopNeeds)
{
    const std::set<std::string> contents = Contents();
    const char* const expected[] = {
        "/usr/bin/morvel",
        "/usr/bin/mvarc",
        "/usr/share/applications/morvel.desktop",
        "/usr/share/metainfo/io.github.morvel.Morvel.metainfo.xml",
        "/usr/share/man/man1/morvel.1.gz",
        "/usr/share/man/man1/mvarc.1.gz",
        "/usr/share/icons/hicolor/scalable/apps/morvel.svg",
        "/usr/share/icons/hicolor/48x48/apps/morvel.png",
        "/usr/share/icons/hicolor/64x64/apps/morvel.png",
        "/usr/share/icons/hicolor/128x128/apps/morvel.png",
        "/usr/share/icons/hicolor/256x256/apps/morvel.png",
        "/usr/share/nemo/actions/morvel-extract-here.nemo_action",
        "/usr/share/nemo/actions/morvel-compress.nemo_action",
        "/usr/share/kio/servicemenus/morvel-extract-servicemenu.desktop",
        "/usr/share/kio/servicemenus/morvel-servicemenu.desktop",
        "/usr/libexec/thunar-archive-plugin/morvel.tap",
        "/usr/lib/x86_64-linux-gnu/nautilus/extensions-4/libmorvel-nautilus.so",
        "/usr/share/doc/morvel/copyright",
        "/usr/share/doc/morvel/changelog.gz",
    };
    // Contents is a set, so each count is 0 or 1.
    for (const char* path : expected) {
        EXPECT_EQ(contents.count(path), 1u) << path;
    }
    for (const std::string& path : contents) {
        EXPECT_EQ(path.compare(0, 5, "/usr/"), 0) << path << " is outside /usr";
        // Any path with "/locales" anywhere in it fails.
        EXPECT_EQ(path.find("/locales"), std::string::npos) << path;
    }
}

TEST_F(MvPackageTest, ShipsStrippedBinariesWithoutDebugSymbols)
{
    for (const char* binary : {"usr/bin/morvel", "usr/bin/mvarc",
                               "usr/lib/x86_64-linux-gnu/nautilus/extensions-4/libmorvel-nautilus.so"}) {
        const mvtest::CommandResult kind = mvtest::Run({"file", "-b", Unpacked(binary).string()});
        // ", stripped" does not match file's ", not stripped", because there the comma precedes
        // "not".
        EXPECT_NE(kind.output.find(", stripped"), std::string::npos) << binary << ": " << kind.output;
        const mvtest::CommandResult sections = mvtest::Run({"readelf", "-S", Unpacked(binary).string()});
        EXPECT_EQ(sections.output.find(".debug_info"), std::string::npos) << binary;
    }
    // Running the unpacked binary shows the stripped executable still starts.
    const mvtest::CommandResult help = mvtest::Run({Unpacked("usr/bin/morvel").string(), "--version"});
    EXPECT_EQ(help.exitCode, 0) << help.output;
}

TEST_F(MvPackageTest, DependsOnTheArchiveLibraryAndWhatTheBinariesLink)
{
    const std::string depends = Field("Depends");
    // Substring checks only: version constraints and alternatives in the field are not examined.
    EXPECT_NE(depends.find("p7zip-full"), std::string::npos) << depends;
    EXPECT_NE(depends.find("libwxgtk3.2"), std::string::npos) << depends;
    EXPECT_NE(depends.find("libarchive13"), std::string::npos) << depends;
    EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
}

TEST_F(MvPackageTest, LintianFindsNoError)
{
    // Every tag is printed, not only the first few of each kind; lines starting "E:" are errors,
    // while "W:" and other lines pass.
    const mvtest::CommandResult lintian = mvtest::Run({"lintian", "--no-tag-display-limit", s_package.string()});
    for (const std::string& line : Lines(lintian.output)) {
        EXPECT_NE(line.compare(0, 2, "E:"), 0) << line;
    }
}

TEST_F(MvPackageTest, DesktopDataPassesItsValidators)
{
    const mvtest::CommandResult metainfo = mvtest::Run(
        {"appstreamcli", "validate", "--no-net", Unpacked("usr/share/metainfo/io.github.morvel.Morvel.metainfo.xml").string()});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.output;
    const mvtest::CommandResult entry =
        mvtest::Run({"desktop-file-validate", Unpacked("usr/share/applications/morvel.desktop").string()});
    EXPECT_EQ(entry.exitCode, 0) << entry.output;
    // Empty output is required, so even hints from desktop-file-validate fail the test.
    EXPECT_EQ(entry.output, "");
    for (const char* page : {"morvel.1.gz", "mvarc.1.gz"}) {
        const mvtest::CommandResult man = mvtest::Run(
            {"sh", "-c", std::string("zcat '") + Unpacked("usr/share/man/man1/").string() + page +
                             "' | groff -man -Tutf8 -ww -z 2>&1"});
        EXPECT_EQ(man.output, "") << page;
    }
}

// Installing changes the machine: only as root, and only where no Morvel
// package is installed already (a developer's own stays untouched).
TEST_F(MvPackageTest, InstallsRegistersForZipAndRemovesCleanly)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "dpkg -i needs root";
    }
    // Any status text containing "installed" skips the test.
    if (mvtest::Run({"dpkg-query", "-W", "-f=${Status}", "morvel"}).output.find("installed") != std::string::npos) {
        GTEST_SKIP() << "a morvel package is installed already";
    }
    const mvtest::CommandResult install = mvtest::Run({"dpkg", "-i", s_package.string()});
    // ASSERT stops here if dpkg -i failed, since there is then nothing to check or remove.
    ASSERT_EQ(install.exitCode, 0) << install.output;

    const mvtest::CommandResult help = mvtest::Run({"/usr/bin/morvel", "--help"});
    EXPECT_EQ(help.exitCode, 0) << help.output;
    const mvtest::CommandResult mvarc = mvtest::Run({"/usr/bin/mvarc", "--version"});
    EXPECT_EQ(mvarc.exitCode, 0) << mvarc.output;
    // gio mime lists the default and registered applications for the type; the package's desktop
    // entry must be among them.
    const mvtest::CommandResult mime = mvtest::Run({"gio", "mime", "application/zip"});
    EXPECT_NE(mime.output.find("morvel.desktop"), std::string::npos) << mime.output;

    // The file list comes from the .deb itself and is taken before removal.
    const std::set<std::string> contents = Contents();
    const mvtest::CommandResult remove = mvtest::Run({"dpkg", "-r", "morvel"});
    ASSERT_EQ(remove.exitCode, 0) << remove.output;
    for (const std::string& path : contents) {
        // Folders are skipped because shared ones such as /usr/bin stay after removal.
        if (path.back() != '/') {
            // symlink_status does not follow links, so a dangling link left behind still counts as
            // present.
            EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path << " stayed";
        }
    }
    EXPECT_FALSE(fs::exists("/usr/share/doc/morvel"));
    // Purges the remaining state; its result is ignored. This is skipped if the ASSERT on removal
    // failed.
    mvtest::Run({"dpkg", "--purge", "morvel"});
}

} // namespace
