// Archives written by the sessions through the real library, checked with
// independent readers: 7z t, 7z l -slt, 7z x and Python's zipfile.
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "MvCompressTestSupport.h"
#include "MvRecordingOutArchive.h"
#include "compress/MvSevenZipUpdate.h"
#include "compress/MvZipUpdate.h"
#include "compress/MvArchiveUpdateAction.h"
#include "engine/MvResultCode.h"
#include "engine/MvUtf8.h"

namespace {

namespace fs = boost::filesystem;
using mvcompresstest::CompressWith;
using mvcompresstest::FolderNames;
using mvcompresstest::RecordingDuplicates;
using mvcompresstest::RecordingProgress;
using mvcompresstest::WriteSource;

// Non-ASCII names of different UTF-8 lengths, used below as file and folder names in the mixed
// tree and checked through every reader.
const std::string kChinese = "\xe4\xb8\xad\xe6\x96\x87";           // 中文
const std::string kGreek = "\xce\xb1\xce\xb2\xce\xb3";             // αβγ
const std::string kAccents = "caf\xc3\xa9 na\xc3\xafve";           // café naïve
const std::string kEmoji = "\xf0\x9f\x93\xa6";                     // a character beyond the BMP

// A tree with files, nested and empty folders, hidden entries and non-ASCII names.
void MakeMixedTree(const fs::path& root)
{
    WriteSource(root / "a.txt", "alpha\n");
    WriteSource(root / ".hidden", "hidden file");
    std::string binary;
    // 70000 bytes from a fixed formula, so the file is the same on every run and is not one
    // repeated byte.
    for (int i = 0; i < 70000; ++i) {
        binary.push_back(static_cast<char>((i * 7919) >> 3));
    }
    WriteSource(root / "sub" / "b.bin", binary);
    WriteSource(root / "sub" / ".dotdir" / "c.txt", "in a hidden folder");
    WriteSource(root / (kChinese + ".txt"), "\xe4\xbd\xa0\xe5\xa5\xbd");
    WriteSource(root / kGreek / (kAccents + ".md"), "accented");
    WriteSource(root / (kEmoji + " box"), "emoji");
    // An empty folder, which must still come out of every archive as an entry.
    fs::create_directories(root / "sub" / "empty");
    // Folder times last: writing into a folder moves its modification time.
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        // symlink_status keeps a link to a folder from being taken as a folder; only folders are
        // retimed here.
        if (fs::is_directory(it->symlink_status())) {
            mvcompresstest::SetTimes(it->path(), mvcompresstest::kSourceTime);
        }
    }
}

class MvArchiveUpdateFormatTest : public ::testing::TestWithParam<std::string> {
protected:
    std::string Format() const { return GetParam(); }
    // out.zip or out.7z inside the test's temporary folder, chosen by the parameter.
    fs::path Destination() const { return dir / ("out." + Format()); }

    // Extracts with 7z and compares byte for byte with the expected tree.
    void ExpectExtractsTo(const std::map<std::string, std::string>& expected)
    {
        const fs::path out = dir / "extracted";
        // Cleared first, so files from an earlier extraction in the same test cannot pass for new
        // ones.
        fs::remove_all(out);
        const mvtest::CommandResult extracted = mvtest::SevenZipExtract(Destination(), out);
        ASSERT_EQ(0, extracted.exitCode) << extracted.output;
        // Snapshot gives each relative path with its content, and each folder with "/" as its
        // value, the form the expected maps use.
        EXPECT_EQ(expected, mvtest::Snapshot(out));
    }

    mvtest::TempDir dir;
};

