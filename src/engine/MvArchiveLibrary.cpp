/*
 * Loads one archive library with the dynamic loader and keeps its entry points, folder, version,
 * formats and decoder names. Load works in a fixed order: Reset clears earlier state, the
 * interface type is checked before any other export is looked up, the required exports are
 * checked, and only then are formats and decoder names read. Until all of that succeeds the
 * pointers stay null, so the wrappers answer E_FAIL or null.
 */
#include "MvArchiveLibrary.h"

#include <algorithm>
#include <cstdio>

#include <dlfcn.h>
#include <link.h>

#include "MvBstr.h"
#include "MvComTypes.h"
#include "MvFileBase.h"
#include "MvPropVariant.h"
#include "mv_com_config.h"

namespace {
constexpr PROPID kModulePropInterfaceType = 0;
constexpr PROPID kModulePropVersion = 1;

// Casts a dlsym result to the entry point's function type; null when the export is absent.
template <class Function>
Function LookUp(void* handle, const char* name)
{
    return reinterpret_cast<Function>(::dlsym(handle, name));
}

// The folder of the file the loader actually mapped for handle, which a bare
// name found through the run path does not tell.
std::string LoadedFolder(void* handle)
{
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr ||
        map->l_name[0] != '/') {
        return std::string();
    }
    const std::string name(map->l_name);
    const std::size_t slash = name.rfind('/');
    // "/opt/x/lib.so" gives "/opt/x"; a file directly under the root has its slash at 0 and gives
    // "/" rather than an empty string.
    return slash == 0 ? std::string("/") : name.substr(0, slash);
}
}  // namespace

UInt32 MvArchiveLibrary::InterfaceTypeOf(void* handle)
{
    const auto getModuleProp = LookUp<MvGetModulePropFunc>(handle, "GetModuleProp");
    // A library without GetModuleProp, or one answering with anything but a VT_UI4, is taken as
    // type 1.
    if (getModuleProp == nullptr) {
        return 1;
    }
    MvPropVariant value;
    if (getModuleProp(kModulePropInterfaceType, &value) != S_OK || value.vt != VT_UI4) {
        return 1;
    }
    return value.ulVal;
}

UInt32 MvArchiveLibrary::VersionOf(void* handle)
{
    const auto getModuleProp = LookUp<MvGetModulePropFunc>(handle, "GetModuleProp");
    MvPropVariant value;
    if (getModuleProp == nullptr || getModuleProp(kModulePropVersion, &value) != S_OK || value.vt != VT_UI4) {
        return 0;
    }
    return value.ulVal;
}

std::string MvArchiveLibrary::VersionText() const
{
    if (m_version == 0) {
        return std::string();
    }
    // Major in the upper half, minor in the lower, as 7-Zip writes it: 26.02.
    char text[32];
    // (9 << 16) | 5 prints "9.05", because %02u pads a minor below ten.
    std::snprintf(text, sizeof text, "%u.%02u", m_version >> 16, m_version & 0xFFFFu);
    return text;
}

// Only forgets the handle; closing it is left to the caller, as Load does on each failure.
void MvArchiveLibrary::Reset()
{
    m_version = 0;
    m_formats.clear();
    m_decoderNames.clear();
    m_handle = nullptr;
    m_folder.clear();
    m_createObject = nullptr;
    m_getHandlerProperty2 = nullptr;
    m_getNumberOfFormats = nullptr;
    m_getIsArc = nullptr;
    m_setCodecs = nullptr;
}

