// The opened archive's item records: path split, folder flags, index lookup,
// and the mapping of item paths to components below the destination.
#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "MvRecordingDelegate.h"
#include "archive/MvArchiveExtractAction.h"
#include "archive/MvArchiveItem.h"
#include "engine/MvUtf8.h"

namespace {

using mvarchivetest::EntryKind;
namespace fs = boost::filesystem;

struct SplitCase {
    std::wstring path;
    std::wstring folderPart;
    std::wstring namePart;
};

void PrintTo(const SplitCase& split, std::ostream* out)
{
    *out << '"' << mvutf8::FromWide(split.path) << '"';
}

class ItemSplit : public ::testing::TestWithParam<SplitCase> {};

// Only '/' splits: "a\\b" stays whole as the name, "x//y" splits at the last slash so the folder
// part keeps "x/", a leading slash leaves an empty folder part, and a trailing slash leaves an
// empty name.
TEST_P(ItemSplit, SplitsAtTheLastSlashOnly)
{
    const SplitCase& split = GetParam();
    // Index 7 and a non-folder flag go in; Index must give back exactly the number it was built
    // with.
    const MvArchiveItem item(7, false, split.path);
    EXPECT_EQ(item.Index(), 7u);
    EXPECT_EQ(item.Path(), split.path);
    EXPECT_EQ(item.FolderPart(), split.folderPart);
    EXPECT_EQ(item.NamePart(), split.namePart);
}

INSTANTIATE_TEST_SUITE_P(Paths, ItemSplit,
                         ::testing::Values(SplitCase{L"a/b/c.txt", L"a/b", L"c.txt"}, SplitCase{L"a/", L"a", L""},
                                           SplitCase{L"a\\b", L"", L"a\\b"}, SplitCase{L"plain", L"", L"plain"},
                                           SplitCase{L"/abs", L"", L"abs"}, SplitCase{L"", L"", L""},
                                           SplitCase{L"x//y", L"x/", L"y"}));

struct ComponentsCase {
    std::wstring path;
    bool folder;
    std::vector<std::string> components;
};

// An embedded NUL is shown as '0', so a case such as "a\0b" prints as "a0b" and can be told apart
// in the failure output.
void PrintTo(const ComponentsCase& mapping, std::ostream* out)
{
    std::string shown = mvutf8::FromWide(mapping.path);
    for (char& c : shown) {
        if (c == '\0') {
            c = '0';
        }
    }
    *out << '"' << shown << '"' << (mapping.folder ? " folder" : " file");
}

class TargetComponents : public ::testing::TestWithParam<ComponentsCase> {};

TEST_P(TargetComponents, DropsEmptyDotAndDotDot)
{
    const ComponentsCase& mapping = GetParam();
    const MvArchiveItem item(0, mapping.folder, mapping.path);
    EXPECT_EQ(MvArchiveExtractAction::TargetComponents(item), mapping.components);
}

// Empty, "." and ".." components are dropped, not resolved: "a/../../z" keeps "a" and "z" without
// climbing. "..\\x" stays one component because only '/' separates. A NUL becomes '_', so ".\0."
// turns into "._." and is no longer a dot component. Non-ASCII comes out as UTF-8 bytes. The
// folder flag does not change the mapping: "a/" as a folder gives {"a"}, and ".." as a folder
// gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Paths, TargetComponents,
    ::testing::Values(ComponentsCase{L"a/b/c.txt", false, {"a", "b", "c.txt"}},
                      ComponentsCase{L"a/", true, {"a"}},
                      ComponentsCase{L"../x", false, {"x"}},
                      ComponentsCase{L"/abs/y", false, {"abs", "y"}},
                      ComponentsCase{L"a/../../z", false, {"a", "z"}},
                      ComponentsCase{L"a/./b//c", false, {"a", "b", "c"}},
                      ComponentsCase{L".", false, {}},
                      ComponentsCase{L"", false, {}},
                      ComponentsCase{L"..", true, {}},
                      ComponentsCase{L"a\\b", false, {"a\\b"}},
                      ComponentsCase{L"..\\x", false, {"..\\x"}},
                      ComponentsCase{std::wstring(L"a\0b", 3), false, {"a_b"}},
                      ComponentsCase{std::wstring(L".\0.", 3), false, {"._."}},
                      ComponentsCase{L"caf\u00e9/\u4e2d\u6587", false, {"caf\xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87"}}));

// Each test gets its own temporary directory, which holds the archive and any extraction
// destination.
class OpenedArchiveItems : public ::testing::Test {
protected:
    mvtest::TempDir m_work;
};

