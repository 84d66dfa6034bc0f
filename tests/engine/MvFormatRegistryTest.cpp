// The format registry read from the real library, and detection by content on
// archives made during the run by independent tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MvTestSupport.h"
#include "engine/MvArchiveEngine.h"
#include "engine/MvArchiveFormat.h"
#include "engine/MvArchiveLibrary.h"

namespace {

namespace fs = mvtest::fs;

// The value IndexNamed returns for a name that is not in the list.
constexpr std::size_t kMissing = static_cast<std::size_t>(-1);

// Every test in this file reads the registry of the one engine in the process.
const MvArchiveLibrary& Library()
{
    return MvArchiveEngine::Instance().Library();
}

// Formats by name: their places in the list differ between builds of the
// library, and so does the length of the list.
std::size_t IndexNamed(const wchar_t* name)
{
    // A linear search by exact name; the first equal name wins.
    const auto& formats = Library().Formats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (formats[i]->Name() == name) {
            return i;
        }
    }
    return kMissing;
}

// These run during static initialization, before any test, and so call MvArchiveEngine::Instance
// at that point. A name that is missing leaves kMissing, which the first test reports.
const std::size_t kSevenZip = IndexNamed(L"7z");
const std::size_t kZip = IndexNamed(L"zip");
const std::size_t kTar = IndexNamed(L"tar");
const std::size_t kGzip = IndexNamed(L"gzip");
const std::size_t kBzip2 = IndexNamed(L"bzip2");
const std::size_t kXz = IndexNamed(L"xz");
const std::size_t kLzma = IndexNamed(L"lzma");
const std::size_t kZ = IndexNamed(L"Z");
// The fallback is found by the library's own constant for its name.
const std::size_t kFallback = IndexNamed(MvArchiveLibrary::kFallbackFormatName);

// at() throws on kMissing instead of reading outside the list.
const MvArchiveFormat& FormatAt(std::size_t index)
{
    return *Library().Formats().at(index);
}

// ASSERT inside a void helper returns only from the helper. The tool's output goes into the
// failure message.
void PythonOrFail(const std::string& program, const std::vector<std::string>& args)
{
    const mvtest::CommandResult result = mvtest::RunPython(program, args);
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

// Archives made once per test process by the independent tools.
class ArchiveDetectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A raw pointer, because the folder has to outlive single tests and is deleted in
        // TearDownTestSuite.
        s_dir = new mvtest::TempDir();
        const fs::path src = Dir() / "src";
        mvtest::WriteFile(src / "a.txt", std::string(3000, 'a') + "\n");
        mvtest::WriteFile(src / "sub" / "b.bin", "bee\n");
        mvtest::WriteFile(Dir() / "data", std::string(4000, 'd'));
        const std::string out = Dir().string();

        // The 7z command runs inside src, so the archive stores the relative names a.txt and sub.
        mvtest::RunSevenZip({"a", "-bd", "-t7z", "-m0=lzma2", "-ms=on", out + "/made-by-7z.7z", "a.txt", "sub"}, src);
        mvtest::RunSevenZip({"a", "-bd", "-tzip", out + "/made-by-7z.zip", "a.txt", "sub"}, src);
        // One interpreter start for every Python-made archive: it is the slow part.
        PythonOrFail("import sys, tarfile, zipfile\n"
                     "out, source = sys.argv[1], sys.argv[2]\n"
                     "with zipfile.ZipFile(out + '/deflated.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                     "    z.writestr('a.txt', 'a' * 3000)\n"
                     "with zipfile.ZipFile(out + '/stored.zip', 'w', zipfile.ZIP_STORED) as z:\n"
                     "    z.writestr('dir/', '')\n"
                     "    z.writestr('dir/b.txt', 'bee')\n"
                     "zipfile.ZipFile(out + '/empty.zip', 'w').close()\n"
                     "with tarfile.open(out + '/python.tgz', 'w:gz') as t:\n"
                     "    t.add(source, arcname='a.txt')\n",
                     {out, (src / "a.txt").string()});
        // Three tar header formats are made, and all three must later be found as tar.
        for (const char* format : {"gnu", "ustar", "posix"}) {
            mvtest::MustRun({"tar", "--format=" + std::string(format), "-cf", out + "/made-" + format + ".tar",
                       "a.txt", "sub"},
                      src.string());
        }
        mvtest::MustRun({"tar", "-czf", out + "/made.tar.gz", "a.txt"}, src.string());
        // One shell runs the three compressors on the 4000-byte data file, and && stops at the
        // first one that fails.
        mvtest::MustRun({"sh", "-c", "gzip -c data > data.gz && bzip2 -c data > data.bz2 && xz -c data > data.xz"},
                  out);
        mvtest::WriteFile(Dir() / "text.txt", "hello, this is plain text and no archive at all\n");
        mvtest::WriteFile(Dir() / "empty", "");
    }

    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // Valid only between SetUpTestSuite and TearDownTestSuite.
    static const fs::path& Dir() { return s_dir->Path(); }

    static const MvArchiveFormat* Find(const fs::path& path)
    {
        return MvArchiveEngine::Instance().Library().FindFormatForFile(path.string());
    }

    static std::size_t FoundIndex(const fs::path& path)
    {
        const MvArchiveFormat* format = Find(path);
        // Not found is the same value as kMissing, so it can be compared with the index constants.
        return format == nullptr ? static_cast<std::size_t>(-1) : format->Index();
    }

    static mvtest::TempDir* s_dir;
};

