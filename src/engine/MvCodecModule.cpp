/*
 * Opens one codec module, looks up its four exports, any of which may be absent, and caches its
 * method count. Each method wrapper checks its pointer before calling through it.
 */
#include "MvCodecModule.h"

#include <dlfcn.h>

namespace {
template <class Function>
Function LookUp(void* handle, const char* name)
{
    return reinterpret_cast<Function>(::dlsym(handle, name));
}
}  // namespace

std::unique_ptr<MvCodecModule> MvCodecModule::Load(const std::string& path)
{
    if (path.empty() || path[0] != '/') {
        return nullptr;
    }
    // Nothing here calls dlclose on the handle, so objects created from the module stay usable.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW);
    if (handle == nullptr) {
        return nullptr;
    }
    std::unique_ptr<MvCodecModule> module(new MvCodecModule());
    module->m_handle = handle;
    module->m_getNumberOfMethods = LookUp<MvGetNumberOfMethodsFunc>(handle, "GetNumberOfMethods");
    module->m_getMethodProperty = LookUp<MvGetMethodPropertyFunc>(handle, "GetMethodProperty");
    module->m_createDecoder = LookUp<MvCreateCoderFunc>(handle, "CreateDecoder");
    module->m_createEncoder = LookUp<MvCreateCoderFunc>(handle, "CreateEncoder");
    // Without GetNumberOfMethods, or if it writes nothing, the count stays 0 and the module
    // reports no methods.
    if (module->m_getNumberOfMethods != nullptr) {
        module->m_getNumberOfMethods(&module->m_methodCount);
    }
    return module;
}

// A module that announces methods but lacks one of the entry points answers
// E_NOTIMPL for it instead of jumping through a null pointer.
HRESULT MvCodecModule::GetMethodProperty(UInt32 localIndex, PROPID propId, PROPVARIANT* value) const
{
    return m_getMethodProperty ? m_getMethodProperty(localIndex, propId, value) : E_NOTIMPL;
}

HRESULT MvCodecModule::CreateDecoder(UInt32 localIndex, const GUID* iid, void** out) const
{
    return m_createDecoder ? m_createDecoder(localIndex, iid, out) : E_NOTIMPL;
}

HRESULT MvCodecModule::CreateEncoder(UInt32 localIndex, const GUID* iid, void** out) const
{
    return m_createEncoder ? m_createEncoder(localIndex, iid, out) : E_NOTIMPL;
}