TEST_P(MvArchiveUpdateFormatTest, FilesAndNestedFoldersRoundTripByteForByte)
{
    const fs::path tree = dir / "tree";
    MakeMixedTree(tree);
    // The tree folder itself gets the time too, because it is also an entry in the archive.
    mvcompresstest::SetTimes(tree, mvcompresstest::kSourceTime);
    MvFileItemCollection collection(nullptr);
    ASSERT_EQ(S_OK, collection.AddDirectory(tree.string()));
    RecordingProgress progress;
    ASSERT_EQ(S_OK, CompressWith(Format(), collection, Destination(), &progress));

    // 7z t checks every entry's data before the extracted tree is compared.
    EXPECT_TRUE(mvcompresstest::SevenZipTestPasses(Destination()));
    std::map<std::string, std::string> expected;
    for (const auto& entry : mvtest::Snapshot(tree)) {
        // Entries sit under "tree/" because adding a folder archives it under its own name, with
        // the folder as an entry of its own.
        expected["tree/" + entry.first] = entry.second;
    }
    expected["tree"] = "/";
    ExpectExtractsTo(expected);

    const auto listed = mvcompresstest::SevenZipList(Destination());
    // The listing must have one entry per collection item, so nothing is dropped or added.
    ASSERT_EQ(static_cast<std::size_t>(collection.GetCount()), listed.size());
    for (Int32 i = 0; i < collection.GetCount(); ++i) {
        const auto& item = listed.at(collection.GetArchiveName(i));
        // 7z's Attr starts with D for a folder and . for a file.
        EXPECT_EQ(collection.IsDirectory(i) ? "D" : ".", item.at("Attr").substr(0, 1)) << collection.GetArchiveName(i);
        EXPECT_EQ(std::to_string(collection.GetSize(i)), item.at("Size")) << collection.GetArchiveName(i);
        // ZIP keeps whole seconds in its Unix time field; 7z keeps 100 ns.
        const std::string modified = Format() == "zip" ? "2021-03-04 05:06:08" : "2021-03-04 05:06:08.0000000";
        EXPECT_EQ(modified, item.at("Modified")) << collection.GetArchiveName(i);
    }
    // The last report must be exactly 100%, not just close to it.
    ASSERT_FALSE(progress.percents.empty());
    EXPECT_EQ(100.0, progress.percents.back());
}

TEST_P(MvArchiveUpdateFormatTest, EmptyChosenFolderGivesAnArchiveOfItsEntryAlone)
{
    fs::create_directories(dir / "empty");
    MvFileItemCollection collection(nullptr);
    ASSERT_EQ(S_OK, collection.AddDirectory((dir / "empty").string()));
    // The chosen folder is an item even when it holds nothing.
    ASSERT_EQ(1, collection.GetCount());
    ASSERT_EQ(S_OK, CompressWith(Format(), collection, Destination(), nullptr));
    ASSERT_TRUE(fs::exists(Destination()));
    EXPECT_TRUE(mvcompresstest::SevenZipTestPasses(Destination()));
    const auto listed = mvcompresstest::SevenZipList(Destination());
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ("D", listed.at("empty").at("Attr").substr(0, 1));
}

TEST_P(MvArchiveUpdateFormatTest, NothingChosenGivesAValidArchiveWithoutItems)
{
    MvFileItemCollection collection(nullptr);
    // With no items the archive must still exist, pass 7z t and list no entries.
    ASSERT_EQ(S_OK, CompressWith(Format(), collection, Destination(), nullptr));
    ASSERT_TRUE(fs::exists(Destination()));
    EXPECT_TRUE(mvcompresstest::SevenZipTestPasses(Destination()));
    EXPECT_TRUE(mvcompresstest::SevenZipList(Destination()).empty());
}

TEST_P(MvArchiveUpdateFormatTest, LinksInsideAChosenFolder)
{
    WriteSource(dir / "elsewhere" / "inside.txt", "must not be archived");
    WriteSource(dir / "target.txt", "the target's data");
    fs::create_directories(dir / "chosen");
    // The folder link is expected as an empty folder whose target's file is not archived, and the
    // file link as a file holding its target's data.
    fs::create_directory_symlink(dir / "elsewhere", dir / "chosen" / "dirlink");
    fs::create_symlink(dir / "target.txt", dir / "chosen" / "filelink");
    MvFileItemCollection collection(nullptr);
    ASSERT_EQ(S_OK, collection.AddDirectory((dir / "chosen").string()));
    ASSERT_EQ(S_OK, CompressWith(Format(), collection, Destination(), nullptr));
    ExpectExtractsTo({{"chosen", "/"}, {"chosen/dirlink", "/"}, {"chosen/filelink", "the target's data"}});
}

