// Registry cases that the real library cannot produce, on a fake archive
// library loaded through the real dynamic loader: signature parsing, offsets,
// content tests that grow or never decide, extension pairs, a registry without
// a 51st format, and libraries that must never be called into.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "MvFakeArchiveFormats.h"
#include "MvTestSupport.h"
#include "engine/MvArchiveLibrary.h"
#include "engine/MvExternalCodec.h"
#include "mv_com_config.h"

namespace {

namespace fs = mvtest::fs;
using namespace mvfake;

constexpr UInt32 kNotFound = 0xFFFFFFFFu;

// Our own handle on a fake library keeps it loaded and reads its records.
class FakeProbe {
public:
    // Opens the same shared object that the registry loads. For a path that is already loaded, the
    // dynamic loader returns that same object, so the counters and logs read through this handle
    // are the ones changed by the registry's calls into the fake.
    explicit FakeProbe(const std::string& path) : m_handle(::dlopen(path.c_str(), RTLD_NOW))
    {
        // Constructors cannot use ASSERT, so a failed open is only reported here. The handle then
        // stays null, and the destructor skips dlclose for it.
        EXPECT_NE(m_handle, nullptr) << ::dlerror();
    }
    ~FakeProbe()
    {
        if (m_handle != nullptr) {
            ::dlclose(m_handle);
        }
    }
    // A copy would call dlclose a second time on the same handle.
    FakeProbe(const FakeProbe&) = delete;
    FakeProbe& operator=(const FakeProbe&) = delete;

    // Returns how many times the fake has been entered through one entry point. Tests read it
    // before and after an action and compare the two counts.
    UInt32 Calls(Call call) const { return Function<CallsFunc>("MvFakeCalls")(call); }

    // Reads the fake's log of buffer sizes given to content tests since the last ResetLog, in call
    // order. At most 64 entries are fetched, and the vector is cut to the count the fake returns.
    std::vector<UInt32> IsArcSizes() const
    {
        std::vector<UInt32> sizes(64);
        const UInt32 count = Function<IsArcSizesFunc>("MvFakeIsArcSizes")(sizes.data(), 64);
        sizes.resize(count);
        return sizes;
    }

    // Empties the size log, so the next read of IsArcSizes holds only the calls made after this
    // point.
    void ResetLog() const { Function<ResetFunc>("MvFakeResetLog")(); }

    // Fills both ids with those of the most recent CreateObject call the fake received.
    void LastCreateObject(GUID& classId, GUID& iid) const
    {
        Function<LastCreateObjectFunc>("MvFakeLastCreateObject")(&classId, &iid);
    }

private:
    // Looks up an export by name and casts it to the requested function pointer type. A missing
    // export throws instead of being called through null, and gtest reports the exception as a
    // failure of the running test.
    template <class F> F Function(const char* name) const
    {
        auto function = reinterpret_cast<F>(::dlsym(m_handle, name));
        if (function == nullptr) {
            throw std::runtime_error(std::string("missing ") + name);
        }
        return function;
    }

    void* m_handle;
};

// Builds the class id that the fake should receive for a given format. Only byte five of the
// trailing array varies; it holds the format index cut to one byte.
GUID ClassIdOf(UInt32 index)
{
    return GUID{
        0x23170F69u, 0x40C1u, 0x278Au, {0x10, 0, 0, 0x01, 0x10, static_cast<std::uint8_t>(index), 0, 0}};
}

// Members are destroyed in reverse order of declaration. So m_library lets go of the library
// before m_probe closes its own handle, and the temp dir goes last.
class FakeLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs after m_probe was built, so the probe's handle and the registry's load refer
        // to one loaded object.
        m_library.Load(MV_FAKE_ARCHIVE_PATH);
        ASSERT_TRUE(m_library.IsLoaded());
    }

    fs::path Write(const std::string& name, const std::string& content) const
    {
        const fs::path path = m_dir / name;
        mvtest::WriteFile(path, content);
        return path;
    }

    // Static, and takes the registry as a parameter, so the short and renamed registries can use
    // it as well as m_library.
    static UInt32 FoundIndex(const MvArchiveLibrary& library, const fs::path& path)
    {
        const MvArchiveFormat* format = library.FindFormatForFile(path.string());
        return format == nullptr ? kNotFound : format->Index();
    }

    // at() throws for an index past the end of the list instead of reading outside it.
    const MvArchiveFormat& Format(UInt32 index) const { return *m_library.Formats().at(index); }

    mvtest::TempDir m_dir;
    FakeProbe m_probe{MV_FAKE_ARCHIVE_PATH};
    MvArchiveLibrary m_library;
};

