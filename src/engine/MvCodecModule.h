// One codec module loaded with the dynamic loader. Never unloaded: the library
// may hold coder objects from it until the process ends.
#pragma once

#include <memory>
#include <string>

#include "MvInterfaces.h"

class MvCodecModule {
public:
    // Null when the file cannot be loaded or path is not absolute: a relative
    // one would be looked up in the working folder.
    static std::unique_ptr<MvCodecModule> Load(const std::string& path);

    UInt32 MethodCount() const { return m_methodCount; }
    HRESULT GetMethodProperty(UInt32 localIndex, PROPID propId, PROPVARIANT* value) const;
    HRESULT CreateDecoder(UInt32 localIndex, const GUID* iid, void** out) const;
    HRESULT CreateEncoder(UInt32 localIndex, const GUID* iid, void** out) const;

private:
    MvCodecModule() = default;

    void* m_handle = nullptr;
    MvGetNumberOfMethodsFunc m_getNumberOfMethods = nullptr;
    MvGetMethodPropertyFunc m_getMethodProperty = nullptr;
    MvCreateCoderFunc m_createDecoder = nullptr;
    MvCreateCoderFunc m_createEncoder = nullptr;
    UInt32 m_methodCount = 0;
};
