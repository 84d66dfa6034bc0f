#include "MvExternalCodec.h"

#include "MvBoundaryGuard.h"

HRESULT MvExternalCodec::LoadModule(const std::string& path)
{
    std::unique_ptr<MvCodecModule> module = MvCodecModule::Load(path);
    if (module) {
        const UInt32 count = module->MethodCount();
        m_modules.push_back(Entry{count, std::move(module)});
    }
    return S_OK;
}

HRESULT MvExternalCodec::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_ICompressCodecsInfo, static_cast<ICompressCodecsInfo*>(this)}});
}

const MvCodecModule* MvExternalCodec::FindOwner(UInt32 index, UInt32& localIndex) const
{
    UInt64 base = 0;
    for (const Entry& entry : m_modules) {
        if (index < base + entry.methodCount) {
            localIndex = static_cast<UInt32>(index - base);
            return entry.module.get();
        }
        base += entry.methodCount;
    }
    return nullptr;
}

HRESULT MvExternalCodec::GetNumMethods(UInt32* numMethods)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        UInt32 total = 0;
        for (const Entry& entry : m_modules) {
            total += entry.methodCount;
        }
        *numMethods = total;
        return S_OK;
    });
}

HRESULT MvExternalCodec::GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        UInt32 localIndex = 0;
        const MvCodecModule* owner = FindOwner(index, localIndex);
        return owner ? owner->GetMethodProperty(localIndex, propID, value) : E_FAIL;
    });
}

HRESULT MvExternalCodec::CreateDecoder(UInt32 index, const GUID* iid, void** coder)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        UInt32 localIndex = 0;
        const MvCodecModule* owner = FindOwner(index, localIndex);
        return owner ? owner->CreateDecoder(localIndex, iid, coder) : E_FAIL;
    });
}

HRESULT MvExternalCodec::CreateEncoder(UInt32 index, const GUID* iid, void** coder)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        UInt32 localIndex = 0;
        const MvCodecModule* owner = FindOwner(index, localIndex);
        return owner ? owner->CreateEncoder(localIndex, iid, coder) : E_FAIL;
    });
}