TEST_F(FakeLibraryTest, RegistryFollowsTheLibrarysOrder)
{
    // Every index constant below assumes the full list is loaded. Stopping here keeps Format()
    // from throwing in the checks that follow.
    ASSERT_EQ(m_library.Formats().size(), kFullFormatCount);
    EXPECT_EQ(Format(kSingle).Name(), L"Single");
    EXPECT_EQ(Format(kZeroRecord).Name(), L"ZeroRecord");
    // The format at kFallback reports the name Chm. The renamed-library test shows that the
    // fallback is chosen by this name, not by its place.
    EXPECT_EQ(Format(kFallback).Name(), L"Chm");
    EXPECT_EQ(Format(kLate).Name(), L"Late");
    for (UInt32 i = 0; i < kFullFormatCount; ++i) {
        // FindFormatForFile results are compared as positions, so each format's Index() must equal
        // its place in the list.
        EXPECT_EQ(Format(i).Index(), i);
    }
}

TEST_F(FakeLibraryTest, SignatureListsFromSingleAndMultiSignatureValues)
{
    struct Case {
        UInt32 format;
        std::vector<std::string> expected;
        const char* why;
    };
    // Each fake format may carry a single signature and a value of length-prefixed records. Single
    // comes first, then records in stored order. Parsing stops at a length byte of 128 or more, or
    // at a record that runs past the end. A format with neither value yields an empty list.
    const Case cases[] = {
        {kSingle, {"SGL1"}, "single signature only"},
        {kBoth, {"BOTHS", "BTM1", "BT2"}, "single first, then the records in stored order"},
        {kZeroRecord, {""}, "a record of length 0 is an empty signature"},
        {kNegativeLength, {"NG1"}, "a length byte of 128 or more ends the parse"},
        {kOverrun, {"O1"}, "a record running past the end ends the parse"},
        {kOffsetNotUInt4, {"OFS"}, "single signature only"},
        {kExtensions, {}, "no signature at all"},
        {kFallback, {"FALLBACK!"}, "single signature only"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c.format).Signatures(), c.expected) << c.why;
    }
}

// One piece of file content and the index it must resolve to in the full registry. The short
// registry test maps these expectations through its own rule.
struct MatchCase {
    const char* name;
    std::string content;
    UInt32 expected; // in the full registry
};

std::vector<MatchCase> MatchCases()
{
    // Near misses go to kFallback, so only a whole signature at the right offset matches. "BTM" is
    // only a prefix of record "BTM1". "12345678AT8!" has AT8! at offset 8 and matches
    // kOffsetUInt4, but the same bytes at offset 0 do not. For kGrows, "GRW" plus 997 bytes makes
    // 1000 bytes, which holds the 600 it needs; 3 plus 577 makes only 580.
    return {
        {"single", "SGL1 and more", kSingle},
        {"single signature of a format with records", "BOTHS!", kBoth},
        {"first record", "BTM1", kBoth},
        {"second record", "BT2 data", kBoth},
        {"record prefix only", "BTM", kFallback},
        {"zero-length record with content accepted", "ZR! whatever", kZeroRecord},
        {"zero-length record, content too short", "ZR", kFallback},
        {"record before the negative length", "NG1...", kNegativeLength},
        {"record after the negative length", "N2...", kFallback},
        {"record before the overrun", "O1...", kOverrun},
        {"bytes of the overrunning record", "O2x...", kFallback},
        {"offset not VT_UI4 is tested at 0", "OFS.....", kOffsetNotUInt4},
        {"offset not VT_UI4 is not used", "....OFS", kFallback},
        {"VT_UI4 offset", "12345678AT8!", kOffsetUInt4},
        {"VT_UI4 offset, signature at 0", "AT8!5678", kFallback},
        {"content test never decides", "STK" + std::string(100, 's'), kFallback},
        {"content test needs 600 bytes, has them", "GRW" + std::string(997, 'g'), kGrows},
        {"content test needs 600 bytes, short of them", "GRW" + std::string(577, 'g'), kFallback},
        {"content test refuses", "NOPE" + std::string(50, 'n'), kFallback},
        {"the 51st format by its own signature", "FALLBACK!", kFallback},
        {"a format after the 51st", "LATE", kLate},
        {"matches nothing", "plain text", kFallback},
        {"empty file", "", kFallback},
    };
}

