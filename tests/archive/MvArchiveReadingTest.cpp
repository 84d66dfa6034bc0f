// Opening and extracting archives made by independent tools, compared with
// what `7z x` extracts from the same archives.
#include <algorithm>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "MvRecordingDelegate.h"
#include "archive/MvArchiveExtractAction.h"
#include "archive/MvArchiveItem.h"
#include "engine/MvUtf8.h"

namespace {

using mvarchivetest::EntryKind;
using mvarchivetest::ZipEntry;
namespace fs = boost::filesystem;
using Tree = std::map<std::string, std::string>;
using ItemList = std::vector<std::pair<std::string, bool>>;  // path, folder

// The source tree that SetUp writes below work/src before every case, mapping relative
// '/'-separated paths to contents; it holds an empty file, a 5000-byte file and files two folders
// deep.
const Tree& SourceFiles()
{
    // A function-local static, built on the first call and shared by SetUp and the ZipDeflated
    // case.
    static const Tree files{
        {"top.txt", "top level\n"},
        {"empty.txt", ""},
        {"a/b.txt", std::string(5000, 'b')},
        {"a/c/d.txt", "deep\n"},
        {"r\xC3\xA9sum\xC3\xA9/caf\xC3\xA9.txt", "accented names\n"},
    };
    return files;
}

// Items as the library reports them, sorted, for archives made from SourceFiles
// by a tool that also stores the folders.
ItemList SourceItems()
{
    // The list is already in the order std::sort gives pairs, because the test compares it element
    // by element with SortedItems.
    return {{"a", true},
            {"a/b.txt", false},
            {"a/c", true},
            {"a/c/d.txt", false},
            {"empty.txt", false},
            {"r\xC3\xA9sum\xC3\xA9", true},
            {"r\xC3\xA9sum\xC3\xA9/caf\xC3\xA9.txt", false},
            {"top.txt", false}};
}

// Keeps only the file entries (eight items become five) for tools that store no folder entries,
// such as the ZipDeflated case, which passes only files to zipfile.
ItemList SourceItemsWithoutFolders()
{
    ItemList items;
    for (const auto& item : SourceItems()) {
        if (!item.second) {
            items.push_back(item);
        }
    }
    return items;
}

// One parameter of the suite; make runs once per test, after SetUp has filled work/src.
struct ReadingCase {
    std::string name;
    // Makes the archive inside work (which already holds SourceFiles below
    // work/src) and returns its path.
    std::function<fs::path(const fs::path& work)> make;
    ItemList items;  // as the library reports them, sorted
    Tree expected;  // when not empty: the exact extracted tree
};

// Lets gtest print a case by its name instead of its bytes when a test fails.
std::ostream& operator<<(std::ostream& out, const ReadingCase& readingCase)
{
    return out << readingCase.name;
}

// Runs 7z with work/src as the current folder and "." as the input, so stored paths are relative
// to src (for example "a/b.txt", not "src/a/b.txt").
fs::path SevenZipFromSource(const fs::path& work, const std::string& name, const std::vector<std::string>& options)
{
    std::vector<std::string> args{"a", "-bd", "-y"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back((work / name).string());
    args.push_back(".");
    mvtest::RunSevenZip(args, work / "src");
    return work / name;
}

// tar recurses into the named folders, so the archive stores folder entries as well. flags must
// end in 'f', because the archive path is the next argument.
fs::path TarFromSource(const fs::path& work, const std::string& name, const std::string& flags)
{
    const mvtest::CommandResult made =
        mvtest::Run({"tar", flags, (work / name).string(), "-C", (work / "src").string(), "a", "empty.txt",
                     "r\xC3\xA9sum\xC3\xA9", "top.txt"});
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return work / name;
}

// Runs through sh with work as the current folder so that src/top.txt resolves and the redirect
// writes work/name; name sits inside single quotes and so must hold none.
fs::path GzipFile(const fs::path& work, const std::string& name)
{
    // -n: no original name in the header, so the item carries no path and the
    // default item name applies.
    const mvtest::CommandResult made =
        mvtest::Run({"sh", "-c", "gzip -n -c src/top.txt > '" + name + "'"}, work.string());
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return work / name;
}

fs::path PythonZip(const fs::path& work, const std::string& name, const std::vector<ZipEntry>& entries,
                   bool deflate = true)
{
    mvarchivetest::MakeZipWithPython(work / name, entries, deflate);
    return work / name;
}

// A case with expected left empty is checked only against 7z's extraction. For SamePathTwice both
// entries are listed, but the later one's content is what remains on disk.
std::vector<ReadingCase> ReadingCases()
{
    return {
        {"ZipStored", [](const fs::path& w) { return SevenZipFromSource(w, "s.zip", {"-tzip", "-mx=0"}); },
         SourceItems(), {}},
        {"ZipDeflated",
         [](const fs::path& w) {
             std::vector<ZipEntry> entries;
             for (const auto& file : SourceFiles()) {
                 entries.push_back({file.first, file.second, EntryKind::File});
             }
             return PythonZip(w, "d.zip", entries);
         },
         SourceItemsWithoutFolders(), {}},
        {"SevenZipLzma2Solid",
         [](const fs::path& w) { return SevenZipFromSource(w, "s.7z", {"-t7z", "-m0=LZMA2", "-ms=on"}); },
         SourceItems(), {}},
        {"Tar", [](const fs::path& w) { return TarFromSource(w, "t.tar", "-cf"); }, SourceItems(), {}},
        // A tar in a gzip stream comes out in one step, unlike 7z x: see
        // MvNestedArchiveTest. A gzip stream of a plain file holds one item
        // without a path: it is named after the archive by the format's
        // extension pairs.
        {"Gz", [](const fs::path& w) { return GzipFile(w, "data.gz"); }, {{"data", false}},
         {{"data", "top level\n"}}},
        {"GzWithoutExtension", [](const fs::path& w) { return GzipFile(w, "notes"); }, {{"notes~", false}},
         {{"notes~", "top level\n"}}},
        {"EmptyZip", [](const fs::path& w) { return PythonZip(w, "e.zip", {}); }, {}, {}},
        {"FolderEntries",
         [](const fs::path& w) {
             return PythonZip(w, "f.zip", {{"a/", "", EntryKind::Folder},
                                           {"a/b/", "", EntryKind::Folder},
                                           {"a/b/c.txt", "c", EntryKind::File},
                                           {"e/", "", EntryKind::Folder}});
         },
         {{"a", true}, {"a/b", true}, {"a/b/c.txt", false}, {"e", true}},
         {{"a", "/"}, {"a/b", "/"}, {"a/b/c.txt", "c"}, {"e", "/"}}},
        {"FileBeforeItsFolder",
         [](const fs::path& w) {
             return PythonZip(w, "o.zip", {{"x/y/z.txt", "z", EntryKind::File},
                                           {"x/y/", "", EntryKind::Folder},
                                           {"x/", "", EntryKind::Folder}});
         },
         {{"x", true}, {"x/y", true}, {"x/y/z.txt", false}}, {{"x", "/"}, {"x/y", "/"}, {"x/y/z.txt", "z"}}},
        {"SamePathTwice",
         [](const fs::path& w) {
             return PythonZip(w, "twice.zip", {{"dup.txt", "first, and longer than the second", EntryKind::File},
                                               {"dup.txt", "second", EntryKind::File}});
         },
         {{"dup.txt", false}, {"dup.txt", false}}, {{"dup.txt", "second"}}},
        // "\" belongs to the name: one file, no folder.
        {"BackslashInName",
         [](const fs::path& w) { return PythonZip(w, "bs.zip", {{"a\\b", "backslash", EntryKind::File}}); },
         {{"a\\b", false}}, {{"a\\b", "backslash"}}},
    };
}

// m_work is a fresh temporary folder for each test; SetUp fills its src folder before the case's
// make runs.
class ArchiveReading : public ::testing::TestWithParam<ReadingCase> {
protected:
    void SetUp() override { mvarchivetest::WriteTree(m_work / "src", SourceFiles()); }

    mvtest::TempDir m_work;
};

// The library lists items in archive order, which differs between tools, so paths are converted to
// UTF-8 and sorted. Duplicate paths are kept, which lets SamePathTwice see two entries.
ItemList SortedItems(const MvArchive& archive)
{
    ItemList items;
    for (UInt32 i = 0; i < archive.ItemCount(); ++i) {
        const MvArchiveItem* item = archive.GetItem(i);
        items.emplace_back(mvutf8::FromWide(item->Path()), item->IsFolder());
    }
    std::sort(items.begin(), items.end());
    return items;
}

TEST_P(ArchiveReading, ListsAndExtractsLikeSevenZip)
{
    const ReadingCase& readingCase = GetParam();
    // The make helpers report failures with EXPECT/ASSERT inside themselves, which only records a
    // failure or leaves that helper; HasFailure stops the test before it opens an archive that was
    // never written.
    const fs::path archivePath = readingCase.make(m_work.Path());
    ASSERT_FALSE(HasFailure());

    MvRecordingDelegate delegate;
    mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(archivePath, &delegate);
    ASSERT_EQ(opened.result, S_OK);
    ASSERT_NE(opened.archive, nullptr);
    EXPECT_EQ(SortedItems(*opened.archive), readingCase.items);
    // None of these archives is encrypted, so any password request would be wrong.
    EXPECT_EQ(delegate.PasswordRequests(), 0u);

    const fs::path ours = m_work / "ours";
    fs::create_directory(ours);
    EXPECT_EQ(mvarchivetest::ExtractArchive(*opened.archive, ours, &delegate), S_OK);
    // Each item's own extraction result must be kOK, besides the overall S_OK.
    for (Int32 result : delegate.OperationResults()) {
        EXPECT_EQ(result, NArchive::NExtract::NOperationResult::kOK);
    }

    const Tree extracted = mvtest::Snapshot(ours);
    if (!readingCase.expected.empty()) {
        EXPECT_EQ(extracted, readingCase.expected);
    }
    // Only EmptyZip lists no items; it must extract nothing at all.
    if (readingCase.items.empty()) {
        EXPECT_TRUE(extracted.empty());
    }
    const fs::path theirs = m_work / "theirs";
    // 7z extracts into a separate folder, and the whole trees are compared, folders included.
    ASSERT_EQ(mvtest::SevenZipExtract(archivePath, theirs).exitCode, 0);
    EXPECT_EQ(extracted, mvtest::Snapshot(theirs));
}

// gtest builds each test name from ReadingCase::name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, ArchiveReading, ::testing::ValuesIn(ReadingCases()),
                         [](const ::testing::TestParamInfo<ReadingCase>& info) { return info.param.name; });

}  // namespace
