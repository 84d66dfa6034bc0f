// Which code decodes an opened archive: RAR goes to libarchive unless a codec
// module offers the RAR decoders (a module built for the test stands in for
// the non-free one, which is never used); any other archive goes there when
// the library answers "unsupported method" for its items and libarchive reads
// the format. The real case: XAR archives that bsdtar compresses with xz or
// LZMA, which the library lists but cannot decode; they come out as bsdtar
// extracts them, plus the table of contents that the library lists as an item.
#include <gtest/gtest.h>

#include "MvArchiveTestSupport.h"
#include "archive/MvArchiveOpenAction.h"
#include "archive/MvDecoderRoute.h"
#include "archive/MvExtractSession.h"
#include "archive/MvForwardingInArchive.h"
#include "engine/MvArchiveEngine.h"
#include "engine/MvArchiveFormat.h"
#include "engine/MvComRef.h"
#include "engine/MvExternalCodec.h"
#include "engine/MvFileInStream.h"
#include "engine/MvIUnknownImpl.h"
#include "engine/MvUtf8.h"

namespace {

namespace fs = boost::filesystem;
using Decoder = MvDecoderRoute::Decoder;
using Verdict = MvExtractSession::Verdict;

fs::path RarFixture(const std::string& name)
{
    return fs::path(MORVEL_RAR_FIXTURES) / name;
}

const std::map<std::string, std::string> kTree{
    {"a.txt", std::string(1200, 'a')},
    {"sub/b.bin", std::string("\x01\x02\x00\xff", 4) + std::string(5000, 'b')},
    {"sub/c.txt", "c\n"}};

// The library's reader of path, opened as the opener does, with the format
// that its name gives.
struct Opened {
    const MvArchiveFormat* format = nullptr;
    MvComRef<IInArchive> reader;
};

Opened OpenWithTheLibrary(const fs::path& path)
{
    Opened opened;
    opened.format = MvArchiveEngine::Instance().Library().FindFormatForFile(path.string());
    EXPECT_NE(opened.format, nullptr) << path;
    if (opened.format == nullptr) {
        return opened;
    }
    const MvComRef<MvArchiveOpenAction> callback(new MvArchiveOpenAction(path.string(), nullptr));
    const MvComRef<MvFileInStream> stream(new MvFileInStream(path.string().c_str()));
    IInArchive* reader = nullptr;
    EXPECT_EQ(MvArchiveEngine::Instance().OpenWithFormat(stream.Get(), opened.format, callback.Get(), &reader), S_OK)
        << path;
    opened.reader = MvComRef<IInArchive>::Adopt(reader);
    return opened;
}

// The library's reader, counting the extractions asked of it (the probe is one).
class CountingInArchive : public MvForwardingInArchive, public MvIUnknownImpl<CountingInArchive> {
public:
    explicit CountingInArchive(IInArchive* listing) : MvForwardingInArchive(listing) {}
    MV_IUNKNOWN_FORWARDERS(CountingInArchive)

    HRESULT Extract(const UInt32* indices, UInt32 numItems, Int32 testMode,
                    IArchiveExtractCallback* extractCallback) override
    {
        ++extractions;
        return MvForwardingInArchive::Extract(indices, numItems, testMode, extractCallback);
    }

    int extractions = 0;
};

HRESULT CountingInArchive::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_IInArchive, static_cast<IInArchive*>(this)}});
}

bool RarDecodersOffered(const std::vector<std::string>& modules)
{
    const MvComRef<MvExternalCodec> bridge(new MvExternalCodec());
    for (const std::string& module : modules) {
        bridge->LoadModule(module);
    }
    return MvArchiveEngine::OffersRarDecoders(*bridge.Get());
}

TEST(DecoderRoute, RuleOnTheFormatAndWhatTheLibraryLacks)
{
    struct Case {
        const wchar_t* format;
        bool rarDecoders;
        bool libraryLacksMethods;
        Decoder expected;
        // The library misreads a member of a tar (sparse, GNU incremental).
        bool misreadTar = false;
    };
    const Case cases[] = {
        {L"Rar", false, false, Decoder::Libarchive}, {L"Rar5", false, true, Decoder::Libarchive},
        {L"Rar", true, false, Decoder::Library},     {L"Rar5", true, true, Decoder::Library},
        {L"7z", false, false, Decoder::Library},     {L"7z", true, true, Decoder::Libarchive},
        {L"zip", false, true, Decoder::Libarchive},  {L"Xar", false, true, Decoder::Libarchive},
        {L"Xar", false, false, Decoder::Library},    {L"tar", false, true, Decoder::Library},
        {L"Iso", false, true, Decoder::Library},     {L"Chm", false, true, Decoder::Library},
        {L"tar", false, false, Decoder::Libarchive, true}, {L"tar", true, false, Decoder::Libarchive, true},
        {L"zip", false, false, Decoder::Library, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MvDecoderRoute::Choose(c.format, c.rarDecoders, c.libraryLacksMethods, c.misreadTar), c.expected)
            << mvutf8::FromWide(c.format) << " " << c.rarDecoders << " " << c.libraryLacksMethods << " "
            << c.misreadTar;
    }
}

