// A fake archive library describing registry cases that the real library never
// produces. Compile definitions make the variants: MV_FAKE_FORMAT_COUNT (a
// shorter registry), MV_FAKE_WRONG_INTERFACE_TYPE, and MV_FAKE_OMIT_* (an
// export left out).
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "MvFakeArchiveFormats.h"
#include "mv_com_config.h"

// The format that takes unmatched content is found by its name, so one
// variant gives it another name.
#ifdef MV_FAKE_FALLBACK_RENAMED
#define MV_FAKE_FALLBACK_NAME L"NotChm"
#else
#define MV_FAKE_FALLBACK_NAME L"Chm"
#endif

#ifndef MV_FAKE_FORMAT_COUNT
// Defaults to kFullFormatCount. A smaller count cuts the registry short, so the higher indices
// such as kFallback (50) and kLate (51) fall past the end.
#define MV_FAKE_FORMAT_COUNT 52
#endif

// extern "C" keeps the exported names unmangled so they can be looked up by name, and default
// visibility keeps them exported even in a build that hides symbols by default.
#define MV_FAKE_EXPORT extern "C" __attribute__((visibility("default")))

using IsArcFunc = UInt32 (*)(const Byte* data, std::size_t size);

namespace {

// Calls per entry point; read by the tests to show what was called into.
std::atomic<UInt32> g_calls[mvfake::kCallCount];

// Guards the content-test log, which the tests read and reset between cases.
std::mutex g_logMutex;
// Sizes passed to the content tests, in call order. Appended by LogIsArc, read by
// MvFakeIsArcSizes, cleared by MvFakeResetLog, each under g_logMutex.
std::vector<UInt32> g_isArcSizes;
// Class id and interface id from the latest CreateObject call, each overwritten per call. Both
// stay zero until the first call.
GUID g_lastClassId{};
GUID g_lastIid{};

// The atomic increment keeps counts exact when entry points run on several threads. call must be
// below kCallCount, which every caller meets by passing a constant.
void Count(mvfake::Call call)
{
    g_calls[call].fetch_add(1);
}

// The size is stored truncated to 32 bits.
void LogIsArc(std::size_t size)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_isArcSizes.push_back(static_cast<UInt32>(size));
}

// The content tests here answer 0 for no, 1 for yes and 2 for more data wanted, which is how
// kStuck and kGrows are described.
UInt32 IsArcYes(const Byte*, std::size_t size)
{
    LogIsArc(size);
    return 1;
}

// Wants more data until 3 bytes are there, then says yes only for a "ZR!" prefix. For example, 2
// bytes give 2, "ZR!x" gives 1 and "ZRX" gives 0.
UInt32 IsArcZeroRecord(const Byte* data, std::size_t size)
{
    LogIsArc(size);
    if (size < 3) {
        return 2;
    }
    return std::memcmp(data, "ZR!", 3) == 0 ? 1 : 0;
}

UInt32 IsArcStuck(const Byte*, std::size_t size)
{
    LogIsArc(size);
    return 2;
}

// 599 bytes give 2 and 600 give 1, so a caller that keeps growing its buffer stops at the first
// size of 600 or more.
UInt32 IsArcGrows(const Byte*, std::size_t size)
{
    LogIsArc(size);
    return size < mvfake::kGrowsThreshold ? 2 : 1;
}

UInt32 IsArcNo(const Byte*, std::size_t size)
{
    LogIsArc(size);
    return 0;
}

// How the signature offset property is answered: left unanswered, as VT_UI4, or as VT_UI8.
enum class OffsetKind { None, UInt4, UInt8 };

// length counts bytes, so data may hold zero bytes and need not end in one.
struct Bytes {
    const char* data;
    UInt32 length;
};

// One registry entry as GetHandlerProperty2 and GetIsArc report it. A null pointer or kNone leaves
// that property unanswered.
struct FakeFormat {
    const wchar_t* name;
    Bytes signature;
    Bytes multiSignature;
    OffsetKind offsetKind;
    UInt32 offset;
    const wchar_t* extension;
    bool extensionAsNumber;
    const wchar_t* addExtension;
    IsArcFunc isArc;
};

