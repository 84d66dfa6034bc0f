// Declarations of the archive library's COM-style interfaces, written from the
// library's published slot order. The table layout (with or without the two
// destructor entries after Release) is fixed at configure time by probing the
// library the build found; the engine refuses a library whose layout differs.
#pragma once

#include "MvComTypes.h"
#include "mv_com_config.h"

#define MV_IID(gg, ii)                                                                        \
    GUID {                                                                                    \
        0x23170F69u, 0x40C1u, 0x278Au, { 0x00, 0x00, 0x00, (gg), 0x00, (ii), 0x00, 0x00 } \
    }

constexpr GUID IID_IUnknown = {0x00000000u, 0x0000u, 0x0000u, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IProgress = MV_IID(0x00, 0x05);
constexpr GUID IID_ISequentialInStream = MV_IID(0x03, 0x01);
constexpr GUID IID_ISequentialOutStream = MV_IID(0x03, 0x02);
constexpr GUID IID_IInStream = MV_IID(0x03, 0x03);
constexpr GUID IID_IOutStream = MV_IID(0x03, 0x04);
constexpr GUID IID_ICompressProgressInfo = MV_IID(0x04, 0x04);
constexpr GUID IID_ICompressCodecsInfo = MV_IID(0x04, 0x60);
constexpr GUID IID_ICryptoGetTextPassword = MV_IID(0x05, 0x10);
constexpr GUID IID_ICryptoGetTextPassword2 = MV_IID(0x05, 0x11);
constexpr GUID IID_ISetProperties = MV_IID(0x06, 0x03);
constexpr GUID IID_IArchiveOpenCallback = MV_IID(0x06, 0x10);
constexpr GUID IID_IArchiveExtractCallback = MV_IID(0x06, 0x20);
constexpr GUID IID_IArchiveOpenVolumeCallback = MV_IID(0x06, 0x30);
constexpr GUID IID_IArchiveExtractCallbackMessage = MV_IID(0x06, 0x21);
constexpr GUID IID_IArchiveExtractCallbackMessage2 = MV_IID(0x06, 0x22);
constexpr GUID IID_IInArchiveGetStream = MV_IID(0x06, 0x40);
constexpr GUID IID_IArchiveOpenSetSubArchiveName = MV_IID(0x06, 0x50);
constexpr GUID IID_IInArchive = MV_IID(0x06, 0x60);
constexpr GUID IID_IArchiveOpenSeq = MV_IID(0x06, 0x61);
constexpr GUID IID_IArchiveUpdateCallback = MV_IID(0x06, 0x80);
constexpr GUID IID_IOutArchive = MV_IID(0x06, 0xA0);

#define MV_HANDLER_CLSID(ff)                                                                  \
    GUID {                                                                                    \
        0x23170F69u, 0x40C1u, 0x278Au, { 0x10, 0x00, 0x00, 0x01, 0x10, (ff), 0x00, 0x00 } \
    }

constexpr GUID CLSID_CFormat7z = MV_HANDLER_CLSID(0x07);
constexpr GUID CLSID_CFormatZip = MV_HANDLER_CLSID(0x01);
constexpr GUID CLSID_CFormatTar = MV_HANDLER_CLSID(0xEE);
constexpr GUID CLSID_CFormatGZip = MV_HANDLER_CLSID(0xEF);
constexpr GUID CLSID_CFormatXz = MV_HANDLER_CLSID(0x0C);

// Interfaces are never deleted through these pointers; objects die through their
// own reference count, so the destructor is protected and, on the layout without
// destructor slots, not virtual.
struct IUnknown {
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
#if MV_COM_DESTRUCTOR_SLOTS
protected:
    virtual ~IUnknown() = default;
#else
protected:
    ~IUnknown() = default;
#endif
};

struct IProgress : IUnknown {
    virtual HRESULT SetTotal(UInt64 total) = 0;
    virtual HRESULT SetCompleted(const UInt64* completeValue) = 0;
};

struct ISequentialInStream : IUnknown {
    virtual HRESULT Read(void* data, UInt32 size, UInt32* processedSize) = 0;
};

struct ISequentialOutStream : IUnknown {
    virtual HRESULT Write(const void* data, UInt32 size, UInt32* processedSize) = 0;
};

struct IInStream : ISequentialInStream {
    virtual HRESULT Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) = 0;
};

struct IOutStream : ISequentialOutStream {
    virtual HRESULT Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) = 0;
    virtual HRESULT SetSize(UInt64 newSize) = 0;
};

struct ICompressProgressInfo : IUnknown {
    virtual HRESULT SetRatioInfo(const UInt64* inSize, const UInt64* outSize) = 0;
};

struct ICompressCodecsInfo : IUnknown {
    virtual HRESULT GetNumMethods(UInt32* numMethods) = 0;
    virtual HRESULT GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value) = 0;
    virtual HRESULT CreateDecoder(UInt32 index, const GUID* iid, void** coder) = 0;
    virtual HRESULT CreateEncoder(UInt32 index, const GUID* iid, void** coder) = 0;
};

struct ICryptoGetTextPassword : IUnknown {
    virtual HRESULT CryptoGetTextPassword(BSTR* password) = 0;
};

struct ICryptoGetTextPassword2 : IUnknown {
    virtual HRESULT CryptoGetTextPassword2(Int32* passwordIsDefined, BSTR* password) = 0;
};