// The engine's answer comes from the modules' method lists: every RAR decoder
// (RAR 1.5 to 5) must be there.
TEST(DecoderRoute, RarDecodersAreOfferedOnlyByAModuleListingThemAll)
{
    EXPECT_FALSE(RarDecodersOffered({}));
    EXPECT_FALSE(RarDecodersOffered({MV_CODEC_THREE_PATH}));
    EXPECT_FALSE(RarDecodersOffered({MV_CODEC_RAR_WITHOUT_5_PATH}));
    EXPECT_TRUE(RarDecodersOffered({MV_CODEC_RAR_PATH}));
    EXPECT_TRUE(RarDecodersOffered({MV_CODEC_THREE_PATH, MV_CODEC_RAR_PATH}));
    // This machine has no RAR codec module beside the library.
    EXPECT_FALSE(MvArchiveEngine::Instance().HasRarDecoders());
}

// A real RAR 4 and RAR 5 archive: with the stand-in module's answer the
// library's own path is chosen, without it libarchive's.
TEST(DecoderRoute, RarGoesToTheLibraryOnlyWithACodecModule)
{
    for (const char* name :
         {"test_read_format_rar_compress_normal.rar", "test_read_format_rar5_compressed.rar"}) {
        SCOPED_TRACE(name);
        const Opened opened = OpenWithTheLibrary(RarFixture(name));
        ASSERT_TRUE(opened.reader);
        const bool withModule = RarDecodersOffered({MV_CODEC_RAR_PATH});
        const bool withoutModule = RarDecodersOffered({});
        EXPECT_EQ(MvDecoderRoute::Choose(*opened.format, opened.reader.Get(), withModule), Decoder::Library);
        EXPECT_EQ(MvDecoderRoute::Choose(*opened.format, opened.reader.Get(), withoutModule),
                  Decoder::Libarchive);
    }
}

class DecoderRouteArchives : public ::testing::Test {
protected:
    void SetUp() override { mvarchivetest::WriteTree(m_work / "src", kTree); }

    fs::path Bsdtar(const std::string& name, const std::vector<std::string>& options)
    {
        const fs::path archive = m_work / name;
        std::vector<std::string> argv{"bsdtar", "-cf", archive.string()};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"-C", (m_work / "src").string(), "a.txt", "sub"});
        const mvtest::CommandResult made = mvtest::Run(argv);
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return archive;
    }

    mvtest::TempDir m_work;
};

// bsdtar's XAR with xz or LZMA: `7z t` answers "unsupported method" for every
// file, libarchive reads it, so Morvel extracts it whole.
TEST_F(DecoderRouteArchives, XarWhoseMethodsTheLibraryLacksComesOutAsBsdtarExtractsIt)
{
    for (const char* method : {"xz", "lzma"}) {
        SCOPED_TRACE(method);
        const std::string name = std::string("packed_") + method + ".xar";
        const fs::path archive =
            Bsdtar(name, {"--format", "xar", "--options", std::string("xar:compression=") + method});
        const mvtest::CommandResult tested = mvtest::Run({"7z", "t", archive.string()});
        ASSERT_NE(tested.exitCode, 0);
        ASSERT_NE(tested.output.find("Unsupported Method"), std::string::npos) << tested.output;

        const Opened opened = OpenWithTheLibrary(archive);
        ASSERT_TRUE(opened.reader);
        EXPECT_EQ(MvDecoderRoute::Choose(*opened.format, opened.reader.Get(), false), Decoder::Libarchive);

        // What bsdtar extracts, and the table of contents as `7z x` writes it.
        const fs::path reference = m_work / (std::string("reference_") + method);
        fs::create_directories(reference);
        ASSERT_EQ(mvtest::Run({"bsdtar", "-xf", archive.string(), "-C", reference.string()}).exitCode, 0);
        ASSERT_EQ(
            mvtest::Run({"7z", "x", "-y", "-o" + reference.string(), archive.string(), "[TOC].xml"}).exitCode,
            0);
        std::map<std::string, std::string> expected = mvtest::Snapshot(reference);
        ASSERT_EQ(expected.count("[TOC].xml"), 1u);

        MvExtractSession session(archive.string(), nullptr);
        const fs::path out = m_work / (std::string("out_") + method);
        session.SetDestination(out.string());
        EXPECT_EQ(session.Run(), Verdict::Succeeded);
        EXPECT_EQ(mvtest::Snapshot(out), expected);
    }
}

// Archives whose methods the library has stay on the library's path: the
// probe ends at the first item it decodes.
TEST_F(DecoderRouteArchives, ArchivesTheLibraryDecodesStayWithIt)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> made{
        {"gzip.xar", {"--format", "xar", "--options", "xar:compression=gzip"}},
        {"deflate.zip", {"--format", "zip"}},
        {"bzip2.7z", {"--format", "7zip", "--options", "7zip:compression=bzip2"}},
    };
    for (const auto& [name, options] : made) {
        SCOPED_TRACE(name);
        const Opened opened = OpenWithTheLibrary(Bsdtar(name, options));
        ASSERT_TRUE(opened.reader);
        EXPECT_EQ(MvDecoderRoute::Choose(*opened.format, opened.reader.Get(), false), Decoder::Library);
    }
}