TEST_P(MvArchiveUpdateFormatTest, DuplicateReplacedKeepsTheFirstNameWithTheSecondData)
{
    WriteSource(dir / "a" / "x.txt", "first");
    // The names differ only in case, which the collection treats as a duplicate and asks about
    // once.
    WriteSource(dir / "b" / "X.TXT", "second");
    RecordingDuplicates duplicates(MvDuplicateAnswer::Replace);
    MvFileItemCollection collection(&duplicates);
    ASSERT_EQ(S_OK, collection.AddFile((dir / "a" / "x.txt").string()));
    ASSERT_EQ(S_OK, collection.AddFile((dir / "b" / "X.TXT").string()));
    ASSERT_EQ(S_OK, CompressWith(Format(), collection, Destination(), nullptr));
    EXPECT_EQ(1u, duplicates.questions.size());
    // Replace keeps the name the first file gave, x.txt, with the second file's content.
    ExpectExtractsTo({{"x.txt", "second"}});
}

TEST_P(MvArchiveUpdateFormatTest, DuplicateSkippedKeepsTheFirst)
{
    WriteSource(dir / "a" / "x.txt", "first");
    WriteSource(dir / "b" / "X.TXT", "second");
    RecordingDuplicates duplicates(MvDuplicateAnswer::Skip);
    MvFileItemCollection collection(&duplicates);
    ASSERT_EQ(S_OK, collection.AddFile((dir / "a" / "x.txt").string()));
    ASSERT_EQ(S_OK, collection.AddFile((dir / "b" / "X.TXT").string()));
    ASSERT_EQ(S_OK, CompressWith(Format(), collection, Destination(), nullptr));
    ExpectExtractsTo({{"x.txt", "first"}});
}

TEST_P(MvArchiveUpdateFormatTest, CancelLeavesNoFileAtANewDestination)
{
    // Two files of 3 << 20 bytes, 3 MiB each, so progress is reported before the end and the
    // refusal can stop the run.
    WriteSource(dir / "src" / "big.bin", std::string(3 << 20, 'q'));
    WriteSource(dir / "src" / "more.bin", std::string(3 << 20, 'r'));
    MvFileItemCollection collection(nullptr);
    ASSERT_EQ(S_OK, collection.AddDirectory((dir / "src").string()));
    RecordingProgress refusing(1);
    // The refusal must come out of the whole run as E_ABORT, and at least one report must have
    // reached the recorder.
    EXPECT_EQ(E_ABORT, CompressWith(Format(), collection, Destination(), &refusing));
    EXPECT_FALSE(refusing.percents.empty());
    // Only src is left, so the abort removed every file it made in the folder.
    EXPECT_EQ((std::vector<std::string>{"src"}), FolderNames(dir.Path()));
}

TEST_P(MvArchiveUpdateFormatTest, CancelLeavesAnExistingDestinationAsItWas)
{
    WriteSource(dir / "src" / "big.bin", std::string(3 << 20, 'q'));
    const std::string old = "an archive the user agreed to overwrite";
    mvtest::WriteFile(Destination(), old);
    MvFileItemCollection collection(nullptr);
    ASSERT_EQ(S_OK, collection.AddDirectory((dir / "src").string()));
    RecordingProgress refusing(2);
    EXPECT_EQ(E_ABORT, CompressWith(Format(), collection, Destination(), &refusing));
    // The old bytes and the folder listing are unchanged after the abort, so whatever was written
    // was removed.
    EXPECT_EQ(old, mvtest::ReadFile(Destination()));
    EXPECT_EQ((std::vector<std::string>{Destination().filename().string(), "src"}), FolderNames(dir.Path()));
}

TEST_P(MvArchiveUpdateFormatTest, SourceGoneBeforeReadingFailsAndLeavesTheDestination)
{
    WriteSource(dir / "src" / "a.txt", "present");
    WriteSource(dir / "src" / "gone.txt", "removed after the expansion");
    const std::string old = "previous archive";
    mvtest::WriteFile(Destination(), old);
    MvFileItemCollection collection(nullptr);
    ASSERT_EQ(S_OK, collection.AddDirectory((dir / "src").string()));
    // The file is removed after the collection listed it, so the failure comes while reading
    // sources. It must be an error other than E_ABORT, and the old archive and the listing must
    // stay as they were.
    fs::remove(dir / "src" / "gone.txt");
    const HRESULT result = CompressWith(Format(), collection, Destination(), nullptr);
    EXPECT_NE(S_OK, result);
    EXPECT_NE(E_ABORT, result);
    EXPECT_EQ(old, mvtest::ReadFile(Destination()));
    EXPECT_EQ((std::vector<std::string>{Destination().filename().string(), "src"}), FolderNames(dir.Path()));
}

