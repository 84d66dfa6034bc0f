// One loaded copy of the archive library and its registry of formats. A library
// that cannot be loaded, or whose interface layout is not the one this program
// was built for, stays empty and is never called into.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MvArchiveFormat.h"
#include "MvInterfaces.h"

class MvArchiveLibrary {
public:
    // The format that takes content no signature claims, by its name: its
    // place in the list differs between builds of the library.
    static constexpr const wchar_t* kFallbackFormatName = L"Chm";

    MvArchiveLibrary() = default;
    MvArchiveLibrary(const MvArchiveLibrary&) = delete;
    MvArchiveLibrary& operator=(const MvArchiveLibrary&) = delete;

    void Load(const std::string& path);

    IOutArchive* CreateOutArchive(const GUID& classId) const;
    HRESULT CreateObject(const GUID& classId, const GUID& iid, void** out) const;
    HRESULT SetCodecs(ICompressCodecsInfo* codecs) const;
    // The path as the file system's bytes, whatever they are.
    const MvArchiveFormat* FindFormatForFile(const std::string& path) const;

    bool IsLoaded() const { return m_handle != nullptr; }
    // The absolute folder the loader took the library file from; empty when
    // the library is not loaded or the loader gave no absolute name.
    const std::string& Folder() const { return m_folder; }
    const std::vector<std::unique_ptr<MvArchiveFormat>>& Formats() const { return m_formats; }
    MvGetHandlerProperty2Func HandlerPropertyFunction() const { return m_getHandlerProperty2; }
    MvGetIsArcFunc IsArcFunction() const { return m_getIsArc; }

    // Whether the library itself decodes the method of this name, as it
    // names methods in archives it lists ("LZMA2", "BCJ", "7zAES"); codec
    // modules attached later are not counted.
    bool DecodesMethod(const std::wstring& name) const;

    // The library's own version ("26.02"); empty when it does not tell
    // (older builds lack the export).
    std::string VersionText() const;

    // 0: tables without destructor slots, 1: with them (older builds lack the export).
    static UInt32 InterfaceTypeOf(void* handle);
    // Major << 16 | minor, or 0 when the library does not tell.
    static UInt32 VersionOf(void* handle);

private:
    void Reset();
    void ReadDecoderNames(void* handle);

    void* m_handle = nullptr;
    std::string m_folder;
    UInt32 m_version = 0;
    MvCreateObjectFunc m_createObject = nullptr;
    MvGetHandlerProperty2Func m_getHandlerProperty2 = nullptr;
    MvGetNumberOfFormatsFunc m_getNumberOfFormats = nullptr;
    MvGetIsArcFunc m_getIsArc = nullptr;
    MvSetCodecsFunc m_setCodecs = nullptr;
    std::vector<std::unique_ptr<MvArchiveFormat>> m_formats;
    std::vector<std::wstring> m_decoderNames;
};
