// RAR archives (libarchive's public test archives, kept under data/rar, and
// RAR 5 archives written during the run) read without the non-free RAR codec
// module: extracted through libarchive behind the same archive and extraction
// interfaces, compared with `bsdtar -xf`, and for volume sets with the
// checksums that `7z l` lists.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <boost/crc.hpp>

#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "MvRar5Writer.h"
#include "MvRecordingDelegate.h"
#include "archive/MvArchiveOpenAction.h"
#include "archive/MvExtractSession.h"
#include "archive/MvLibarchiveInArchive.h"
#include "engine/MvArchiveEngine.h"
#include "engine/MvComRef.h"
#include "engine/MvUtf8.h"

namespace {

namespace fs = boost::filesystem;
using Tree = std::map<std::string, std::string>;
namespace NResult = NArchive::NExtract::NOperationResult;

fs::path Fixture(const std::string& name)
{
    return fs::path(MORVEL_RAR_FIXTURES) / name;
}

struct Extraction {
    HRESULT opened = E_FAIL;
    HRESULT extracted = E_FAIL;
    std::string missingVolume;
    std::vector<Int32> results;
    std::string transcript;  // the delegate's calls, for failure messages
};

Extraction Extract(const fs::path& archive, const fs::path& destination)
{
    MvRecordingDelegate delegate;
    MvComRef<MvArchiveOpenAction> action(new MvArchiveOpenAction(archive.string(), &delegate));
    Extraction outcome;
    outcome.opened = action->Run();
    std::unique_ptr<MvArchive> opened(action->GetArchive());
    if (outcome.opened == S_OK) {
        outcome.extracted = mvarchivetest::ExtractArchive(*opened, destination, &delegate);
    }
    outcome.missingVolume = action->Volumes().Missing();
    outcome.results = delegate.OperationResults();
    outcome.transcript = delegate.Transcript();
    return outcome;
}

bool AllOk(const std::vector<Int32>& results)
{
    return std::all_of(results.begin(), results.end(), [](Int32 r) { return r == NResult::kOK; });
}

class MvArchiveRarTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        if (MvArchiveEngine::Instance().HasCodecModule()) {
            GTEST_SKIP() << "a RAR codec module is installed; the library decodes RAR itself";
        }
    }
};