TEST_P(MvArchiveUpdateFormatTest, DestinationThatIsAlsoAChosenFileIsArchivedWithItsOldContent)
{
    // 100000 bytes of old content that is itself chosen as a source. The new archive must hold
    // those old bytes under the destination's name while it replaces that same file.
    const std::string old(100000, 'o');
    mvtest::WriteFile(Destination(), old);
    WriteSource(dir / "other.txt", "other");
    MvFileItemCollection collection(nullptr);
    ASSERT_EQ(S_OK, collection.AddFile(Destination().string()));
    ASSERT_EQ(S_OK, collection.AddFile((dir / "other.txt").string()));
    ASSERT_EQ(S_OK, CompressWith(Format(), collection, Destination(), nullptr));
    // 7z t must pass even though the file read as a source is the one the archive replaced.
    EXPECT_TRUE(mvcompresstest::SevenZipTestPasses(Destination()));
    ExpectExtractsTo({{Destination().filename().string(), old}, {"other.txt", "other"}});
}

TEST_P(MvArchiveUpdateFormatTest, ReplacedDestinationKeepsItsPermissionBits)
{
    mvtest::WriteFile(Destination(), "old");
    // Mode 0640 is set before the run and must survive the replacement.
    ASSERT_EQ(0, ::chmod(Destination().c_str(), 0640));
    WriteSource(dir / "f.txt", "f");
    MvFileItemCollection collection(nullptr);
    ASSERT_EQ(S_OK, collection.AddFile((dir / "f.txt").string()));
    ASSERT_EQ(S_OK, CompressWith(Format(), collection, Destination(), nullptr));
    struct stat status;
    ASSERT_EQ(0, ::stat(Destination().c_str(), &status));
    EXPECT_EQ(0640u, status.st_mode & 07777);
    ExpectExtractsTo({{"f.txt", "f"}});
}

TEST_P(MvArchiveUpdateFormatTest, MissingDestinationFolderFailsWithoutWriting)
{
    WriteSource(dir / "f.txt", "f");
    MvFileItemCollection collection(nullptr);
    ASSERT_EQ(S_OK, collection.AddFile((dir / "f.txt").string()));
    EXPECT_EQ(MvResultCode::FromErrno(ENOENT),
              CompressWith(Format(), collection, dir / "no-such-folder" / "out.zip", nullptr));
    EXPECT_EQ((std::vector<std::string>{"f.txt"}), FolderNames(dir.Path()));
}

TEST_P(MvArchiveUpdateFormatTest, DestinationThatIsAFolderFailsAndLeavesItAsItWas)
{
    WriteSource(dir / "f.txt", "f");
    WriteSource(Destination() / "inside.txt", "kept");
    MvFileItemCollection collection(nullptr);
    ASSERT_EQ(S_OK, collection.AddFile((dir / "f.txt").string()));
    // A folder at the destination gives EISDIR the same way, and both its contents and the folder
    // listing are untouched.
    EXPECT_EQ(MvResultCode::FromErrno(EISDIR), CompressWith(Format(), collection, Destination(), nullptr));
    EXPECT_EQ((std::map<std::string, std::string>{{"inside.txt", "kept"}}), mvtest::Snapshot(Destination()));
    EXPECT_EQ((std::vector<std::string>{"f.txt", Destination().filename().string()}), FolderNames(dir.Path()));
}

// The byte goes in as the library's escape, which 7z turns back into the byte.
TEST_P(MvArchiveUpdateFormatTest, InvalidUtf8ArchiveNameKeepsItsBytes)
{
    WriteSource(dir / "f.txt", "f");
    MvFileItemCollection collection(nullptr);
    // AddItem takes the archive name separately, here with a 0xFF byte that is not valid UTF-8.
    ASSERT_EQ(S_OK, collection.AddItem((dir / "f.txt").string(), "bad\xffname.txt"));
    ASSERT_EQ(S_OK, CompressWith(Format(), collection, Destination(), nullptr));
    const auto listed = mvcompresstest::SevenZipList(Destination());
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ("bad\xffname.txt", listed.begin()->first);
}