mvtest::TempDir* ArchiveDetectionTest::s_dir = nullptr;

TEST(FormatRegistryTest, LibraryListsTheFormatsThisProgramUsesInItsOwnOrder)
{
    ASSERT_TRUE(Library().IsLoaded());
    // Each required format must exist; kLzma and kZ are not required here.
    for (std::size_t index : {kSevenZip, kZip, kTar, kGzip, kBzip2, kXz, kFallback}) {
        EXPECT_NE(index, kMissing);
    }
    std::set<std::wstring> names;
    for (std::size_t i = 0; i < Library().Formats().size(); ++i) {
        EXPECT_EQ(FormatAt(i).Index(), i);
        // set::insert returns false as its second value for a duplicate, so each name must appear
        // only once.
        EXPECT_TRUE(names.insert(FormatAt(i).Name()).second) << "twice: " << i;
    }
}

// The library tells its own version, the one the 7z command of the same
// package prints.
TEST(FormatRegistryTest, LibraryVersionIsTheCommandsVersion)
{
    // Running 7z with no arguments prints its banner.
    const mvtest::CommandResult sevenZip = mvtest::Run({"7z"});
    std::smatch found;
    // Group 1 captures the version number after "7-Zip", skipping an optional bracketed number
    // first.
    ASSERT_TRUE(std::regex_search(sevenZip.output, found, std::regex("7-Zip(?: \\[[0-9]+\\])? ([0-9]+\\.[0-9]+)")))
        << sevenZip.output;
    EXPECT_EQ(MvArchiveEngine::Instance().Library().VersionText(), found[1].str());
}

TEST(FormatRegistryTest, SignaturesOfSingleAndMultiSignatureFormats)
{
    EXPECT_EQ(FormatAt(kSevenZip).Signatures(),
              std::vector<std::string>{std::string("7z\xBC\xAF\x27\x1C", 6)});
    EXPECT_EQ(FormatAt(kTar).Signatures(), std::vector<std::string>{"ustar"});
    EXPECT_EQ(FormatAt(kGzip).Signatures(), std::vector<std::string>{std::string("\x1F\x8B\x08", 3)});
    // ZIP has no single signature, only multi-signature records: local header,
    // end of an empty archive, and more.
    const std::vector<std::string> zip = FormatAt(kZip).Signatures();
    // ZIP is recognized only through its records, so at least two are expected.
    ASSERT_GE(zip.size(), 2u);
    EXPECT_EQ(zip[0], std::string("PK\x03\x04", 4));
    EXPECT_EQ(zip[1], std::string("PK\x05\x06", 4));
    for (const std::string& signature : zip) {
        EXPECT_EQ(signature.substr(0, 2), "PK");
    }
}

TEST_F(ArchiveDetectionTest, ArchivesMadeByIndependentToolsAreFoundByContent)
{
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"made-by-7z.7z", kSevenZip},
        {"made-by-7z.zip", kZip},
        {"deflated.zip", kZip},
        {"stored.zip", kZip},
        {"empty.zip", kZip},
        {"made-gnu.tar", kTar},
        {"made-ustar.tar", kTar},
        {"made-posix.tar", kTar},
        {"made.tar.gz", kGzip},
        {"python.tgz", kGzip},
        {"data.gz", kGzip},
        {"data.bz2", kBzip2},
        {"data.xz", kXz},
    };
    for (const auto& [name, expected] : cases) {
        // Each archive is found by content alone, through the whole registry.
        EXPECT_EQ(FoundIndex(Dir() / name), expected) << name;
    }
}