TEST_F(FakeLibraryTest, FindFormatTakesTheFirstMatchingFormatOrThe51st)
{
    // Each case writes a file of its own, so no case reads bytes left behind by another.
    int serial = 0;
    for (const MatchCase& c : MatchCases()) {
        const fs::path path = Write("case-" + std::to_string(serial++), c.content);
        EXPECT_EQ(FoundIndex(m_library, path), c.expected) << c.name;
    }
    // A path that does not exist gives nothing to read, and still lands on the fallback.
    EXPECT_EQ(FoundIndex(m_library, m_dir / "missing"), kFallback);
}

TEST_F(FakeLibraryTest, RegistryWithout51stFormatFindsNothingForUnmatchedContent)
{
    MvArchiveLibrary shortLibrary;
    shortLibrary.Load(MV_FAKE_ARCHIVE_SHORT_PATH);
    ASSERT_TRUE(shortLibrary.IsLoaded());
    // The short library lists 12 formats, so indices from 12 up do not exist. That includes the
    // 51st, the fallback.
    ASSERT_EQ(shortLibrary.Formats().size(), 12u);
    int serial = 0;
    for (const MatchCase& c : MatchCases()) {
        const fs::path path = Write("short-" + std::to_string(serial++), c.content);
        // A case whose full-registry answer is one of the first 12 formats keeps that answer. Any
        // case that needed a later format becomes not found. For example, "plain text", which
        // expects kFallback in the full list, finds nothing here.
        const UInt32 expected = c.expected < 12 ? c.expected : kNotFound;
        EXPECT_EQ(FoundIndex(shortLibrary, path), expected) << c.name;
    }
    EXPECT_EQ(FoundIndex(shortLibrary, m_dir / "missing"), kNotFound);
}

TEST_F(FakeLibraryTest, UnmatchedContentGoesToTheFormatNamedChmNotToTheFiftyFirst)
{
    MvArchiveLibrary renamed;
    renamed.Load(MV_FAKE_ARCHIVE_RENAMED_FALLBACK_PATH);
    ASSERT_TRUE(renamed.IsLoaded());
    ASSERT_EQ(renamed.Formats().size(), kFullFormatCount);
    // Same count of formats, but the format at kFallback's place is not named Chm. Unmatched
    // content therefore finds nothing, which shows the fallback is chosen by name.
    EXPECT_EQ(FoundIndex(renamed, Write("plain", "plain text")), kNotFound);
    // That format still matches its own signature like any other.
    EXPECT_EQ(FoundIndex(renamed, Write("own-signature", "FALLBACK!")), kFallback);
}

TEST_F(FakeLibraryTest, ContentTestBufferStartsAt20AndGrowsBy512)
{
    struct Case {
        UInt32 format;
        std::string content;
        bool matches;
        std::vector<UInt32> sizes; // what the content test was given, in order
    };
    // The first call gets min(20, file size). The test is asked again with 512 more bytes while it
    // stays undecided and the last read filled the whole request; a short read makes that call the
    // last. A 532-byte file gives 20, then 532 (a full read), then a request for 1044 that returns
    // only 532. A 20-byte file gives 20, then 20.
    const Case cases[] = {
        {kGrows, "GRW" + std::string(997, 'g'), true, {20, 532, 1000}},
        {kGrows, "GRW" + std::string(1597, 'g'), true, {20, 532, 1044}},
        {kGrows, "GRW" + std::string(577, 'g'), false, {20, 532, 580}},
        {kGrows, "GRW" + std::string(529, 'g'), false, {20, 532, 532}},
        {kStuck, "STK" + std::string(100, 's'), false, {20, 103}},
        {kStuck, "STK" + std::string(17, 's'), false, {20, 20}},
        {kStuck, "STK", false, {3}},
        {kStuck, "STK" + std::string(1100, 's'), false, {20, 532, 1044, 1103}},
        {kRefuses, "NOPE" + std::string(50, 'n'), false, {20}},
        {kZeroRecord, "ZR! and more", true, {12}},
        {kZeroRecord, "", false, {0}},
        {kStuck, "XYZ" + std::string(100, 's'), false, {}},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(serial));
        const fs::path path = Write("grow-" + std::to_string(serial++), c.content);
        // Clears the size log, so each case sees only the calls made by its own MatchFile.
        m_probe.ResetLog();
        // MatchFile tests this one format only, so the log holds only that format's content-test
        // calls.
        EXPECT_EQ(Format(c.format).MatchFile(path.wstring().c_str()), c.matches);
        EXPECT_EQ(m_probe.IsArcSizes(), c.sizes);
    }
}