// Each parameterized test runs once for "zip" and once for "7z", with Zip and SevenZip as the
// readable suffixes.
INSTANTIATE_TEST_SUITE_P(Formats, MvArchiveUpdateFormatTest, ::testing::Values("zip", "7z"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param == "7z" ? std::string("SevenZip") : std::string("Zip");
                         });

TEST(MvZipUpdateTest, PythonZipfileSeesUtf8NamesFolderEntriesSizesAndTimes)
{
    mvtest::TempDir dir;
    const fs::path tree = dir / "tree";
    MakeMixedTree(tree);
    mvcompresstest::SetTimes(tree, mvcompresstest::kSourceTime);
    MvFileItemCollection collection(nullptr);
    ASSERT_EQ(S_OK, collection.AddDirectory(tree.string()));
    ASSERT_EQ(S_OK, CompressWith("zip", collection, dir / "out.zip", nullptr));

    // Each value is compared as the UTF-8 flag, the folder flag, the size and the time, joined by
    // "|".
    const auto entries = mvcompresstest::PythonZipEntries(dir / "out.zip");
    ASSERT_EQ(static_cast<std::size_t>(collection.GetCount()), entries.size());
    for (Int32 i = 0; i < collection.GetCount(); ++i) {
        const std::string name = collection.GetArchiveName(i);
        const bool folder = collection.IsDirectory(i);
        // Python reports folder names with a trailing slash.
        const auto found = entries.find(folder ? name + "/" : name);
        ASSERT_NE(entries.end(), found) << name;
        bool ascii = true;
        for (unsigned char c : name) {
            ascii = ascii && c < 0x80;
        }
        // Plain ASCII names need no flag; every other one must say it is UTF-8.
        const std::string flag = ascii ? found->second.substr(0, 1) : "1";
        const std::string expected = flag + "|" + (folder ? "1" : "0") + "|" + std::to_string(collection.GetSize(i)) +
                                     "|2021-03-04 05:06:08";
        EXPECT_EQ(expected, found->second) << name;
    }
}

// An update whose handler is wrapped by a recorder of the property calls.
template <class Update>
class ProbedUpdate : public Update {
public:
    // The update's handler is moved into a recorder that logs each property call, and the recorder
    // becomes the handler, so Run passes through it. offersProperties decides whether the recorder
    // offers the properties interface.
    ProbedUpdate(const std::string& destination, Int32 count, MvArchiveUpdateAction* action, bool offersProperties)
        : Update(destination, count, action)
    {
        // The handler is detached first, so assigning the recorder to m_handler does not leave the
        // old member pointing at the wrapped handler.
        recorder = new MvRecordingOutArchive(this->m_handler.Detach(), offersProperties);
        this->m_handler = MvComRef<IOutArchive>(recorder);
    }
    MvRecordingOutArchive* recorder;
};

template <class Update>
class WithoutHandler : public Update {
public:
    WithoutHandler(const std::string& destination, Int32 count, MvArchiveUpdateAction* action)
        : Update(destination, count, action)
    {
        // Clears the handler the base set up, so Run meets the case of no handler.
        this->m_handler.Reset();
    }
};

class MvArchiveUpdatePropertiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One 5000-byte file with a non-ASCII name, the only item every session here writes.
        WriteSource(dir / ("\xe5\x90\x8d" + std::string(".txt")), std::string(5000, 'p'));
        ASSERT_EQ(S_OK, collection.AddFile((dir / ("\xe5\x90\x8d" + std::string(".txt"))).string()));
        callback = new MvArchiveUpdateAction(&collection, &progress);
        // The test's reference, given back in TearDown.
        callback->AddRef();
    }
    void TearDown() override { callback->Release(); }

    std::string Destination(const char* name) const { return (dir / name).string(); }

    mvtest::TempDir dir;
    MvFileItemCollection collection{nullptr};
    RecordingProgress progress;
    MvArchiveUpdateAction* callback = nullptr;
};