void MvArchiveLibrary::Load(const std::string& path)
{
    Reset();
    // RTLD_NOW resolves every symbol at open time, so an unresolved dependency fails here rather
    // than at a later call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW);
    if (handle == nullptr) {
        return;
    }
    // A table layout other than the compiled one would make every call land in
    // the wrong slot, so such a library is never called into.
    if (InterfaceTypeOf(handle) != MV_COM_INTERFACE_TYPE) {
        ::dlclose(handle);
        return;
    }
    m_createObject = LookUp<MvCreateObjectFunc>(handle, "CreateObject");
    m_getHandlerProperty2 = LookUp<MvGetHandlerProperty2Func>(handle, "GetHandlerProperty2");
    m_getNumberOfFormats = LookUp<MvGetNumberOfFormatsFunc>(handle, "GetNumberOfFormats");
    m_getIsArc = LookUp<MvGetIsArcFunc>(handle, "GetIsArc");
    m_setCodecs = LookUp<MvSetCodecsFunc>(handle, "SetCodecs");
    // CreateObject and SetCodecs may be missing, and their wrappers then return E_FAIL; these
    // three are required, and a library lacking any is closed and left fully reset.
    if (m_getHandlerProperty2 == nullptr || m_getNumberOfFormats == nullptr || m_getIsArc == nullptr) {
        Reset();
        ::dlclose(handle);
        return;
    }
    m_handle = handle;
    m_folder = LoadedFolder(handle);
    m_version = VersionOf(handle);
    UInt32 count = 0;
    // count starts at 0, so a call that leaves it unwritten gives an empty format list.
    m_getNumberOfFormats(&count);
    m_formats.reserve(count);
    for (UInt32 i = 0; i < count; ++i) {
        // Each format is built with this library and its index; copying is deleted, which also
        // rules out moving, so this object keeps its address.
        m_formats.push_back(std::make_unique<MvArchiveFormat>(this, i));
    }
    ReadDecoderNames(handle);
}

void MvArchiveLibrary::ReadDecoderNames(void* handle)
{
    const auto getNumberOfMethods = LookUp<MvGetNumberOfMethodsFunc>(handle, "GetNumberOfMethods");
    const auto getMethodProperty = LookUp<MvGetMethodPropertyFunc>(handle, "GetMethodProperty");
    UInt32 count = 0;
    // Both exports are optional; without either, or on a failed count, the list stays empty and
    // DecodesMethod answers false for every name.
    if (getNumberOfMethods == nullptr || getMethodProperty == nullptr || getNumberOfMethods(&count) != S_OK) {
        return;
    }
    for (UInt32 i = 0; i < count; ++i) {
        MvPropVariant name;
        MvPropVariant decoder;
        const bool named = getMethodProperty(i, MvMethodProp::kName, &name) == S_OK && name.vt == VT_BSTR &&
                           name.bstrVal != nullptr;
        const bool decodes = getMethodProperty(i, MvMethodProp::kDecoderIsAssigned, &decoder) == S_OK &&
                             decoder.vt == VT_BOOL && decoder.boolVal != VARIANT_FALSE;
        // A method counts only with a non-null BSTR name and a VT_BOOL flag other than
        // VARIANT_FALSE, so any nonzero flag counts, not just VARIANT_TRUE.
        if (named && decodes) {
            m_decoderNames.push_back(mvcom::BstrToWString(name.bstrVal));
        }
    }
}

bool MvArchiveLibrary::DecodesMethod(const std::wstring& name) const
{
    return std::find(m_decoderNames.begin(), m_decoderNames.end(), name) != m_decoderNames.end();
}

HRESULT MvArchiveLibrary::CreateObject(const GUID& classId, const GUID& iid, void** out) const
{
    if (m_createObject == nullptr) {
        return E_FAIL;
    }
    return m_createObject(&classId, &iid, out);
}

IOutArchive* MvArchiveLibrary::CreateOutArchive(const GUID& classId) const
{
    void* out = nullptr;
    // Only S_OK yields an object, so S_FALSE or any error gives null; the pointer is passed on as
    // the library handed it out, with no AddRef here.
    if (CreateObject(classId, IID_IOutArchive, &out) != S_OK) {
        return nullptr;
    }
    return static_cast<IOutArchive*>(out);
}

HRESULT MvArchiveLibrary::SetCodecs(ICompressCodecsInfo* codecs) const
{
    return m_setCodecs ? m_setCodecs(codecs) : E_FAIL;
}

const MvArchiveFormat* MvArchiveLibrary::FindFormatForFile(const std::string& path) const
{
    for (const auto& format : m_formats) {
        if (format->MatchFile(path)) {
            return format.get();
        }
    }
    // Reached only when no format's own match claimed the file; null if the library has no format
    // of the fallback name.
    for (const auto& format : m_formats) {
        if (format->Name() == kFallbackFormatName) {
            return format.get();
        }
    }
    return nullptr;
}