// Null data marks an absent signature; GetHandlerProperty2 tests the pointer, not the length.
constexpr Bytes kNone{nullptr, 0};
// Each record is a length byte followed by that many bytes: 4 then BTM1, then 3 then BT2, 9 bytes
// in all.
constexpr char kBothRecords[] = {4, 'B', 'T', 'M', '1', 3, 'B', 'T', '2'};
constexpr char kZeroLengthRecord[] = {0};
// 2 then O1, then a length of 9 with only "O2x", 3 bytes, left in the 7-byte buffer.
constexpr char kOverrunRecords[] = {2, 'O', '1', 9, 'O', '2', 'x'};

// A length byte of 0x80 followed by 128 bytes: read as an unsigned length it
// would be a whole record followed by "N2"; read as signed it ends the parse.
const std::string& NegativeRecords()
{
    // A function-local static, built once, so the pointer that FormatAt hands out stays valid. The
    // pieces are 4, 1, 128 and 3 bytes, 136 in all.
    static const std::string records = std::string("\x03"
                                                   "NG1",
                                                   4) +
                                       '\x80' + std::string(128, 'x') +
                                       std::string("\x02"
                                                   "N2",
                                                   3);
    return records;
}

// Builds the entry by value on every call. Indices without a case, such as 12 to 49, become
// entries named Filler with no properties but the name. All pointers refer to literals or static
// storage, so the returned copy stays usable.
FakeFormat FormatAt(UInt32 index)
{
    using namespace mvfake;
    switch (index) {
    case kSingle:
        return {L"Single", {"SGL1", 4}, kNone, OffsetKind::None, 0, L"sgl", false, nullptr, nullptr};
    case kBoth:
        return {
            L"Both", {"BOTHS", 5}, {kBothRecords, sizeof kBothRecords}, OffsetKind::None, 0, L"both", false,
            nullptr, IsArcYes};
    case kZeroRecord:
        return {L"ZeroRecord",
                kNone,
                {kZeroLengthRecord, sizeof kZeroLengthRecord},
                OffsetKind::None,
                0,
                nullptr,
                false,
                nullptr,
                IsArcZeroRecord};
    case kNegativeLength:
        return {L"NegativeLength",
                kNone,
                {NegativeRecords().data(), static_cast<UInt32>(NegativeRecords().size())},
                OffsetKind::None,
                0,
                nullptr,
                false,
                nullptr,
                nullptr};
    case kOverrun:
        return {L"Overrun",
                kNone,
                {kOverrunRecords, sizeof kOverrunRecords},
                OffsetKind::None,
                0,
                nullptr,
                false,
                nullptr,
                nullptr};
    case kOffsetNotUInt4:
        return {L"OffsetNotUInt4", {"OFS", 3}, kNone, OffsetKind::UInt8, 4, nullptr, false, nullptr, nullptr};
    case kOffsetUInt4:
        return {L"OffsetUInt4", {"AT8!", 4}, kNone, OffsetKind::UInt4, 8, nullptr, false, nullptr, nullptr};
    case kStuck:
        return {L"Stuck", {"STK", 3}, kNone, OffsetKind::None, 0, nullptr, false, nullptr, IsArcStuck};
    case kGrows:
        return {L"Grows", {"GRW", 3}, kNone, OffsetKind::None, 0, nullptr, false, nullptr, IsArcGrows};
    case kRefuses:
        return {L"Refuses", {"NOPE", 4}, kNone, OffsetKind::None, 0, nullptr, false, nullptr, IsArcNo};
    case kExtensions:
        return {L"Extensions", kNone, kNone, OffsetKind::None, 0, L"aa bb  cc dd ", false, L"* .x", nullptr};
    case kExtensionNumber:
        return {L"ExtensionNumber", kNone, kNone, OffsetKind::None, 0, L"ee", true, L".y", nullptr};
    case kFallback:
        return {MV_FAKE_FALLBACK_NAME, {"FALLBACK!", 9}, kNone, OffsetKind::None, 0, L"fb", false, nullptr, nullptr};
    case kLate:
        return {L"Late", {"LATE", 4}, kNone, OffsetKind::None, 0, L"late", false, nullptr, nullptr};
    default:
        return {L"Filler", kNone, kNone, OffsetKind::None, 0, nullptr, false, nullptr, nullptr};
    }
}