// One call: the library's writers start from their defaults at every call.
TEST_F(MvArchiveUpdatePropertiesTest, ZipGetsLevelUtf8NamesUnixTimesAndThreadsInOneCall)
{
    // Each recorded call is one string of name=type:value pairs joined by ';'. Here the level is
    // 5, cu is VARIANT_TRUE (which is -1), tp is 1 and mt is the thread count, all in a single
    // call.
    ProbedUpdate<MvZipUpdate> session(Destination("p.zip"), 1, callback, true);
    ASSERT_EQ(S_OK, session.Run());
    // Taken from ThreadCount, so the expected string holds on any machine.
    const std::string threads = std::to_string(MvArchiveUpdate::ThreadCount());
    const std::vector<std::string> expected = {"x=VT_UI4:5;cu=VT_BOOL:-1;tp=VT_UI4:1;mt=VT_UI4:" + threads};
    EXPECT_EQ(expected, session.recorder->calls);
    EXPECT_TRUE(mvcompresstest::SevenZipTestPasses(dir / "p.zip"));
}

TEST_F(MvArchiveUpdatePropertiesTest, SevenZipGetsTheLevelAndThreads)
{
    ProbedUpdate<MvSevenZipUpdate> session(Destination("p.7z"), 1, callback, true);
    ASSERT_EQ(S_OK, session.Run());
    const std::string threads = std::to_string(MvArchiveUpdate::ThreadCount());
    // 7z gets only the level and the thread count, with no cu or tp.
    EXPECT_EQ(std::vector<std::string>{"x=VT_UI4:5;mt=VT_UI4:" + threads}, session.recorder->calls);
    EXPECT_TRUE(mvcompresstest::SevenZipTestPasses(dir / "p.7z"));
}

TEST_F(MvArchiveUpdatePropertiesTest, OptionsReachTheWriters)
{
    const std::string threads = std::to_string(MvArchiveUpdate::ThreadCount());
    struct Case {
        bool zip;
        MvCompressOptions options;
        std::string expected;
    };
    MvCompressOptions aes;
    aes.level = 9;
    aes.password = "pw";
    MvCompressOptions zipCrypto = aes;
    zipCrypto.zipCipher = MvZipCipher::ZipCrypto;
    MvCompressOptions hidden = aes;
    hidden.level = 0;
    hidden.encryptNames = true;
    MvCompressOptions namesWithoutPassword;
    namesWithoutPassword.encryptNames = true;
    // For ZIP a password adds em with the cipher, AES256 unless ZipCrypto is chosen. For 7z the
    // password adds no property, and encryptNames adds he. encryptNames without a password adds
    // nothing. With no level set, the level is 5.
    const std::vector<Case> cases = {
        {true, aes, "x=VT_UI4:9;cu=VT_BOOL:-1;tp=VT_UI4:1;mt=VT_UI4:" + threads + ";em=VT_BSTR:AES256"},
        {true, zipCrypto, "x=VT_UI4:9;cu=VT_BOOL:-1;tp=VT_UI4:1;mt=VT_UI4:" + threads + ";em=VT_BSTR:ZipCrypto"},
        {false, aes, "x=VT_UI4:9;mt=VT_UI4:" + threads},
        {false, hidden, "x=VT_UI4:0;mt=VT_UI4:" + threads + ";he=VT_BOOL:-1"},
        {false, namesWithoutPassword, "x=VT_UI4:5;mt=VT_UI4:" + threads},
    };
    for (const Case& c : cases) {
        std::vector<std::string> calls;
        if (c.zip) {
            ProbedUpdate<MvZipUpdate> update(Destination("o.zip"), 1, callback, true);
            update.SetOptions(c.options);
            ASSERT_EQ(S_OK, update.Run());
            calls = update.recorder->calls;
        } else {
            ProbedUpdate<MvSevenZipUpdate> update(Destination("o.7z"), 1, callback, true);
            update.SetOptions(c.options);
            ASSERT_EQ(S_OK, update.Run());
            calls = update.recorder->calls;
        }
        EXPECT_EQ(std::vector<std::string>{c.expected}, calls);
    }
}

