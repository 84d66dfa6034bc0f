// The destination of a new archive: default names numbered in a real folder,
// extensions that follow the format, and what a typed path resolves to.
#include <cerrno>

#include <gtest/gtest.h>

#include "MvTestSupport.h"
#include "compress/MvArchiveDestination.h"

namespace {

// Short names for the two formats most rows use; the tar formats are written out in full where
// they appear.
constexpr MvCompressFormat Zip = MvCompressFormat::Zip;
constexpr MvCompressFormat SevenZip = MvCompressFormat::SevenZip;

namespace fs = boost::filesystem;

// Default stem that MakeDefault and Resolve are expected to produce; a numbered name puts the
// counter straight after it and before the extension, as in kStem + "0.zip".
const std::string kStem = "新建压缩文件";

// One row: the input path, the chosen format and the exact path WithExtension must return.
struct ExtensionCase {
    const char* path;
    MvCompressFormat format;
    const char* expected;
};

TEST(ArchiveDestination, ExtensionFollowsTheFormat)
{
    // Matching ignores letter case and looks only at the last path component, so "/dir.d/name"
    // gains ".zip" because its dot lies in a folder name. A lone ".tar" or ".gz" is replaced like
    // any other extension. When the name is nothing but ".tar.gz", the ".tar" stays as the stem,
    // so "/.tar.gz" with 7z gives "/.tar.7z".
    const ExtensionCase cases[] = {
        {"/a.zip", SevenZip, "/a.7z"},
        {"/a", SevenZip, "/a.7z"},
        {"/a.tar", Zip, "/a.zip"},
        {"/a.b.7z", Zip, "/a.b.zip"},
        {"/dir.d/name", Zip, "/dir.d/name.zip"},
        {"/x/Archive", Zip, "/x/Archive.zip"},
        {"/x/a.zip", Zip, "/x/a.zip"},
        {"/a.tar.gz", Zip, "/a.zip"},
        {"/a.zip", MvCompressFormat::TarGz, "/a.tar.gz"},
        {"/a.TAR.XZ", MvCompressFormat::TarGz, "/a.tar.gz"},
        {"/a.gz", MvCompressFormat::TarXz, "/a.tar.xz"},
        {"/a.tar", MvCompressFormat::TarXz, "/a.tar.xz"},
        {"/.tar.gz", SevenZip, "/.tar.7z"},
        {"/x/a.zip", MvCompressFormat::TarGz, "/x/a.tar.gz"},
        {"/x/a.7z", MvCompressFormat::TarXz, "/x/a.tar.xz"},
        // A compressed tar's double extension is replaced whole.
        {"/x/a.tar.gz", MvCompressFormat::TarXz, "/x/a.tar.xz"},
        {"/x/a.TAR.XZ", Zip, "/x/a.zip"},
        {"/x/a.tar.bz2", SevenZip, "/x/a.7z"},
        {"/x/a.b.tar.xz", MvCompressFormat::TarGz, "/x/a.b.tar.gz"},
        {"/x/.tar.gz", Zip, "/x/.tar.zip"},
    };
    for (const ExtensionCase& c : cases) {
        // The input path goes into the failure message so a failing row names itself.
        EXPECT_EQ(MvArchiveDestination::WithExtension(c.path, c.format), c.expected) << c.path;
    }
}

TEST(ArchiveDestination, FormatOfAChosenExtension)
{
    // The expected integer is the format's underlying value as these rows use it: 0 for Zip, 1 for
    // SevenZip, 2 for TarGz and 3 for TarXz. It is -1 when no format is found. A bare ".gz", ".xz"
    // or ".tar", a trailing ".bak" and an extension on a folder all give -1.
    const std::pair<const char*, int> cases[] = {
        {"/a/x.zip", 0}, {"/a/x.ZIPX", 0}, {"/a/x.Zip", 0}, {"/a/x.7z", 1}, {"/a/x.7Z.bak", -1},
        {"/a/x.7zip", 1}, {"/a/x.tar", -1}, {"/a/x", -1},   {"/a.zip/x", -1},
        {"/a/x.tar.gz", 2}, {"/a/x.TGZ", 2}, {"/a/x.tar.xz", 3}, {"/a/x.Txz", 3}, {"/a/x.gz", -1},
        {"/a/x.xz", -1},
        {"/a/x.tar.gz", 2}, {"/a/x.TGZ", 2}, {"/a/x.tar.xz", 3}, {"/a/x.txz", 3}, {"/a/x.tar.bz2", -1},
        {"/a/x.gz", -1},
    };
    for (const auto& c : cases) {
        const auto format = MvArchiveDestination::FormatOfExtension(c.first);
        // An empty optional becomes -1, so found and not-found rows share one comparison.
        EXPECT_EQ(format ? static_cast<int>(*format) : -1, c.second) << c.first;
    }
}

TEST(ArchiveDestination, NameSpanStopsAtTheFileName)
{
    // start and end are byte offsets of the part of the path a user would rename. Worked example:
    // in "/a/b.c.gz" the name runs from 3 to 6, the second dot, so "b.c" is the span and only
    // ".gz" counts as the extension. In "/a/b.tar.gz" the end is 4, because the two-part tar
    // extension is left out whole in any letter case.
    const struct {
        const char* path;
        std::size_t start;
        std::size_t end;
    } cases[] = {
        {"/a/b.zip", 3, 4},
        {"/a.d/b", 5, 6},  // the only "." lies in a folder's name: the whole name
        {"name.7z", 0, 4},
        {"/a/b", 3, 4},
        {"/a/b.tar.gz", 3, 4},  // the ".tar" belongs to the extension
        {"/a/b.tar.xz", 3, 4},
        {"/a/b.tgz", 3, 4},
        {"/a/b.c.gz", 3, 6},
        {"/a/b.tar.gz", 3, 4},
        {"/a/b.c.Tar.Xz", 3, 6},
    };
    for (const auto& c : cases) {
        std::size_t start = 0;
        std::size_t end = 0;
        MvArchiveDestination::NameSpan(c.path, start, end);
        EXPECT_EQ(start, c.start) << c.path;
        EXPECT_EQ(end, c.end) << c.path;
    }
}

TEST(ArchiveDestination, DefaultNameIsNumberedFromZeroWhileTaken)
{
    mvtest::TempDir folder;
    std::string result;
    int error = 0;
    // In an empty folder the stem takes the format's extension with no number.
    ASSERT_TRUE(MvArchiveDestination::MakeDefault(folder.Path().string(), Zip, result, error));
    EXPECT_EQ(result, (folder / (kStem + ".zip")).string());

    mvtest::WriteFile(folder / (kStem + ".zip"), "x");
    // Once the plain name exists, numbering starts at 0, not 1.
    ASSERT_TRUE(MvArchiveDestination::MakeDefault(folder.Path().string(), Zip, result, error));
    EXPECT_EQ(result, (folder / (kStem + "0.zip")).string());

    // Any kind of entry takes a name: here a folder and a dangling link.
    fs::create_directory(folder / (kStem + "0.zip"));
    // The link points at nothing, yet the expected 2 shows the name still counts as taken. The
    // check therefore looks at the entry itself rather than what it points to. With 0 and 1 taken,
    // 2 is next.
    fs::create_symlink(folder / "nowhere", folder / (kStem + "1.zip"));
    ASSERT_TRUE(MvArchiveDestination::MakeDefault(folder.Path().string(), Zip, result, error));
    EXPECT_EQ(result, (folder / (kStem + "2.zip")).string());

    // The plain 7z name is free although numbered zip names exist, so a name is taken only
    // together with its extension.
    ASSERT_TRUE(MvArchiveDestination::MakeDefault(folder.Path().string(), SevenZip, result, error));
    EXPECT_EQ(result, (folder / (kStem + ".7z")).string());
}

TEST(ArchiveDestination, UntestableFolderFailsWithItsCause)
{
    mvtest::TempDir root;
    mvtest::WriteFile(root / "plain", "not a folder");
    std::string result = "unchanged";
    int error = 0;
    // A regular file where a folder is expected makes the call return false, set error to ENOTDIR
    // and leave result at its old value.
    EXPECT_FALSE(MvArchiveDestination::MakeDefault((root / "plain").string(), Zip, result, error));
    EXPECT_EQ(error, ENOTDIR);
    EXPECT_EQ(result, "unchanged");
}

TEST(ArchiveDestination, TypedPathNeverLandsInTheWorkingDirectory)
{
    mvtest::TempDir folder;
    const std::string base = folder.Path().string();
    mvtest::WriteFile(folder / (kStem + ".7z"), "x");
    boost::filesystem::create_directories(folder / "existing");
    boost::filesystem::create_directories(folder / "box.zip");
    // Relative text is joined to base, and absolute text is kept as it is. Empty text means the
    // default name in base, numbered for 7z because that name already exists there. A path naming
    // an existing folder, even one called "box.zip", gets the default name inside it. A path that
    // does not exist is taken as a file name and gains the extension.
    const struct {
        std::string text;
        MvCompressFormat format;
        std::string expected;
    } cases[] = {
        {"", Zip, base + "/" + kStem + ".zip"},
        {"", SevenZip, base + "/" + kStem + "0.7z"},
        {"a.zip", SevenZip, base + "/a.7z"},
        {"sub/a", Zip, base + "/sub/a.zip"},
        {"/abs/a.tar", Zip, "/abs/a.zip"},
        // An existing folder, typed without a trailing "/", gets the default name inside it.
        {"existing", Zip, base + "/existing/" + kStem + ".zip"},
        {base + "/existing", SevenZip, base + "/existing/" + kStem + ".7z"},
        {"box.zip", Zip, base + "/box.zip/" + kStem + ".zip"},
        {"missing", Zip, base + "/missing.zip"},
    };
    for (const auto& c : cases) {
        std::string result;
        int error = 0;
        ASSERT_TRUE(MvArchiveDestination::Resolve(c.text, base, c.format, result, error)) << c.text;
        EXPECT_EQ(result, c.expected) << c.text;
    }
    std::string result;
    int error = 0;
    // A trailing slash marks the text as a folder, and because the text is absolute the
    // "/elsewhere" base plays no part.
    ASSERT_TRUE(MvArchiveDestination::Resolve(base + "/", "/elsewhere", Zip, result, error));
    EXPECT_EQ(result, base + "/" + kStem + ".zip");
}

}  // namespace