TEST_F(FakeLibraryTest, ExtensionPairsAndDefaultItemNames)
{
    using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;
    // The extension list and the added-extension list pair up by position. "bb" gets ".x"; the
    // other extensions get an empty addition.
    EXPECT_EQ(Format(kExtensions).ExtensionPairs(),
              (Pairs{{L"aa", L""}, {L"bb", L".x"}, {L"cc", L""}, {L"dd", L""}}));
    EXPECT_EQ(Format(kSingle).ExtensionPairs(), (Pairs{{L"sgl", L""}}));
    EXPECT_EQ(Format(kExtensionNumber).ExtensionPairs(), Pairs{});
    EXPECT_EQ(Format(kZeroRecord).ExtensionPairs(), Pairs{});

    struct Case {
        UInt32 format;
        std::wstring name;
        std::wstring expected;
    };
    // A name whose last extension matches a listed one, ignoring case, loses that extension and
    // gains the paired addition. Otherwise "~" is appended. "f.BB" becomes "f" plus ".x";
    // "a.bb.aa" drops only the last extension; "f." has an empty extension, finds no match, and
    // becomes "f.~".
    const Case cases[] = {
        {kExtensions, L"f.aa", L"f"},
        {kExtensions, L"f.BB", L"f.x"},
        {kExtensions, L"f.Cc", L"f"},
        {kExtensions, L"f.dd", L"f"},
        {kExtensions, L"f.ee", L"f.ee~"},
        {kExtensions, L"f", L"f~"},
        {kExtensions, L"f.", L"f.~"},
        {kExtensions, L"a.bb.aa", L"a.bb"},
        {kExtensionNumber, L"f.ee", L"f.ee~"},
        {kExtensionNumber, L"f.y", L"f.y~"},
        {kSingle, L"x.sgl", L"x"},
        {kZeroRecord, L"x.sgl", L"x.sgl~"},
    };
    for (const Case& c : cases) {
        // The wide name is narrowed only for the failure message; every name here is ASCII.
        EXPECT_EQ(Format(c.format).GetDefaultItemName(c.name), c.expected)
            << c.format << " " << std::string(c.name.begin(), c.name.end());
    }
}

TEST_F(FakeLibraryTest, ReadersAndWritersAreCreatedWithTheRightIds)
{
    for (UInt32 index : {kSingle, kZeroRecord, kLate}) {
        IInArchive* reader = nullptr;
        // The fake answers each index with its own CreateObjectCode, and CreateInArchive hands
        // that code back unchanged. The checks below then read which ids the fake was given.
        EXPECT_EQ(Format(index).CreateInArchive(&reader), CreateObjectCode(index));
        GUID classId{};
        GUID iid{};
        m_probe.LastCreateObject(classId, iid);
        EXPECT_TRUE(MvIsEqualGuid(classId, ClassIdOf(index)));
        EXPECT_TRUE(MvIsEqualGuid(iid, IID_IInArchive));
    }
    // The fake makes no writer, so null comes back. The request still reaches it with the zip
    // class id and IOutArchive.
    EXPECT_EQ(m_library.CreateOutArchive(CLSID_CFormatZip), nullptr);
    GUID classId{};
    GUID iid{};
    m_probe.LastCreateObject(classId, iid);
    EXPECT_TRUE(MvIsEqualGuid(classId, CLSID_CFormatZip));
    EXPECT_TRUE(MvIsEqualGuid(iid, IID_IOutArchive));

    // The creator's reference is taken with AddRef and given back with Release at the end. The
    // counts on either side of SetCodecs show it entered the fake exactly once.
    auto* bridge = new MvExternalCodec();
    bridge->AddRef();
    const UInt32 before = m_probe.Calls(kCallSetCodecs);
    EXPECT_EQ(m_library.SetCodecs(bridge), S_OK);
    EXPECT_EQ(m_probe.Calls(kCallSetCodecs), before + 1);
    bridge->Release();
}

struct RefusedCase {
    const char* name;
    std::string path;
    bool probe; // the file is a loadable module whose calls we can count
};

