// Scalar types, result codes and value layouts shared with the archive library.
// Everything here must match the library's binary layout on x86-64 Linux.
#pragma once

#include <cstddef>
#include <cstdint>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using PROPID = std::uint32_t;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using Byte = std::uint8_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using OLECHAR = wchar_t;
using BSTR = OLECHAR*;

static_assert(sizeof(wchar_t) == 4, "the library's wide characters are UTF-32");

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum MvVarType : VARTYPE {
    VT_EMPTY = 0,
    VT_BSTR = 8,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_UI4 = 19,
    VT_UI8 = 21,
    VT_FILETIME = 64,
};

struct FILETIME {
    std::uint32_t dwLowDateTime;
    std::uint32_t dwHighDateTime;
};

struct PROPVARIANT {
    VARTYPE vt;
    std::uint16_t wReserved1;
    std::uint16_t wReserved2;
    std::uint16_t wReserved3;
    union {
        BSTR bstrVal;
        VARIANT_BOOL boolVal;
        std::uint32_t ulVal;
        std::uint64_t uhVal;
        HRESULT scode;
        FILETIME filetime;
    };
};
static_assert(sizeof(PROPVARIANT) == 16, "PROPVARIANT must be 16 bytes");

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID must be 16 bytes");

bool MvIsEqualGuid(const GUID& a, const GUID& b);

// Item and handler property ids used by the system.
enum MvPropId : PROPID {
    // Archive property: the item (VT_UI4) that holds what the archive is a
    // wrapper around (an RPM's payload).
    kpidMainSubfile = 1,
    kpidPath = 3,
    kpidName = 4,
    kpidIsDir = 6,
    kpidSize = 7,
    kpidPackSize = 8,
    kpidAttrib = 9,
    kpidCTime = 10,
    kpidATime = 11,
    kpidMTime = 12,
    kpidEncrypted = 15,
    // Item property: the checksum of the item's data (VT_UI4).
    kpidCRC = 19,
    // Item property: the coders and their settings as text ("LZMA2:24").
    kpidMethod = 22,
    // Item property: the solid block (VT_UI4) whose data holds the item's;
    // none for an item without data.
    kpidBlock = 27,
    // Item property: text the format keeps with the item; a tar member's pax
    // records that the reader does not apply show there.
    kpidComment = 28,
    // Item property: how many hard links the item's file has (cpio, tar).
    kpidLinks = 37,
    // Archive property: the bytes the archive takes according to its headers.
    kpidPhySize = 44,
    // Item property: space-separated tokens; a ZIP Unicode path field shows as "up".
    kpidCharacts = 47,
    // Unix mode bits (VT_UI4), where the format stores them.
    kpidPosixAttrib = 53,
    kpidSymLink = 54,
    // Archive property: a reader's own error text (VT_BSTR).
    kpidError = 55,
    // Archive property: damage that the reader found (VT_UI4 bit set), read after
    // opening and again after extracting, when readers that stream their data
    // have met the rest of it.
    kpidErrorFlags = 71,
    // Item property: the path of the earlier item this one is a hard link to.
    kpidHardLink = 90,
    // Item property: the inode of the item's file, where the format stores it.
    kpidINode = 91,
};

// Properties a codec module answers per method (GetMethodProperty).
namespace MvMethodProp {
enum : PROPID {
    // The method's id (VT_UI8).
    kId = 0,
    // The method's name as archives list it (VT_BSTR): "LZMA2", "7zAES".
    kName = 1,
    // Whether the module can create a decoder for the method (VT_BOOL).
    kDecoderIsAssigned = 7,
};
}

// Bits of kpidErrorFlags.
namespace MvArchiveErrorFlag {
enum : UInt32 {
    // The archive ends before its headers say it does: cut short, or a volume
    // after the last one given is missing.
    kUnexpectedEnd = 1u << 5,
    // Bytes follow the archive's end: the archive itself is whole, so this is a
    // warning (7z t passes such archives too).
    kDataAfterEnd = 1u << 6,
    // The data does not decode (a checksum that does not match, say).
    kDataError = 1u << 9,
};
}

// A system error as a result code: 0x8007 and the errno in the low 16 bits.
constexpr HRESULT MvResultFromErrno(int error)
{
    return static_cast<HRESULT>(0x80070000u | (static_cast<UInt32>(error) & 0xFFFFu));
}

namespace NArchive {
namespace NHandlerPropID {
enum : PROPID {
    kName = 0,
    kClassID = 1,
    kExtension = 2,
    kAddExtension = 3,
    kUpdate = 4,
    kSignature = 6,
    kMultiSignature = 7,
    kSignatureOffset = 8,
    kFlags = 11,
};
}
namespace NExtract {
// What the library means to do with the item it is about to hand over.
namespace NAskMode {
enum : Int32 {
    kExtract = 0,
    kTest = 1,
    kSkip = 2,
};
}
namespace NOperationResult {
enum : Int32 {
    kOK = 0,
    kUnsupportedMethod = 1,
    kDataError = 2,
    kCRCError = 3,
    kUnavailable = 4,
    kUnexpectedEnd = 5,
    kDataAfterEnd = 6,
    kIsNotArc = 7,
    kHeadersError = 8,
    kWrongPassword = 9,
};
}
}  // namespace NExtract
}  // namespace NArchive

// IInArchive::Extract's item count that stands for every item (with no index
// list), and IArchiveUpdateCallback's index of an item that is in no old
// archive: the same all-ones value in the library's protocol.
constexpr UInt32 kMvAllItems = 0xFFFFFFFFu;
constexpr UInt32 kMvNoIndexInArchive = 0xFFFFFFFFu;

// IInStream::Seek's origins.
enum : UInt32 {
    kMvSeekSet = 0,
    kMvSeekCurrent = 1,
    kMvSeekEnd = 2,
};