// A 7z lists its coders by the names the library gives its own methods, so
// one that names only those stays with the library without the probe's start
// of decoding: every coder `7z a` writes, filters, and encryption.
TEST_F(DecoderRouteArchives, SevenZipNamingOnlyTheLibrarysMethodsIsNotProbed)
{
    const std::vector<std::vector<std::string>> options{
        {"-m0=LZMA2"}, {"-m0=LZMA", "-mf=BCJ"}, {"-m0=PPMd"}, {"-m0=BZip2"}, {"-m0=Deflate"},
        {"-m0=Copy"},  {"-mf=BCJ2"},            {"-m0=LZMA2", "-mf=Delta:4"}, {"-pPW", "-mhe=off"}};
    int n = 0;
    for (const std::vector<std::string>& option : options) {
        const fs::path archive = m_work / ("m" + std::to_string(n++) + ".7z");
        SCOPED_TRACE(archive.filename().string() + " " + option.front());
        std::vector<std::string> argv{"7z", "a", "-bd", archive.string(), (m_work / "src").string()};
        argv.insert(argv.end(), option.begin(), option.end());
        const mvtest::CommandResult made = mvtest::Run(argv);
        ASSERT_EQ(made.exitCode, 0) << made.output;

        Opened opened = OpenWithTheLibrary(archive);
        ASSERT_TRUE(opened.reader);
        EXPECT_TRUE(MvDecoderRoute::ListsOnlyLibraryMethods(opened.reader.Get()));
        const MvComRef<CountingInArchive> counted(new CountingInArchive(opened.reader.Get()));
        EXPECT_EQ(MvDecoderRoute::Choose(*opened.format, counted.Get(), false), Decoder::Library);
        EXPECT_EQ(counted->extractions, 0);
    }
}

// A 7z whose coder is Zstandard (method 04F71101), written byte by byte:
// neither the library nor this machine's libarchive decodes it. The probe
// sends it to libarchive, and the extraction fails as damaged, leaving nothing.
TEST_F(DecoderRouteArchives, SevenZipWithAMethodNeitherDecodesFailsAndLeavesNothing)
{
    const fs::path archive = m_work / "zstd.7z";
    const mvtest::CommandResult made = mvtest::RunPython(R"(
import struct, subprocess, sys, zlib
def num(v):
    return bytes([v]) if v < 0x80 else bytes([0x80 | (v >> 8), v & 0xFF])
items = [('a.txt', b'hello zstd\n' * 100), ('b.bin', bytes(range(256)) * 40)]
data = b''.join(d for _, d in items)
packed = subprocess.run(['zstd', '-q', '-c', '-'], input=data, capture_output=True, check=True).stdout
h = bytearray([0x01, 0x04, 0x06]) + num(0) + num(1) + bytes([0x09]) + num(len(packed)) + bytes([0x00])
h += bytes([0x07, 0x0B]) + num(1) + bytes([0x00])
h += num(1) + bytes([0x24]) + b'\x04\xf7\x11\x01' + num(3) + bytes([1, 5, 3])
h += bytes([0x0C]) + num(len(data)) + bytes([0x00])
h += bytes([0x08, 0x0D]) + num(len(items)) + bytes([0x09]) + num(len(items[0][1]))
h += bytes([0x0A, 0x01]) + b''.join(struct.pack('<I', zlib.crc32(d)) for _, d in items) + bytes([0x00, 0x00])
names = b''.join(n.encode('utf-16-le') + b'\0\0' for n, _ in items)
h += bytes([0x05]) + num(len(items)) + bytes([0x11]) + num(len(names) + 1) + bytes([0x00]) + names + bytes([0x00, 0x00])
start = struct.pack('<QQI', len(packed), len(h), zlib.crc32(bytes(h)))
with open(sys.argv[1], 'wb') as f:
    f.write(b'7z\xbc\xaf\x27\x1c\x00\x04' + struct.pack('<I', zlib.crc32(start)) + start + packed + bytes(h))
)",
                                                         {archive.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const mvtest::CommandResult tested = mvtest::Run({"7z", "t", archive.string()});
    ASSERT_NE(tested.output.find("Unsupported Method"), std::string::npos) << tested.output;

    const Opened opened = OpenWithTheLibrary(archive);
    ASSERT_TRUE(opened.reader);
    // Listed by its id, which no method of the library's carries: probed.
    EXPECT_FALSE(MvDecoderRoute::ListsOnlyLibraryMethods(opened.reader.Get()));
    EXPECT_EQ(MvDecoderRoute::Choose(*opened.format, opened.reader.Get(), false), Decoder::Libarchive);

    MvExtractSession session(archive.string(), nullptr);
    EXPECT_EQ(session.Run(), Verdict::DamagedItems);
    EXPECT_FALSE(fs::exists(m_work / "zstd"));
}

} // namespace