TEST_F(ArchiveDetectionTest, NameAndExtensionPlayNoPart)
{
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"made-by-7z.7z", kSevenZip}, {"deflated.zip", kZip}, {"made-gnu.tar", kTar}, {"data.xz", kXz}};
    for (const auto& [name, expected] : cases) {
        // A non-ASCII prefix and a .rar extension: only the content can point to the right format.
        const fs::path renamed = Dir() / "renamed" / ("数据-" + name + ".rar");
        fs::create_directories(renamed.parent_path());
        // overwrite_existing lets the copy succeed if the file is already there.
        fs::copy_file(Dir() / name, renamed, fs::copy_options::overwrite_existing);
        EXPECT_EQ(FoundIndex(renamed), expected) << name;
    }
}

TEST_F(ArchiveDetectionTest, ContentMatchingNothingGetsTheFallbackFormat)
{
    // A regular file, so that a path below it cannot be opened.
    mvtest::WriteFile(Dir() / "not-a-folder", "x");
    const std::vector<fs::path> paths = {
        Dir() / "text.txt",
        Dir() / "empty",       // no signature of one byte or more matches
        Dir() / "missing.zip", // cannot be opened: nothing is read
        Dir() / "src",         // a folder: reading fails
        Dir() / "not-a-folder" / "x.zip",
        Dir() / "data",
    };
    for (const fs::path& path : paths) {
        // Text, an empty file, a missing path, a folder, a path below a file and 4000 plain bytes
        // all end up at the fallback.
        EXPECT_EQ(FoundIndex(path), kFallback) << path;
    }
}

TEST_F(ArchiveDetectionTest, TarIsFoundOnlyBecauseTheContentTestGrows)
{
    const fs::path tar = Dir() / "made-gnu.tar";
    const std::string content = mvtest::ReadFile(tar);
    ASSERT_GE(content.size(), 1024u);
    // Tar's signature sits at offset 257, not at the start of the file.
    ASSERT_EQ(content.substr(257, 5), "ustar");

    MvIsArcFunc isArc = nullptr;
    // Asked for tar's index, the library's getter hands back tar's content test itself.
    ASSERT_EQ(Library().IsArcFunction()(static_cast<UInt32>(kTar), &isArc), S_OK);
    ASSERT_NE(isArc, nullptr);
    const auto* bytes = reinterpret_cast<const Byte*>(content.data());
    // Sizes 20 and 532 are the first two buffers MatchFile gives a content test, per the fake
    // tests. The first is too small to decide, and the grown one decides.
    EXPECT_EQ(isArc(bytes, 20), 2u) << "the first 20 bytes are not enough";
    EXPECT_EQ(isArc(bytes, 532), 1u) << "the second, grown buffer decides";

    // The signature alone is not enough: cut inside the first header block the
    // content test keeps asking for more than the file has.
    const std::vector<std::pair<std::size_t, std::string>> cuts = {{300, "ends inside the header"},
                                                                   {511, "one byte short of a header"}};
    for (const auto& [length, why] : cuts) {
        const fs::path cut = Dir() / ("cut-" + std::to_string(length) + ".tar");
        mvtest::WriteFile(cut, content.substr(0, length));
        // With 300 or 511 bytes the test never receives a whole header block, so MatchFile ends
        // with no.
        EXPECT_FALSE(FormatAt(kTar).MatchFile(cut.wstring().c_str())) << why;
        // The whole registry does not pick tar for the cut files either.
        EXPECT_NE(FoundIndex(cut), kTar) << why;
    }
    // Signature at 257 but a header whose checksum is wrong: the content test says no.
    std::string forged(1024, ' ');
    forged.replace(257, 5, "ustar");
    const fs::path forgedPath = Dir() / "forged.tar";
    mvtest::WriteFile(forgedPath, forged);
    EXPECT_FALSE(FormatAt(kTar).MatchFile(forgedPath.wstring().c_str()));
    // The untouched archive still matches, so the failures above come from the cuts and the
    // forgery.
    EXPECT_TRUE(FormatAt(kTar).MatchFile(tar.wstring().c_str()));
}