TEST_F(OpenedArchiveItems, RecordsEveryItemInTheArchivesOrder)
{
    const fs::path archivePath = m_work / "items.zip";
    // The entries are not sorted: a file comes before the folders, and "dir/sub/" comes after its
    // own file. The index checks below therefore show that items keep the archive's order.
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeZipWithPython(archivePath, {{"z.txt", "z", EntryKind::File},
                                                                           {"dir/", "", EntryKind::Folder},
                                                                           {"dir/sub/f.txt", "f", EntryKind::File},
                                                                           {"dir/sub/", "", EntryKind::Folder},
                                                                           {"a\\b", "b", EntryKind::File}}));
    MvRecordingDelegate delegate;
    const mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(archivePath, &delegate);
    ASSERT_EQ(opened.result, S_OK);
    ASSERT_NE(opened.archive, nullptr);
    const MvArchive& archive = *opened.archive;
    EXPECT_EQ(mvutf8::FromWide(archive.Path()), archivePath.string());

    struct Expected {
        const wchar_t* path;
        bool folder;
        const wchar_t* folderPart;
        const wchar_t* namePart;
    };
    // The library reports a folder entry "dir/" as "dir" with the folder flag.
    const std::vector<Expected> expected{{L"z.txt", false, L"", L"z.txt"},
                                         {L"dir", true, L"", L"dir"},
                                         {L"dir/sub/f.txt", false, L"dir/sub", L"f.txt"},
                                         {L"dir/sub", true, L"dir", L"sub"},
                                         {L"a\\b", false, L"", L"a\\b"}};
    // Both folder entries are counted as items, so the count here is five.
    ASSERT_EQ(archive.ItemCount(), expected.size());
    for (UInt32 i = 0; i < archive.ItemCount(); ++i) {
        const MvArchiveItem* item = archive.GetItem(i);
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->Index(), i);
        EXPECT_EQ(item->Path(), expected[i].path);
        EXPECT_EQ(item->IsFolder(), expected[i].folder) << i;
        EXPECT_EQ(item->FolderPart(), expected[i].folderPart);
        EXPECT_EQ(item->NamePart(), expected[i].namePart);
        // The pointer must match the one returned above, so GetItem hands back a stored record
        // rather than a new one on each call.
        EXPECT_EQ(archive.GetItem(i), item) << "the same record every time";
    }
    // Both the index equal to ItemCount and the largest UInt32 must give nullptr.
    EXPECT_EQ(archive.GetItem(archive.ItemCount()), nullptr);
    EXPECT_EQ(archive.GetItem(0xFFFFFFFFu), nullptr);
}

TEST_F(OpenedArchiveItems, AnEmptyArchiveHasNoItems)
{
    const fs::path archivePath = m_work / "empty.zip";
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeZipWithPython(archivePath, {}));
    MvRecordingDelegate delegate;
    const mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(archivePath, &delegate);
    ASSERT_EQ(opened.result, S_OK);
    ASSERT_NE(opened.archive, nullptr);
    EXPECT_EQ(opened.archive->ItemCount(), 0u);
    // With no items, even index 0 is past the end.
    for (UInt32 index : {0u, 1u, 0xFFFFFFFFu}) {
        EXPECT_EQ(opened.archive->GetItem(index), nullptr) << index;
    }
    const fs::path destination = m_work / "out";
    fs::create_directory(destination);
    // Extracting zero items still succeeds. It writes nothing into the destination and sends no
    // operation results.
    EXPECT_EQ(mvarchivetest::ExtractArchive(*opened.archive, destination, &delegate), S_OK);
    EXPECT_TRUE(mvtest::Snapshot(destination).empty());
    EXPECT_EQ(delegate.OperationResults().size(), 0u);
}

TEST_F(OpenedArchiveItems, EveryItemGetsOneOperationResultInOrder)
{
    const fs::path archivePath = m_work / "calls.zip";
    ASSERT_NO_FATAL_FAILURE(mvarchivetest::MakeZipWithPython(
        archivePath, {{"d/", "", EntryKind::Folder}, {"d/one", "1", EntryKind::File}, {"two", "2", EntryKind::File}}));
    MvRecordingDelegate delegate;
    const mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(archivePath, &delegate);
    ASSERT_EQ(opened.result, S_OK);
    // The calls made while opening are counted so that the scan below looks only at calls made
    // during extraction.
    const std::size_t openCalls = delegate.Calls().size();
    const fs::path destination = m_work / "out";
    // Unlike the empty-archive test, "out" is not created first, so extraction has to create the
    // destination itself.
    ASSERT_EQ(mvarchivetest::ExtractArchive(*opened.archive, destination, &delegate), S_OK);

    std::vector<std::string> itemCalls;
    bool totalFirst = false;
    for (std::size_t i = openCalls; i < delegate.Calls().size(); ++i) {
        const std::string& call = delegate.Calls()[i];
        // rfind(prefix, 0) == 0 tests whether the call starts with the prefix. totalFirst is set
        // again at each SetTotal, so it is true only if no item call came before the last one.
        if (call.rfind("SetTotal(", 0) == 0) {
            totalFirst = itemCalls.empty();
        } else if (call.rfind("PrepareOperation", 0) == 0 || call.rfind("SetOperationResult", 0) == 0) {
            itemCalls.push_back(call);
        }
    }
    EXPECT_TRUE(totalFirst);
    // Three items, the folder among them, give three pairs. Each PrepareOperation is followed
    // directly by its SetOperationResult, and both carry the argument 0.
    ASSERT_EQ(itemCalls.size(), 6u);
    for (std::size_t i = 0; i < itemCalls.size(); i += 2) {
        EXPECT_EQ(itemCalls[i], "PrepareOperation(0)");
        EXPECT_EQ(itemCalls[i + 1], "SetOperationResult(0)");
    }
    // In a snapshot, "/" marks a directory and any other value is a file's contents, so the folder
    // "d" is written along with both files.
    EXPECT_EQ(mvtest::Snapshot(destination),
              (std::map<std::string, std::string>{{"d", "/"}, {"d/one", "1"}, {"two", "2"}}));
}

}  // namespace