// Level 1 stops the match search early, as zip -1 does, and keeps small
// files on one thread; large files still get every core.
TEST_F(MvArchiveUpdatePropertiesTest, FastestZipSearchesLessAndThreadsOnlyForLargeFiles)
{
    const std::string threads = std::to_string(MvArchiveUpdate::ThreadCount());
    struct Case {
        UInt64 files;
        UInt64 bytes;
        std::string expected;
    };
    // Level 1 adds mc=1 in both rows. One 5000-byte file keeps mt at 1, while two files totalling
    // 64 MiB get the full thread count.
    const std::vector<Case> cases = {
        {1, 5000, "x=VT_UI4:1;cu=VT_BOOL:-1;tp=VT_UI4:1;mt=VT_UI4:1;mc=VT_UI4:1"},
        {2, UInt64(64) << 20, "x=VT_UI4:1;cu=VT_BOOL:-1;tp=VT_UI4:1;mt=VT_UI4:" + threads + ";mc=VT_UI4:1"},
    };
    MvCompressOptions fastest;
    fastest.level = 1;
    for (const Case& c : cases) {
        ProbedUpdate<MvZipUpdate> update(Destination("f.zip"), 1, callback, true);
        update.SetOptions(fastest);
        // The sizes given here decide the thread choice, though the archive still holds the one
        // real file.
        update.SetFileSizes(c.files, c.bytes);
        ASSERT_EQ(S_OK, update.Run());
        EXPECT_EQ(std::vector<std::string>{c.expected}, update.recorder->calls);
        EXPECT_TRUE(mvcompresstest::SevenZipTestPasses(dir / "f.zip"));
    }
}

TEST(MvZipUpdateTest, ThreadsOnlyWhereFilesAreWorthTheHandOver)
{
    struct Case {
        UInt64 files;
        UInt64 bytes;
        int level;
        UInt32 cores;
        UInt32 expected;
    };
    constexpr UInt64 kKiB = 1024;
    // Levels 5 and 9 get every core in these rows, while levels 0 and 1 need large enough files.
    // At level 1 with 100 files, the total must reach 100 × 64 KiB = 6553600 bytes for 4 threads,
    // and one byte less gives 1. 20000 files of 1 KiB give 1 at levels 0 and 1, and no files give
    // 1 at level 1. Zero cores give 1 even at level 5.
    const std::vector<Case> cases = {
        {20000, 20000 * kKiB, 1, 8, 1},
        {20000, 20000 * kKiB, 0, 8, 1},
        {20000, 20000 * kKiB, 5, 8, 8},
        {8, 256 * 1024 * kKiB, 1, 8, 8},
        {100, 100 * 64 * kKiB, 1, 4, 4},
        {100, 100 * 64 * kKiB - 1, 1, 4, 1},
        {0, 0, 1, 4, 1},
        {0, 0, 9, 4, 4},
        {8, 256 * 1024 * kKiB, 5, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, MvZipUpdate::ThreadsFor(c.files, c.bytes, c.level, c.cores))
            << c.files << " files, " << c.bytes << " bytes, level " << c.level << ", " << c.cores << " cores";
    }
}

TEST_F(MvArchiveUpdatePropertiesTest, HandlerWithoutPropertiesStillCompresses)
{
    ProbedUpdate<MvZipUpdate> session(Destination("n.zip"), 1, callback, false);
    ASSERT_EQ(S_OK, session.Run());
    EXPECT_TRUE(session.recorder->calls.empty());
    // The recorder was asked once for the properties interface. Without it, the run still writes
    // an archive that passes 7z t.
    EXPECT_EQ(1, session.recorder->propertyQueries);
    EXPECT_TRUE(mvcompresstest::SevenZipTestPasses(dir / "n.zip"));
}

TEST_F(MvArchiveUpdatePropertiesTest, MissingHandlerFailsWithoutWritingOrCallingBack)
{
    WithoutHandler<MvSevenZipUpdate> session(Destination("none.7z"), 1, callback);
    // Run fails with E_FAIL before any progress report, and only the source file remains in the
    // folder.
    EXPECT_EQ(E_FAIL, session.Run());
    EXPECT_TRUE(progress.percents.empty());
    EXPECT_EQ((std::vector<std::string>{"\xe5\x90\x8d.txt"}), FolderNames(dir.Path()));
}

TEST_F(MvArchiveUpdatePropertiesTest, SessionHoldsOneReferenceOnTheCallback)
{
    const std::int64_t before = callback->ReferenceCountForTesting();
    {
        MvZipUpdate session(Destination("r.zip"), 1, callback);
        // Constructing the session adds one reference on the callback without Run being called,
        // and leaving the scope gives it back.
        EXPECT_EQ(before + 1, callback->ReferenceCountForTesting());
        EXPECT_EQ(1, session.ItemCount());
    }
    EXPECT_EQ(before, callback->ReferenceCountForTesting());
}

}  // namespace