TEST_F(ArchiveDetectionTest, MultiSignatureRecordsBeyondTheFirstMatch)
{
    // An empty ZIP holds only its end record, "PK\5\6": the second record.
    const std::string empty = mvtest::ReadFile(Dir() / "empty.zip");
    ASSERT_EQ(empty.substr(0, 4), std::string("PK\x05\x06", 4));
    // Only the second record matches here, which shows that records after the first are tried too.
    EXPECT_TRUE(FormatAt(kZip).MatchFile((Dir() / "empty.zip").wstring().c_str()));
    EXPECT_FALSE(FormatAt(kSevenZip).MatchFile((Dir() / "empty.zip").wstring().c_str()));
}

TEST(FormatRegistryTest, DefaultItemNamesOfStreamFormats)
{
    struct Case {
        std::size_t format;
        std::wstring name;
        std::wstring expected;
    };
    // Matching ignores case. "gz" and "gzip" are dropped with nothing added; "tgz" becomes ".tar".
    // ".gz" leaves an empty name, and a name without a known extension gets "~".
    const Case cases[] = {
        {kGzip, L"data.gz", L"data"},  {kGzip, L"data.GZ", L"data"},       {kGzip, L"x.tgz", L"x.tar"},
        {kGzip, L"x.TgZ", L"x.tar"},   {kGzip, L"data.zip", L"data.zip~"}, {kGzip, L"data", L"data~"},
        {kGzip, L"data.", L"data.~"},  {kGzip, L"a.b.gz", L"a.b"},         {kGzip, L"数据.gz", L"数据"},
        {kGzip, L".gz", L""},          {kGzip, L"data.gzip", L"data"},     {kGzip, L"data.g", L"data.g~"},
        {kBzip2, L"x.tbz2", L"x.tar"}, {kBzip2, L"x.bz2", L"x"},           {kXz, L"x.txz", L"x.tar"},
        {kXz, L"x.xz", L"x"},          {kLzma, L"x.lzma", L"x"},           {kLzma, L"x.tlz", L"x.tar"},
        {kLzma, L"x.TLZ", L"x.tar"},    {kZ, L"x.taz", L"x.tar"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatAt(c.format).GetDefaultItemName(c.name), c.expected)
            << std::string(c.name.begin(), c.name.end());
    }
}

// Compressed formats whose one item is a file of its own, and no others.
TEST(FormatRegistryTest, StreamWrappersAreTheCompressedFormats)
{
    // For a name that is absent, IndexNamed gives kMissing, and FormatAt then throws, failing the
    // test.
    for (const wchar_t* name : {L"gzip", L"bzip2", L"xz", L"zstd", L"lzma", L"Z"}) {
        EXPECT_TRUE(FormatAt(IndexNamed(name)).IsStreamWrapper()) << std::string(name, name + wcslen(name));
    }
    for (const wchar_t* name : {L"tar", L"Cpio", L"zip", L"7z", L"Rpm", L"Iso"}) {
        EXPECT_FALSE(FormatAt(IndexNamed(name)).IsStreamWrapper()) << std::string(name, name + wcslen(name));
    }
}

TEST(FormatRegistryTest, FoundFormatsCreateReadersAndTheEngineCreatesWriters)
{
    for (std::size_t index : {kSevenZip, kZip, kTar, kGzip}) {
        IInArchive* reader = nullptr;
        // The reader comes with a reference that the test has to Release.
        ASSERT_EQ(FormatAt(index).CreateInArchive(&reader), S_OK) << index;
        ASSERT_NE(reader, nullptr);
        reader->Release();
    }
    const MvArchiveEngine& engine = MvArchiveEngine::Instance();
    // Writers come from the engine, not from the format list.
    for (IOutArchive* writer : {engine.CreateSevenZipOutArchive(), engine.CreateZipOutArchive()}) {
        ASSERT_NE(writer, nullptr);
        // Only the return code is checked; the starting value 99 is not compared afterwards.
        UInt32 timeType = 99;
        EXPECT_EQ(writer->GetFileTimeType(&timeType), S_OK);
        writer->Release();
    }
}

TEST(ArchiveEngineTest, InstanceIsOneEngineForEveryThread)
{
    std::vector<const MvArchiveEngine*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Each thread writes only its own slot, and all threads are joined before any slot is
        // read.
        threads.emplace_back([&seen, i] { seen[i] = &MvArchiveEngine::Instance(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const MvArchiveEngine* engine : seen) {
        // Every thread got the same engine as the main thread.
        EXPECT_EQ(engine, &MvArchiveEngine::Instance());
    }
}

} // namespace