TEST_P(MvArchiveRarTest, ExtractsAsBsdtarDoes)
{
    mvtest::TempDir work;
    const mvtest::CommandResult reference =
        mvtest::Run({"bsdtar", "-xf", Fixture(GetParam()).string(), "-C", work.Path().string()});
    ASSERT_EQ(reference.exitCode, 0) << reference.output;
    const Tree expected = mvtest::Snapshot(work.Path());

    const Extraction ours = Extract(Fixture(GetParam()), work / "ours");
    ASSERT_EQ(ours.opened, S_OK) << ours.transcript;
    EXPECT_EQ(ours.extracted, S_OK) << ours.transcript;
    EXPECT_TRUE(AllOk(ours.results)) << ours.transcript;
    EXPECT_EQ(mvtest::Snapshot(work / "ours"), mvarchivetest::Outside(expected, "ours"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MvArchiveRarTest,
                         ::testing::Values("test_read_format_rar_compress_normal.rar",
                                           "test_read_format_rar5_compressed.rar",
                                           "test_read_format_rar5_multiple_files.rar",
                                           // folder entries, empty folders among them
                                           "test_read_format_rar5_win32.rar",
                                           "test_read_format_rar5_fileattr.rar"));

ino_t InodeOf(const fs::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Folders (one empty, one only named by its files) and hard links, whose
// header gives their target's size as RAR writes it, or none: the folders are
// made, and each link is a link to the file this run extracted, as bsdtar
// makes them.
TEST_F(MvArchiveRarTest, FoldersAndHardLinksComeOutAsBsdtarMakesThem)
{
    mvtest::TempDir work;
    const std::string text = "stored in the archive once\n";
    MvRar5Writer writer;
    writer.AddFolder("top");
    writer.AddFolder("top/empty");
    writer.AddFile("top/file.txt", text);
    writer.AddFile("unlisted/other.bin", std::string("\0\x01\xff", 3) + std::string(3000, 'o'));
    writer.AddHardLink("top/listed-size.txt", "top/file.txt", text.size());
    writer.AddHardLink("top/no-size.txt", "top/file.txt", 0);
    writer.AddHardLink("elsewhere.txt", "top/file.txt", text.size());
    const fs::path archive = work / "links.rar";
    writer.Write(archive);

    fs::create_directories(work / "bsdtar");
    mvtest::MustRun({"bsdtar", "-xf", archive.string(), "-C", (work / "bsdtar").string()});
    const Tree expected = mvtest::Snapshot(work / "bsdtar");
    ASSERT_EQ(expected.at("top/empty"), "/");
    ASSERT_EQ(expected.at("elsewhere.txt"), text);

    const Extraction ours = Extract(archive, work / "ours");
    ASSERT_EQ(ours.opened, S_OK) << ours.transcript;
    EXPECT_EQ(ours.extracted, S_OK) << ours.transcript;
    EXPECT_TRUE(AllOk(ours.results)) << ours.transcript;
    EXPECT_EQ(mvtest::Snapshot(work / "ours"), expected);
    for (const char* link : {"top/listed-size.txt", "top/no-size.txt", "elsewhere.txt"}) {
        EXPECT_EQ(InodeOf(work / "ours" / link), InodeOf(work / "ours/top/file.txt")) << link;
        EXPECT_EQ(InodeOf(work / "bsdtar" / link), InodeOf(work / "bsdtar/top/file.txt")) << link;
    }
}

void FlipByte(const fs::path& path, std::size_t offset)
{
    std::string bytes = mvtest::ReadFile(path);
    ASSERT_LT(offset, bytes.size());
    bytes[offset] = static_cast<char>(bytes[offset] ^ 0x55);
    mvtest::WriteFile(path, bytes);
}

// Folders and links carry no data, but the files beside them still do: a
// byte changed in a file's data fails the run and leaves nothing behind.
TEST_F(MvArchiveRarTest, DamagedDataBesideFoldersStillFails)
{
    mvtest::TempDir work;
    MvRar5Writer writer;
    writer.AddFolder("top");
    writer.AddFile("top/file.txt", std::string(500, 'f'));
    writer.AddHardLink("top/link.txt", "top/file.txt", 500);
    writer.AddFolder("top/empty");
    writer.Write(work / "made.rar");
    fs::copy_file(Fixture("test_read_format_rar5_win32.rar"), work / "win32.rar");
    struct Case {
        const char* name;
        std::size_t offset;
    };
    const Case cases[] = {
        {"made.rar", writer.DataOffset("top/file.txt") + 100},
        // inside the compressed data of its files, past the folder's header
        {"win32.rar", static_cast<std::size_t>(fs::file_size(work / "win32.rar") / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path whole = work / (std::string("bsdtar-") + c.name);
        fs::create_directories(whole);
        mvtest::MustRun({"bsdtar", "-xf", (work / c.name).string(), "-C", whole.string()});
        FlipByte(work / c.name, c.offset);
        const fs::path out = work / (std::string("out-") + c.name);
        MvExtractSession session((work / c.name).string(), nullptr);
        session.SetDestination(out.string());
        EXPECT_EQ(session.Run(), MvExtractSession::Verdict::DamagedItems);
        EXPECT_FALSE(fs::exists(out));
    }
}

// Names stored in UTF-16 come out as bsdtar writes them, links as links. One name of this
// archive is stored as bytes only (no Unicode form); how such bytes are decoded
// is the item table's business, so here it only has to come out whole.
TEST_F(MvArchiveRarTest, UnicodeNamesComeOutAsBsdtarWritesThem)
{
    mvtest::TempDir work;
    const fs::path archive = Fixture("test_read_format_rar_unicode.rar");
    fs::create_directories(work / "bsdtar");
    ASSERT_EQ(mvtest::Run({"bsdtar", "-xf", archive.string(), "-C", (work / "bsdtar").string()}).exitCode, 0);
    const Tree expected = mvtest::Snapshot(work / "bsdtar");
    const Extraction ours = Extract(archive, work / "ours");
    ASSERT_EQ(ours.opened, S_OK) << ours.transcript;
    EXPECT_EQ(ours.extracted, S_OK) << ours.transcript;
    EXPECT_TRUE(AllOk(ours.results)) << ours.transcript;
    const Tree extracted = mvtest::Snapshot(work / "ours");
    ASSERT_EQ(extracted.size(), expected.size());
    std::size_t byteNames = 0;
    for (const auto& [path, content] : expected) {
        const auto found = extracted.find(path);
        if (found == extracted.end()) {
            ++byteNames;
            EXPECT_EQ(path, "abcdefghijklmnopqrs\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.txt");
            continue;
        }
        EXPECT_EQ(found->second, content) << path;
    }
    EXPECT_LE(byteNames, 1u);
}

class MvArchiveRarSetTest : public MvArchiveRarTest {
protected:
    // Copies the RAR 5 set of eight volumes into the work folder, leaving out one.
    fs::path CopySet(int leftOut = 0)
    {
        for (int part = 1; part <= 8; ++part) {
            if (part != leftOut) {
                fs::copy_file(Fixture(Part(part)), m_work / Part(part));
            }
        }
        return m_work / Part(1);
    }

    static std::string Part(int number)
    {
        return "test_read_format_rar5_multiarchive.part0" + std::to_string(number) + ".rar";
    }

    mvtest::TempDir m_work;
};

std::string Crc32Of(const std::string& data)
{
    boost::crc_32_type crc;
    crc.process_bytes(data.data(), data.size());
    char text[9];
    std::snprintf(text, sizeof text, "%08X", crc.checksum());
    return text;
}

// Path -> "size CRC" of every file that `7z l -slt` lists in the set.
std::map<std::string, std::string> ListedFiles(const fs::path& firstVolume)
{
    const mvtest::CommandResult listed = mvtest::Run({"7z", "l", "-slt", firstVolume.string()});
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    std::map<std::string, std::string> files;
    std::istringstream lines(listed.output.substr(listed.output.find("----------")));
    std::string line, path, size;
    while (std::getline(lines, line)) {
        if (line.rfind("Path = ", 0) == 0) {
            path = line.substr(7);
        } else if (line.rfind("Size = ", 0) == 0) {
            size = line.substr(7);
        } else if (line.rfind("CRC = ", 0) == 0 && !path.empty()) {
            files[path] = size + " " + line.substr(6);
        }
    }
    return files;
}

TEST_F(MvArchiveRarSetTest, AnyVolumeExtractsTheWholeSet)
{
    const fs::path first = CopySet();
    const std::map<std::string, std::string> listed = ListedFiles(first);
    ASSERT_EQ(listed.size(), 2u);
    for (int handed : {1, 4, 8}) {
        SCOPED_TRACE("handed volume " + std::to_string(handed));
        const fs::path out = m_work / ("out" + std::to_string(handed));
        const Extraction ours = Extract(m_work / Part(handed), out);
        ASSERT_EQ(ours.opened, S_OK);
        EXPECT_EQ(ours.extracted, S_OK);
        EXPECT_TRUE(AllOk(ours.results));
        std::map<std::string, std::string> extracted;
        for (const auto& [path, content] : mvtest::Snapshot(out)) {
            if (content != "/") {
                extracted[path] = std::to_string(content.size()) + " " + Crc32Of(content);
            }
        }
        EXPECT_EQ(extracted, listed);
    }
}

TEST_F(MvArchiveRarSetTest, AMissingVolumeFailsAndIsNamed)
{
    CopySet(5);
    for (int handed : {1, 3}) {
        SCOPED_TRACE("handed volume " + std::to_string(handed));
        const Extraction ours = Extract(m_work / Part(handed), m_work / "out");
        EXPECT_TRUE(ours.opened != S_OK || ours.extracted != S_OK || !AllOk(ours.results));
        EXPECT_EQ(ours.missingVolume, Part(5));
    }
}

TEST_F(MvArchiveRarSetTest, CancelStopsTheExtraction)
{
    const fs::path first = CopySet();
    MvRecordingDelegate delegate;
    const mvarchivetest::OpenOutcome opened = mvarchivetest::OpenArchive(first, &delegate);
    ASSERT_EQ(opened.result, S_OK);
    delegate.CancelAtCompleted(1);
    EXPECT_EQ(mvarchivetest::ExtractArchive(*opened.archive, m_work / "out", &delegate), E_ABORT);
    EXPECT_EQ(delegate.CountCalls("SetOperationResult(0)"), 0u) << delegate.Transcript();
}

TEST_F(MvArchiveRarSetTest, AMissingFirstVolumeIsNamed)
{
    CopySet(1);
    const Extraction ours = Extract(m_work / Part(2), m_work / "out");
    EXPECT_TRUE(ours.opened != S_OK || ours.extracted != S_OK || !AllOk(ours.results));
    EXPECT_EQ(ours.missingVolume, Part(1));
}

// A volume cut short in the middle of the set, whichever volume is handed:
// the short one is named, and nothing is left.
TEST_F(MvArchiveRarSetTest, AVolumeCutShortIsNamed)
{
    CopySet();
    fs::resize_file(m_work / Part(3), fs::file_size(m_work / Part(3)) - 1000);
    for (int handed : {1, 5}) {
        SCOPED_TRACE("handed part " + std::to_string(handed));
        MvExtractSession session((m_work / Part(handed)).string(), nullptr);
        session.SetDestination((m_work / "out").string());
        EXPECT_EQ(session.Run(), MvExtractSession::Verdict::VolumeCutShort);
        EXPECT_EQ(session.CutVolume(), Part(3));
        EXPECT_FALSE(fs::exists(m_work / "out"));
    }
}

// The set lacks its last volume, which the seventh volume says must follow;
// the whole set, by contrast, names nothing.
TEST_F(MvArchiveRarSetTest, AMissingLastVolumeIsNamedAndAWholeSetNamesNone)
{
    CopySet(8);
    MvExtractSession cut((m_work / Part(1)).string(), nullptr);
    cut.SetDestination((m_work / "cut").string());
    EXPECT_EQ(cut.Run(), MvExtractSession::Verdict::VolumeMissing);
    EXPECT_EQ(cut.MissingVolume(), Part(8));
    EXPECT_FALSE(fs::exists(m_work / "cut"));

    fs::copy_file(Fixture(Part(8)), m_work / Part(8));
    MvExtractSession whole((m_work / Part(1)).string(), nullptr);
    whole.SetDestination((m_work / "whole").string());
    EXPECT_EQ(whole.Run(), MvExtractSession::Verdict::Succeeded);
    EXPECT_EQ(whole.MissingVolume(), "");
}

class MvArchiveRarEncryptedTest : public MvArchiveRarTest {};

TEST_P(MvArchiveRarEncryptedTest, NeedsTheCodecModuleAndWritesNothing)
{
    mvtest::TempDir work;
    const Extraction ours = Extract(Fixture(GetParam()), work / "ours");
    ASSERT_EQ(ours.opened, S_OK);
    EXPECT_EQ(ours.extracted, MvLibarchiveInArchive::kNeedsRarCodecModule);
    EXPECT_TRUE(ours.results.empty());
    EXPECT_FALSE(fs::exists(work / "ours"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MvArchiveRarEncryptedTest,
                         ::testing::Values("test_read_format_rar_encryption_data.rar",
                                           "test_read_format_rar5_encrypted.rar"));

}  // namespace