// A BSTR as the library makes one: C library malloc, 32-bit byte length in front.
BSTR AllocBytes(const void* bytes, UInt32 length)
{
    // Room for the 4-byte length prefix, the bytes and a zeroed wide-character terminator. For
    // example, "SGL1" takes 4 + 4 + sizeof(wchar_t) bytes.
    char* block = static_cast<char*>(std::malloc(sizeof(UInt32) + length + sizeof(wchar_t)));
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(block, &length, sizeof(UInt32));
    std::memcpy(block + sizeof(UInt32), bytes, length);
    std::memset(block + sizeof(UInt32) + length, 0, sizeof(wchar_t));
    // The caller gets a pointer just past the prefix, so the length sits in the 4 bytes before it,
    // and the malloc block starts there.
    return reinterpret_cast<BSTR>(block + sizeof(UInt32));
}

void SetBytes(PROPVARIANT* value, const void* bytes, UInt32 length)
{
    value->vt = VT_BSTR;
    // If allocation fails, the value is still VT_BSTR but holds a null string.
    value->bstrVal = AllocBytes(bytes, length);
}

void SetText(PROPVARIANT* value, const wchar_t* text)
{
    // The length is in bytes, not characters, and leaves out the terminator, which AllocBytes
    // appends.
    SetBytes(value, text, static_cast<UInt32>(std::wcslen(text) * sizeof(wchar_t)));
}

void SetUInt4(PROPVARIANT* value, UInt32 number)
{
    value->vt = VT_UI4;
    value->ulVal = number;
}

// Unused in the variant without GetHandlerProperty2.
[[maybe_unused]] GUID ClassIdOf(UInt32 index)
{
    // The ids differ only in Data4[5], which holds the index truncated to 8 bits; CreateObject
    // reads the index back from there.
    return GUID{
        0x23170F69u, 0x40C1u, 0x278Au, {0x10, 0, 0, 0x01, 0x10, static_cast<std::uint8_t>(index), 0, 0}};
}

[[maybe_unused]] void AnswerOffset(const FakeFormat& format, PROPVARIANT* value)
{
    // With OffsetKind::None the value is left untouched, so no offset is reported.
    if (format.offsetKind == OffsetKind::UInt4) {
        SetUInt4(value, format.offset);
    } else if (format.offsetKind == OffsetKind::UInt8) {
        // kOffsetNotUInt4 takes this branch and reports offset 4 as VT_UI8.
        value->vt = VT_UI8;
        value->uhVal = format.offset;
    }
}

[[maybe_unused]] void AnswerExtension(const FakeFormat& format, PROPVARIANT* value)
{
    // kExtensionNumber answers the number 7 as VT_UI4; its extension text is never reported.
    if (format.extensionAsNumber) {
        SetUInt4(value, 7);
    } else if (format.extension != nullptr) {
        SetText(value, format.extension);
    }
}

} // namespace

#ifndef MV_FAKE_OMIT_MODULE_PROP
MV_FAKE_EXPORT HRESULT GetModuleProp(PROPID propId, PROPVARIANT* value)
{
    Count(mvfake::kCallGetModuleProp);
#ifdef MV_FAKE_WRONG_INTERFACE_TYPE
    // Maps 0 to 1 and anything else to 0, so the reported type never equals MV_COM_INTERFACE_TYPE.
    const UInt32 interfaceType = MV_COM_INTERFACE_TYPE == 0 ? 1 : 0;
#else
    const UInt32 interfaceType = MV_COM_INTERFACE_TYPE;
#endif
    // Any other property id leaves value untouched and still returns S_OK.
    if (propId == 0) {
        SetUInt4(value, interfaceType);
    } else if (propId == 1) {
        SetUInt4(value, 0x00010000u);
    }
    return S_OK;
}
#endif

#ifndef MV_FAKE_OMIT_FORMAT_COUNT
MV_FAKE_EXPORT HRESULT GetNumberOfFormats(UInt32* count)
{
    Count(mvfake::kCallGetNumberOfFormats);
    *count = MV_FAKE_FORMAT_COUNT;
    return S_OK;
}
#endif