struct ISetProperties : IUnknown {
    virtual HRESULT SetProperties(const wchar_t* const* names, const PROPVARIANT* values,
                                  UInt32 numProps) = 0;
};

struct IArchiveOpenCallback : IUnknown {
    virtual HRESULT SetTotal(const UInt64* files, const UInt64* bytes) = 0;
    virtual HRESULT SetCompleted(const UInt64* files, const UInt64* bytes) = 0;
};

struct IArchiveExtractCallback : IProgress {
    virtual HRESULT GetStream(UInt32 index, ISequentialOutStream** outStream, Int32 askExtractMode) = 0;
    virtual HRESULT PrepareOperation(Int32 askExtractMode) = 0;
    virtual HRESULT SetOperationResult(Int32 opRes) = 0;
};

struct IArchiveExtractCallbackMessage : IProgress {
    virtual HRESULT ReportExtractResult(UInt32 indexType, UInt32 index, Int32 opRes) = 0;
};

// The form in which current library builds report damage outside any item (a
// broken block after the last file, say); it derives from IUnknown alone.
struct IArchiveExtractCallbackMessage2 : IUnknown {
    virtual HRESULT ReportExtractResult(UInt32 indexType, UInt32 index, Int32 opRes) = 0;
};

// Asked by handlers of multi-volume formats while they open the first volume:
// GetProperty(kpidName) names the volume being opened, GetStream hands out a
// sibling volume by its file name (S_FALSE when there is none).
struct IArchiveOpenVolumeCallback : IUnknown {
    virtual HRESULT GetProperty(PROPID propID, PROPVARIANT* value) = 0;
    virtual HRESULT GetStream(const wchar_t* name, IInStream** inStream) = 0;
};

struct IArchiveOpenSetSubArchiveName : IUnknown {
    virtual HRESULT SetSubArchiveName(const wchar_t* name) = 0;
};

struct IInArchive : IUnknown {
    virtual HRESULT Open(IInStream* stream, const UInt64* maxCheckStartPosition,
                         IArchiveOpenCallback* openCallback) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT GetNumberOfItems(UInt32* numItems) = 0;
    virtual HRESULT GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value) = 0;
    virtual HRESULT Extract(const UInt32* indices, UInt32 numItems, Int32 testMode,
                            IArchiveExtractCallback* extractCallback) = 0;
    virtual HRESULT GetArchiveProperty(PROPID propID, PROPVARIANT* value) = 0;
    virtual HRESULT GetNumberOfProperties(UInt32* numProps) = 0;
    virtual HRESULT GetPropertyInfo(UInt32 index, BSTR* name, PROPID* propID, VARTYPE* varType) = 0;
    virtual HRESULT GetNumberOfArchiveProperties(UInt32* numProps) = 0;
    virtual HRESULT GetArchivePropertyInfo(UInt32 index, BSTR* name, PROPID* propID,
                                           VARTYPE* varType) = 0;
};

// Offered by readers that can hand out one item's data as a stream of its
// own, read as the caller goes (a compressed file's decoded content).
struct IInArchiveGetStream : IUnknown {
    virtual HRESULT GetStream(UInt32 index, ISequentialInStream** stream) = 0;
};

// Offered by readers that can read an archive front to back without seeking:
// the number of items is then unknown ((UInt32)-1) until Extract has passed
// them, and an item's properties can be read while it is being extracted.
struct IArchiveOpenSeq : IUnknown {
    virtual HRESULT OpenSeq(ISequentialInStream* stream) = 0;
};

struct IArchiveUpdateCallback : IProgress {
    virtual HRESULT GetUpdateItemInfo(UInt32 index, Int32* newData, Int32* newProps,
                                      UInt32* indexInArchive) = 0;
    virtual HRESULT GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value) = 0;
    virtual HRESULT GetStream(UInt32 index, ISequentialInStream** inStream) = 0;
    virtual HRESULT SetOperationResult(Int32 operationResult) = 0;
};

struct IOutArchive : IUnknown {
    virtual HRESULT UpdateItems(ISequentialOutStream* outStream, UInt32 numItems,
                                IArchiveUpdateCallback* updateCallback) = 0;
    virtual HRESULT GetFileTimeType(UInt32* type) = 0;
};

// Entry points of the library and of codec modules.
using MvIsArcFunc = UInt32 (*)(const Byte* data, std::size_t size);
using MvCreateObjectFunc = HRESULT (*)(const GUID* clsid, const GUID* iid, void** out);
using MvGetHandlerProperty2Func = HRESULT (*)(UInt32 formatIndex, PROPID propId, PROPVARIANT* value);
using MvGetNumberOfFormatsFunc = HRESULT (*)(UInt32* count);
using MvGetIsArcFunc = HRESULT (*)(UInt32 formatIndex, MvIsArcFunc* isArc);
using MvSetCodecsFunc = HRESULT (*)(ICompressCodecsInfo* codecs);
using MvGetModulePropFunc = HRESULT (*)(PROPID propId, PROPVARIANT* value);
using MvGetNumberOfMethodsFunc = HRESULT (*)(UInt32* count);
using MvGetMethodPropertyFunc = HRESULT (*)(UInt32 index, PROPID propId, PROPVARIANT* value);
using MvCreateCoderFunc = HRESULT (*)(UInt32 index, const GUID* iid, void** out);
