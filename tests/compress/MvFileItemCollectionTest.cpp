// The item collection against real trees: names, flags, sizes and times as the
// file system has them, duplicate questions, and orderly failure on entries the
// library could not store.
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "MvCompressTestSupport.h"

namespace {

namespace fs = boost::filesystem;
using mvcompresstest::RecordingDuplicates;
using mvcompresstest::WriteSource;

// Plain copy of what the per-index accessors return. `name` holds the source path from `GetPath`,
// not the stored name.
struct ItemView {
    std::string name;
    bool isDirectory;
    UInt64 size;
};

// Keys are the stored archive names, so iterating the result gives them in byte order, whatever
// the insertion order was. If an archive name repeated, the last index would win.
std::map<std::string, ItemView> ItemsByName(const MvFileItemCollection& collection)
{
    std::map<std::string, ItemView> items;
    for (Int32 i = 0; i < collection.GetCount(); ++i) {
        items[collection.GetArchiveName(i)] = {collection.GetPath(i), collection.IsDirectory(i), collection.GetSize(i)};
    }
    return items;
}

UInt64 FileTimeValue(FILETIME time)
{
    // Joins the two 32-bit halves into one 64-bit tick count so times compare as single numbers.
    return (static_cast<UInt64>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The chosen folder's own name is the root of every stored name, and the folder itself is the
// first item. Dot-named entries and empty folders are listed like any other entry.
TEST(MvFileItemCollectionTest, ExpandsNestedFoldersBelowTheFolderOwnNameWithHiddenEntries)
{
    mvtest::TempDir dir;
    const fs::path docs = dir / "Docs";
    WriteSource(docs / "a.txt", "alpha");
    WriteSource(docs / "sub" / "b.txt", "bravo!");
    WriteSource(docs / ".hidden", "h");
    WriteSource(docs / "sub" / ".cfg" / "deep.bin", std::string(1000, 'x'));
    fs::create_directories(docs / "empty");

    RecordingDuplicates duplicates(MvDuplicateAnswer::Skip);
    MvFileItemCollection collection(&duplicates);
    ASSERT_EQ(S_OK, collection.AddDirectory(docs.string()));

    const auto items = ItemsByName(collection);
    // This is std::map byte order: "Docs/.hidden" sorts before "Docs/a.txt" because '.' is below
    // 'a'.
    const std::vector<std::string> expected = {"Docs",     "Docs/.hidden",  "Docs/a.txt",
                                               "Docs/empty", "Docs/sub",    "Docs/sub/.cfg",
                                               "Docs/sub/.cfg/deep.bin", "Docs/sub/b.txt"};
    std::vector<std::string> names;
    for (const auto& item : items) {
        names.push_back(item.first);
    }
    EXPECT_EQ(expected, names);
    EXPECT_EQ((docs / "a.txt").string(), items.at("Docs/a.txt").name);
    EXPECT_EQ(5u, items.at("Docs/a.txt").size);
    EXPECT_EQ(1000u, items.at("Docs/sub/.cfg/deep.bin").size);
    EXPECT_TRUE(items.at("Docs/sub").isDirectory);
    // Folders report size 0.
    EXPECT_EQ(0u, items.at("Docs/sub").size);
    EXPECT_FALSE(items.at("Docs/.hidden").isDirectory);
    EXPECT_TRUE(duplicates.questions.empty());

    // Pre-order: a folder comes before everything below it.
    std::map<std::string, Int32> position;
    for (Int32 i = 0; i < collection.GetCount(); ++i) {
        position[collection.GetArchiveName(i)] = i;
    }
    EXPECT_EQ(0, position["Docs"]);
    EXPECT_TRUE(items.at("Docs").isDirectory);
    EXPECT_EQ(docs.string(), items.at("Docs").name);
    EXPECT_LT(position["Docs/sub"], position["Docs/sub/b.txt"]);
    EXPECT_LT(position["Docs/sub/.cfg"], position["Docs/sub/.cfg/deep.bin"]);
}

// The modification and access times come from `WriteSource`. The change time cannot be set, so it
// is taken from `stat`.
TEST(MvFileItemCollectionTest, TimesAreTheSourceStatusInWholeSecondsAsFileTime)
{
    mvtest::TempDir dir;
    const fs::path file = dir / "t.txt";
    WriteSource(file, "x", mvcompresstest::kSourceTime);
    MvFileItemCollection collection(nullptr);
    ASSERT_EQ(S_OK, collection.AddFile(file.string()));
    struct stat status;
    ASSERT_EQ(0, ::stat(file.c_str(), &status));

    const UInt64 epoch = 116444736000000000ULL;
    // The expected values assume 10,000,000 ticks of 100 ns per second added to the fixed epoch
    // offset, with the sub-second part dropped.
    EXPECT_EQ(epoch + 10000000ULL * static_cast<UInt64>(mvcompresstest::kSourceTime),
              FileTimeValue(collection.GetMTime(0)));
    EXPECT_EQ(epoch + 10000000ULL * static_cast<UInt64>(mvcompresstest::kSourceTime),
              FileTimeValue(collection.GetATime(0)));
    EXPECT_EQ(epoch + 10000000ULL * static_cast<UInt64>(status.st_ctim.tv_sec), FileTimeValue(collection.GetCTime(0)));
    EXPECT_EQ(0x019DB1DED53E8000ULL, FileTimeValue(MvFileItemCollection::ToFileTime(0)));
}

// A chosen file is stored under its file name alone, so "notes.txt" and "Docs/notes.txt" never
// collide. The Abort owner is therefore never consulted.
TEST(MvFileItemCollectionTest, ChosenFileTakesItsOwnNameAndNeverMeetsAFolderEntry)
{
    mvtest::TempDir dir;
    WriteSource(dir / "x" / "notes.txt", "top");
    WriteSource(dir / "Docs" / "notes.txt", "inner");
    RecordingDuplicates duplicates(MvDuplicateAnswer::Abort);
    MvFileItemCollection collection(&duplicates);
    ASSERT_EQ(S_OK, collection.AddFile((dir / "x" / "notes.txt").string()));
    ASSERT_EQ(S_OK, collection.AddDirectory((dir / "Docs").string()));
    ASSERT_EQ(3, collection.GetCount());
    EXPECT_EQ("notes.txt", collection.GetArchiveName(0));
    EXPECT_EQ("Docs", collection.GetArchiveName(1));
    EXPECT_EQ("Docs/notes.txt", collection.GetArchiveName(2));
    EXPECT_TRUE(duplicates.questions.empty());
}

// Even with nothing below it, the chosen folder yields exactly one item, a folder entry.
TEST(MvFileItemCollectionTest, EmptyChosenFolderIsItsOwnItem)
{
    mvtest::TempDir dir;
    fs::create_directories(dir / "empty");
    MvFileItemCollection collection(nullptr);
    EXPECT_EQ(S_OK, collection.AddDirectory((dir / "empty").string()));
    ASSERT_EQ(1, collection.GetCount());
    EXPECT_EQ("empty", collection.GetArchiveName(0));
    EXPECT_TRUE(collection.IsDirectory(0));
}

// Two chosen folders of one name merge: the second one's entry is no
// question, what lies below each is listed as usual.
TEST(MvFileItemCollectionTest, ChosenFoldersOfOneNameMergeWithoutAQuestion)
{
    // The expected three items are "proj", "proj/one.txt" and "proj/two.txt". The merged folder
    // entry keeps the first folder's source path.
    mvtest::TempDir dir;
    WriteSource(dir / "a" / "proj" / "one.txt", "1");
    WriteSource(dir / "b" / "proj" / "two.txt", "2");
    RecordingDuplicates duplicates(MvDuplicateAnswer::Abort);
    MvFileItemCollection collection(&duplicates);
    ASSERT_EQ(S_OK, collection.AddDirectory((dir / "a" / "proj").string()));
    ASSERT_EQ(S_OK, collection.AddDirectory((dir / "b" / "proj").string()));
    EXPECT_TRUE(duplicates.questions.empty());
    const auto items = ItemsByName(collection);
    EXPECT_EQ(3u, items.size());
    EXPECT_EQ((dir / "a" / "proj").string(), items.at("proj").name);
}

// Where links are kept (tar), a link is an item of its own with its text,
// a dangling one too, and a chosen link to a folder is not entered.
TEST(MvFileItemCollectionTest, KeptLinksAreItemsWithTheirText)
{
    // `KeepLinks` is switched on before the folders are added, since it affects how entries are
    // taken in. Expected items: the "chosen" folder, its two links, and "chosenlink" added under
    // its own name.
    mvtest::TempDir dir;
    const fs::path chosen = dir / "chosen";
    WriteSource(dir / "elsewhere" / "inside.txt", "not to be listed");
    fs::create_directories(chosen);
    fs::create_directory_symlink(dir / "elsewhere", chosen / "dirlink");
    fs::create_symlink("../nowhere", chosen / "dangling");
    fs::create_directory_symlink(dir / "elsewhere", dir / "chosenlink");

    MvFileItemCollection collection(nullptr);
    collection.KeepLinks(true);
    ASSERT_EQ(S_OK, collection.AddDirectory(chosen.string()));
    ASSERT_EQ(S_OK, collection.AddDirectory((dir / "chosenlink").string()));
    ASSERT_EQ(4, collection.GetCount());
    // The loop starts at 1 to skip the chosen folder at index 0; every other item must be a link
    // of size 0 with a link mode.
    for (Int32 i = 1; i < collection.GetCount(); ++i) {
        const MvFileItem& item = collection.GetItem(i);
        EXPECT_TRUE(item.IsLink()) << item.ArchiveName();
        EXPECT_FALSE(item.IsDirectory()) << item.ArchiveName();
        EXPECT_TRUE(S_ISLNK(item.Mode())) << item.ArchiveName();
        EXPECT_EQ(0u, item.Size());
    }
    const auto items = ItemsByName(collection);
    // The chosen link to a folder is one item, and "inside.txt" behind it is never listed.
    EXPECT_EQ(1u, items.count("chosenlink"));
    // The target text is kept as written: relative for the dangling link, absolute for the folder
    // link.
    EXPECT_EQ("../nowhere", collection.FindItem("chosen/dangling")->LinkTarget());
    EXPECT_EQ((dir / "elsewhere").string(), collection.FindItem("chosen/dirlink")->LinkTarget());
}

// Without `KeepLinks`, links are followed. The folder link becomes a folder item that is not
// entered, which gives three items. The file link takes the target's size and time.
TEST(MvFileItemCollectionTest, LinkToFolderIsOneFolderItemAndLinkToFileHasTheTargetStatus)
{
    mvtest::TempDir dir;
    const fs::path chosen = dir / "chosen";
    WriteSource(dir / "elsewhere" / "inside.txt", "not to be listed");
    WriteSource(dir / "target.bin", std::string(4321, 't'), 1500000000);
    fs::create_directories(chosen);
    fs::create_directory_symlink(dir / "elsewhere", chosen / "dirlink");
    fs::create_symlink(dir / "target.bin", chosen / "filelink");

    MvFileItemCollection collection(nullptr);
    ASSERT_EQ(S_OK, collection.AddDirectory(chosen.string()));
    const auto items = ItemsByName(collection);
    ASSERT_EQ(3u, items.size());
    EXPECT_TRUE(items.at("chosen/dirlink").isDirectory);
    EXPECT_EQ(0u, items.at("chosen/dirlink").size);
    EXPECT_FALSE(items.at("chosen/filelink").isDirectory);
    EXPECT_EQ(4321u, items.at("chosen/filelink").size);
    // The order of the two links inside "chosen" follows the directory listing, so the index is
    // chosen by name.
    const Int32 link = collection.GetArchiveName(1) == "chosen/filelink" ? 1 : 2;
    EXPECT_EQ(MvFileItemCollection::ToFileTime(1500000000).dwLowDateTime, collection.GetMTime(link).dwLowDateTime);
    EXPECT_EQ(MvFileItemCollection::ToFileTime(1500000000).dwHighDateTime, collection.GetMTime(link).dwHighDateTime);
}

// Entries the library could neither store as a folder nor read as a file.
enum class Unusable { BrokenLink, LinkLoop, Fifo, Socket };

void MakeUnusable(Unusable kind, const fs::path& path)
{
    switch (kind) {
    case Unusable::BrokenLink:
        fs::create_symlink(path.parent_path() / "missing-target", path);
        break;
    case Unusable::LinkLoop:
        // The link's text is its own file name, so resolving it leads back to itself.
        fs::create_symlink(path.filename(), path);
        break;
    case Unusable::Fifo:
        ASSERT_EQ(0, ::mkfifo(path.c_str(), 0644));
        break;
    case Unusable::Socket: {
        // `bind` creates the socket file in the tree, and the file stays after the descriptor is
        // closed.
        const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_NE(-1, socketFd);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path must fit in `sun_path` with its terminating zero, or the copy below would
        // overrun.
        ASSERT_LT(path.string().size(), sizeof(address.sun_path));
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(0, ::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
        ::close(socketFd);
        break;
    }
    }
}

std::string UnusableName(const ::testing::TestParamInfo<Unusable>& info)
{
    static const char* const kNames[] = {"BrokenLink", "LinkLoop", "Fifo", "Socket"};
    // The names are indexed by the enum value, so this array must follow the declaration order of
    // Unusable.
    return kNames[static_cast<int>(info.param)];
}

class MvFileItemCollectionUnusableTest : public ::testing::TestWithParam<Unusable> {};

TEST_P(MvFileItemCollectionUnusableTest, ExpansionStopsWithTheFailingPath)
{
    mvtest::TempDir dir;
    const fs::path chosen = dir / "c";
    fs::create_directories(chosen);
    const fs::path bad = chosen / "bad";
    MakeUnusable(GetParam(), bad);

    MvFileItemCollection folderCollection(nullptr);
    // The failing entry is reported by its full path and not added, both when found during folder
    // expansion and when passed directly to `AddFile`.
    EXPECT_EQ(MvFileItemCollection::kExpansionFailed, folderCollection.AddDirectory(chosen.string()));
    EXPECT_EQ(bad.string(), folderCollection.FailedPath());
    EXPECT_FALSE(folderCollection.FailureReason().empty());
    EXPECT_EQ(nullptr, folderCollection.FindItem("c/bad"));

    MvFileItemCollection fileCollection(nullptr);
    EXPECT_EQ(MvFileItemCollection::kExpansionFailed, fileCollection.AddFile(bad.string()));
    EXPECT_EQ(bad.string(), fileCollection.FailedPath());
    EXPECT_EQ(0, fileCollection.GetCount());
}

INSTANTIATE_TEST_SUITE_P(Kinds, MvFileItemCollectionUnusableTest,
                         ::testing::Values(Unusable::BrokenLink, Unusable::LinkLoop, Unusable::Fifo,
                                           Unusable::Socket),
                         UnusableName);

TEST(MvFileItemCollectionTest, FailureIsNeitherCancelNorUnknownAnswer)
{
    EXPECT_NE(E_ABORT, MvFileItemCollection::kExpansionFailed);
    // 1 is the value of S_FALSE, which an unknown duplicate answer yields in the duplicate test,
    // so the three outcomes stay distinguishable.
    EXPECT_NE(1, MvFileItemCollection::kExpansionFailed);
    EXPECT_NE(S_OK, MvFileItemCollection::kExpansionFailed);
}

TEST(MvFileItemCollectionTest, ChosenFolderThatCannotBeListedFailsWithItsPath)
{
    mvtest::TempDir dir;
    WriteSource(dir / "plain", "a regular file");
    // A path below a regular file cannot be listed as a folder, so expansion fails before any item
    // is added.
    const std::string throughFile = (dir / "plain" / "sub").string();
    MvFileItemCollection collection(nullptr);
    EXPECT_EQ(MvFileItemCollection::kExpansionFailed, collection.AddDirectory(throughFile));
    EXPECT_EQ(throughFile, collection.FailedPath());
    EXPECT_EQ(0, collection.GetCount());
}

// A subfolder without read permission, listed by an unprivileged process (root
// reads everything, so a root test run drops to nobody in a child first).
TEST(MvFileItemCollectionTest, SubfolderThatCannotBeListedFailsWithItsPath)
{
    mvtest::TempDir dir;
    const fs::path chosen = dir / "c";
    const fs::path locked = chosen / "locked";
    WriteSource(locked / "secret.txt", "s");
    // Every folder on the way stays searchable by other users, so only "locked" is refused to the
    // unprivileged child.
    ASSERT_EQ(0, ::chmod(dir.Path().c_str(), 0755));
    ASSERT_EQ(0, ::chmod(chosen.c_str(), 0755));
    ASSERT_EQ(0, ::chmod(locked.c_str(), 0));

    int pipeEnds[2];
    ASSERT_EQ(0, ::pipe(pipeEnds));
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The group is dropped before the user, since after `setuid` the process may no longer
        // change its group. Exit code 3 marks a failed drop.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(3);
        }
        MvFileItemCollection collection(nullptr);
        const HRESULT result = collection.AddDirectory(chosen.string());
        // The report is "<unsigned result>\n<failed path>", sent through the pipe because the
        // child's assertions could not reach the parent.
        const std::string report = std::to_string(static_cast<unsigned>(result)) + "\n" + collection.FailedPath();
        // `_exit` skips the test framework's exit handling in the forked copy. Exit code 4 marks a
        // short write.
        const ssize_t written = ::write(pipeEnds[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 4);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[512];
    ssize_t count;
    // The parent closed its write end, so this read loop ends at end-of-file once the child exits.
    while ((count = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0) {
        report.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(locked.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(std::to_string(static_cast<unsigned>(MvFileItemCollection::kExpansionFailed)) + "\n" + locked.string(),
              report);
}

// One answer to the duplicate question and its expected outcome: the returned result, the folder
// ("a" or "b") whose file the single item reads, and its size as decimal text.
struct DuplicateCase {
    const char* label;
    MvDuplicateAnswer answer;
    HRESULT expectedResult;
    const char* expectedSourceFolder;  // which file the single item reads from
    const char* expectedContentSize;
};

class MvFileItemCollectionDuplicateTest : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(MvFileItemCollectionDuplicateTest, TwoChosenFilesDifferingInCaseAskOnce)
{
    const DuplicateCase& param = GetParam();
    mvtest::TempDir dir;
    // The two sources differ in content length (5 and 15 bytes) and in time, so the kept source
    // can be told apart.
    WriteSource(dir / "a" / "x.txt", "first", 1500000000);
    WriteSource(dir / "b" / "X.TXT", "the second file", 1600000000);
    RecordingDuplicates duplicates(param.answer);
    MvFileItemCollection collection(&duplicates);
    ASSERT_EQ(S_OK, collection.AddFile((dir / "a" / "x.txt").string()));
    // "X.TXT" differs from "x.txt" only in case, so it counts as the same stored name and the
    // owner is asked once.
    EXPECT_EQ(param.expectedResult, collection.AddFile((dir / "b" / "X.TXT").string()));

    ASSERT_EQ(1u, duplicates.questions.size());
    EXPECT_EQ((dir / "b" / "X.TXT").string(), duplicates.questions[0].newPath);
    EXPECT_EQ((dir / "a" / "x.txt").string(), duplicates.questions[0].existingPath);
    EXPECT_EQ("x.txt", duplicates.questions[0].existingName);
    EXPECT_EQ("X.TXT", duplicates.questions[0].archiveName);

    ASSERT_EQ(1, collection.GetCount());
    // Whatever the answer, the stored name stays the first one, "x.txt". Replace changes only the
    // source behind it: path, size 15 and the later time.
    EXPECT_EQ("x.txt", collection.GetArchiveName(0));
    const fs::path source = dir / param.expectedSourceFolder / (param.expectedSourceFolder[0] == 'a' ? "x.txt" : "X.TXT");
    EXPECT_EQ(source.string(), collection.GetPath(0));
    EXPECT_EQ(std::stoull(param.expectedContentSize), collection.GetSize(0));
    const std::time_t time = param.expectedSourceFolder[0] == 'a' ? 1500000000 : 1600000000;
    EXPECT_EQ(MvFileItemCollection::ToFileTime(time).dwLowDateTime, collection.GetMTime(0).dwLowDateTime);
}

INSTANTIATE_TEST_SUITE_P(Answers, MvFileItemCollectionDuplicateTest,
                         ::testing::Values(DuplicateCase{"replace", MvDuplicateAnswer::Replace, S_OK, "b", "15"},
                                           DuplicateCase{"skip", MvDuplicateAnswer::Skip, S_OK, "a", "5"},
                                           DuplicateCase{"abort", MvDuplicateAnswer::Abort, E_ABORT, "a", "5"},
                                           DuplicateCase{"unknown", static_cast<MvDuplicateAnswer>(7), S_FALSE, "a", "5"}),
                         [](const ::testing::TestParamInfo<DuplicateCase>& info) { return info.param.label; });

TEST(MvFileItemCollectionTest, FolderHoldingNamesDifferingInCaseAsksOnceAndStopsOnAbort)
{
    mvtest::TempDir dir;
    WriteSource(dir / "f" / "a.txt", "lower");
    WriteSource(dir / "f" / "A.TXT", "UPPER");
    RecordingDuplicates duplicates(MvDuplicateAnswer::Skip);
    MvFileItemCollection collection(&duplicates);
    // The two files differ only in case. Skip drops the second, leaving the folder and one file.
    ASSERT_EQ(S_OK, collection.AddDirectory((dir / "f").string()));
    EXPECT_EQ(1u, duplicates.questions.size());
    EXPECT_EQ(2, collection.GetCount());

    RecordingDuplicates aborting(MvDuplicateAnswer::Abort);
    MvFileItemCollection stopped(&aborting);
    // With Abort, expansion stops with E_ABORT but keeps the items added before the question: the
    // folder and the first file.
    EXPECT_EQ(E_ABORT, stopped.AddDirectory((dir / "f").string()));
    EXPECT_EQ(1u, aborting.questions.size());
    EXPECT_EQ(2, stopped.GetCount());
}

TEST(MvFileItemCollectionTest, ReplacingTakesTheNewSourceFolderFlag)
{
    mvtest::TempDir dir;
    WriteSource(dir / "one" / "same", "a file");
    fs::create_directories(dir / "two" / "SAME");
    RecordingDuplicates duplicates(MvDuplicateAnswer::Replace);
    MvFileItemCollection collection(&duplicates);
    // `AddItem` takes the stored name explicitly. Replacing with a folder source takes its folder
    // flag and size 0, while keeping the stored name "same".
    ASSERT_EQ(S_OK, collection.AddItem((dir / "one" / "same").string(), "same"));
    ASSERT_EQ(S_OK, collection.AddItem((dir / "two" / "SAME").string(), "SAME"));
    ASSERT_EQ(1, collection.GetCount());
    EXPECT_EQ("same", collection.GetArchiveName(0));
    EXPECT_TRUE(collection.IsDirectory(0));
    EXPECT_EQ(0u, collection.GetSize(0));
}

// The index must give exactly what a scan in insertion order with strcasecmp gives.
TEST(MvFileItemCollectionTest, FindItemAnswersAsALinearCaseInsensitiveScan)
{
    mvtest::TempDir dir;
    WriteSource(dir / "src", "s");
    // Every name uses the same source; only the stored names matter for lookup.
    const std::vector<std::string> names = {"Readme.TXT", "dir/Sub/File", "\xc3\x89t\xc3\xa9", "a[1]", "Z_z", "zeta"};
    RecordingDuplicates duplicates(MvDuplicateAnswer::Skip);
    MvFileItemCollection collection(&duplicates);
    for (const std::string& name : names) {
        ASSERT_EQ(S_OK, collection.AddItem((dir / "src").string(), name));
    }
    // The probes include case variants, a changed bracket, a trailing space, an empty name, a
    // prefix and a trailing slash; only exact matches apart from ASCII case may find an item.
    const std::vector<std::string> probes = {"readme.txt", "README.TXT", "DIR/sub/file", "\xc3\x89T\xc3\xa9",
                                             "\xc3\xa9t\xc3\xa9", "A[1]", "a{1}", "z_Z", "ZETA", "zeta ", "",
                                             "Readme.TX", "dir/Sub/File/"};
    for (const std::string& probe : probes) {
        const MvFileItem* expected = nullptr;
        // The reference answer is the first stored name, in insertion order, that `strcasecmp`
        // calls equal. The pointer comes from an exact-name lookup.
        for (Int32 i = 0; i < collection.GetCount() && expected == nullptr; ++i) {
            if (::strcasecmp(collection.GetArchiveName(i).c_str(), probe.c_str()) == 0) {
                expected = collection.FindItem(collection.GetArchiveName(i));
            }
        }
        EXPECT_EQ(expected, collection.FindItem(probe)) << probe;
    }
    EXPECT_EQ("Readme.TXT", collection.FindItem("readme.txt")->ArchiveName());
    // Bytes outside ASCII are compared as they are, so a probe differing from a stored name only
    // in such bytes finds nothing.
    EXPECT_EQ(nullptr, collection.FindItem("\xc3\xa9t\xc3\xa9"));
}

TEST(MvFileItemCollectionTest, AccessorsRefuseIndexesOutsideTheItems)
{
    mvtest::TempDir dir;
    WriteSource(dir / "one", "1");
    MvFileItemCollection collection(nullptr);
    ASSERT_EQ(S_OK, collection.AddFile((dir / "one").string()));
    // -1 is below the range, 1 is one past the single item, and 1000 is far beyond it; each
    // accessor must throw rather than read.
    for (Int32 index : {-1, 1, 1000}) {
        EXPECT_THROW(collection.GetPath(index), std::out_of_range);
        EXPECT_THROW(collection.GetArchiveName(index), std::out_of_range);
        EXPECT_THROW(collection.IsDirectory(index), std::out_of_range);
        EXPECT_THROW(collection.GetSize(index), std::out_of_range);
        EXPECT_THROW(collection.GetCTime(index), std::out_of_range);
        EXPECT_THROW(collection.GetATime(index), std::out_of_range);
        EXPECT_THROW(collection.GetMTime(index), std::out_of_range);
    }
}

TEST(MvFileItemCollectionTest, ManyEntriesAreAllKeptWithDuplicatesFoundThroughTheIndex)
{
    mvtest::TempDir dir;
    const fs::path many = dir / "many";
    fs::create_directories(many);
    for (int i = 0; i < 3000; ++i) {
        mvtest::WriteFile(many / ("f" + std::to_string(i)), "");
    }
    RecordingDuplicates duplicates(MvDuplicateAnswer::Skip);
    MvFileItemCollection collection(&duplicates);
    ASSERT_EQ(S_OK, collection.AddDirectory(many.string()));
    // 3000 files plus the folder itself.
    ASSERT_EQ(3001, collection.GetCount());
    // Adding the same folder again merges the folder entry without a question. Each of the 3000
    // files then collides once and is skipped, so the count stays 3001.
    ASSERT_EQ(S_OK, collection.AddDirectory(many.string()));
    EXPECT_EQ(3001, collection.GetCount());
    EXPECT_EQ(3000u, duplicates.questions.size());
}

}  // namespace