#ifndef MV_FAKE_OMIT_HANDLER_PROPERTY
MV_FAKE_EXPORT HRESULT GetHandlerProperty2(UInt32 index, PROPID propId, PROPVARIANT* value)
{
    Count(mvfake::kCallGetHandlerProperty2);
    // Indices at or past the reported count fail, so a shorter registry hides its high formats.
    if (index >= MV_FAKE_FORMAT_COUNT) {
        return E_FAIL;
    }
    const FakeFormat format = FormatAt(index);
    // Unknown property ids, and properties a format lacks, return S_OK with value untouched.
    switch (propId) {
    case NArchive::NHandlerPropID::kName:
        SetText(value, format.name);
        break;
    case NArchive::NHandlerPropID::kClassID: {
        const GUID classId = ClassIdOf(index);
        // The GUID goes out as a 16-byte binary BSTR.
        SetBytes(value, &classId, sizeof classId);
        break;
    }
    case NArchive::NHandlerPropID::kExtension:
        AnswerExtension(format, value);
        break;
    case NArchive::NHandlerPropID::kAddExtension:
        if (format.addExtension != nullptr) {
            SetText(value, format.addExtension);
        }
        break;
    case NArchive::NHandlerPropID::kSignature:
        if (format.signature.data != nullptr) {
            SetBytes(value, format.signature.data, format.signature.length);
        }
        break;
    case NArchive::NHandlerPropID::kMultiSignature:
        if (format.multiSignature.data != nullptr) {
            SetBytes(value, format.multiSignature.data, format.multiSignature.length);
        }
        break;
    case NArchive::NHandlerPropID::kSignatureOffset:
        AnswerOffset(format, value);
        break;
    default:
        break;
    }
    return S_OK;
}
#endif

#ifndef MV_FAKE_OMIT_IS_ARC
MV_FAKE_EXPORT HRESULT GetIsArc(UInt32 index, IsArcFunc* out)
{
    Count(mvfake::kCallGetIsArc);
    *out = index < MV_FAKE_FORMAT_COUNT ? FormatAt(index).isArc : nullptr;
    return S_OK;
}
#endif

MV_FAKE_EXPORT HRESULT CreateObject(const GUID* classId, const GUID* iid, void** /*out*/)
{
    Count(mvfake::kCallCreateObject);
    // Both ids are written under one lock, so MvFakeLastCreateObject never returns ids from two
    // different calls.
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_lastClassId = *classId;
    g_lastIid = *iid;
    // Data4[5] holds the format index put there by ClassIdOf, so the returned code names the
    // format that was asked for. out is never written.
    return mvfake::CreateObjectCode(classId->Data4[5]);
}

MV_FAKE_EXPORT HRESULT SetCodecs(void* /*codecs*/)
{
    Count(mvfake::kCallSetCodecs);
    return S_OK;
}

MV_FAKE_EXPORT UInt32 MvFakeCalls(UInt32 call)
{
    // Counter indices out of range read as 0.
    return call < mvfake::kCallCount ? g_calls[call].load() : 0;
}

MV_FAKE_EXPORT UInt32 MvFakeIsArcSizes(UInt32* sizes, UInt32 capacity)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    // Returns the full log size even when it exceeds capacity, and copies only the first capacity
    // entries, so a caller can see that its buffer was too small.
    const auto count = static_cast<UInt32>(g_isArcSizes.size());
    for (UInt32 i = 0; i < count && i < capacity; ++i) {
        sizes[i] = g_isArcSizes[i];
    }
    return count;
}

MV_FAKE_EXPORT void MvFakeResetLog()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    // Only the content-test log is cleared; call counts and the last CreateObject ids keep their
    // values.
    g_isArcSizes.clear();
}

MV_FAKE_EXPORT void MvFakeLastCreateObject(GUID* classId, GUID* iid)
{
    // Read under the same mutex that CreateObject writes under.
    std::lock_guard<std::mutex> lock(g_logMutex);
    *classId = g_lastClassId;
    *iid = g_lastIid;
}