std::vector<RefusedCase> RefusedCases()
{
    // Each loadable fake lacks one entry point or has the wrong interface type. The missing file
    // has no module to open, so it is not probed.
    std::vector<RefusedCase> cases = {
        {"wrong interface type", MV_FAKE_ARCHIVE_WRONG_TYPE_PATH, true},
        {"no GetIsArc", MV_FAKE_ARCHIVE_NO_IS_ARC_PATH, true},
        {"no GetNumberOfFormats", MV_FAKE_ARCHIVE_NO_COUNT_PATH, true},
        {"no GetHandlerProperty2", MV_FAKE_ARCHIVE_NO_HANDLER_PROP_PATH, true},
        {"missing file", "/nonexistent/7z.so", false},
    };
#if MV_COM_INTERFACE_TYPE == 0
    // Without GetModuleProp a library has destructor slots in its tables.
    cases.push_back({"no GetModuleProp", MV_FAKE_ARCHIVE_NO_MODULE_PROP_PATH, true});
#endif
    return cases;
}

TEST_F(FakeLibraryTest, RefusedLibrariesAreEmptyAndNeverCalledInto)
{
    // Content that would match kSingle in the full library. A non-null result after the failed
    // load would mean formats survived it.
    const fs::path anyFile = Write("any", "SGL1 FALLBACK!");
    // A file with a .so name but text content, which the loader cannot load as a shared object.
    const fs::path notElf = Write("not-elf.so", "plain text");
    std::vector<RefusedCase> cases = RefusedCases();
    cases.push_back({"not a shared object", notElf.string(), false});
    auto* bridge = new MvExternalCodec();
    bridge->AddRef();
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FakeProbe> probe;
        std::vector<UInt32> before;
        // Counters are read only for loadable fakes. before is indexed by Call value and filled
        // for every value from 0 to kCallCount minus 1.
        if (c.probe) {
            probe = std::make_unique<FakeProbe>(c.path);
            for (UInt32 call = 0; call < kCallCount; ++call) {
                before.push_back(probe->Calls(static_cast<Call>(call)));
            }
        }
        // Loading over a loaded library must leave nothing of it behind.
        MvArchiveLibrary library;
        // The working fake is loaded first, so the refused load has to clear a registry that
        // already holds formats.
        library.Load(MV_FAKE_ARCHIVE_PATH);
        ASSERT_TRUE(library.IsLoaded());
        library.Load(c.path);
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_TRUE(library.Formats().empty());
        EXPECT_EQ(library.FindFormatForFile(anyFile.string()), nullptr);
        EXPECT_EQ(library.CreateOutArchive(CLSID_CFormat7z), nullptr);
        void* out = nullptr;
        // With nothing loaded, object creation and SetCodecs both report E_FAIL.
        EXPECT_EQ(library.CreateObject(CLSID_CFormatZip, IID_IInArchive, &out), E_FAIL);
        EXPECT_EQ(library.SetCodecs(bridge), E_FAIL);
        // The counts are unchanged, so neither the refused load nor the calls after it entered any
        // function of the refused fake.
        if (probe) {
            for (Call call : {kCallGetNumberOfFormats, kCallGetHandlerProperty2, kCallGetIsArc,
                              kCallCreateObject, kCallSetCodecs}) {
                EXPECT_EQ(probe->Calls(call), before[call]) << "entry point " << call;
            }
        }
    }
    bridge->Release();
}

TEST_F(FakeLibraryTest, LibraryWithAllEntryPointsIsLoadedAndCalled)
{
    // Counts are read first, so the fixture's own load in SetUp is left out of the differences.
    const UInt32 countCalls = m_probe.Calls(kCallGetNumberOfFormats);
    const UInt32 propertyCalls = m_probe.Calls(kCallGetHandlerProperty2);
    const UInt32 isArcCalls = m_probe.Calls(kCallGetIsArc);
    MvArchiveLibrary library;
    library.Load(MV_FAKE_ARCHIVE_PATH);
    EXPECT_TRUE(library.IsLoaded());
    // One count query per load.
    EXPECT_EQ(m_probe.Calls(kCallGetNumberOfFormats), countCalls + 1);
    // Nine handler properties and one content test per format.
    EXPECT_EQ(m_probe.Calls(kCallGetHandlerProperty2), propertyCalls + 9 * kFullFormatCount);
    EXPECT_EQ(m_probe.Calls(kCallGetIsArc), isArcCalls + kFullFormatCount);
}

} // namespace
