/*
 * Gathers loaded codec modules into one list and answers the library's ICompressCodecsInfo calls
 * from it, turning a global method index into a module and its local index. LoadModule fills the
 * list before the library is handed the object. Every callback runs inside MvBoundaryGuard, so no
 * exception reaches the library.
 */
#include "MvExternalCodec.h"

#include "MvBoundaryGuard.h"
#include "MvPropVariant.h"

HRESULT MvExternalCodec::LoadModule(const std::string& path)
{
    std::unique_ptr<MvCodecModule> module = MvCodecModule::Load(path);
    if (module) {
        const UInt32 count = module->MethodCount();
        // The count is read once here, and every later index lookup uses this cached value.
        m_modules.push_back(Entry{count, std::move(module)});
    }
    return S_OK;
}

bool MvExternalCodec::OffersDecoder(UInt64 methodId) const
{
    for (const Entry& entry : m_modules) {
        for (UInt32 local = 0; local < entry.methodCount; ++local) {
            MvPropVariant id;
            if (entry.module->GetMethodProperty(local, MvMethodProp::kId, &id) != S_OK || id.vt != VT_UI8 ||
                id.uhVal != methodId) {
                continue;
            }
            // A module that does not say otherwise decodes what it lists.
            MvPropVariant decoder;
            // The result is not checked: an answer that is not VT_BOOL counts as a decoder, and
            // only an explicit VARIANT_FALSE rules the method out.
            entry.module->GetMethodProperty(local, MvMethodProp::kDecoderIsAssigned, &decoder);
            if (decoder.vt != VT_BOOL || decoder.boolVal != VARIANT_FALSE) {
                return true;
            }
        }
    }
    return false;
}

HRESULT MvExternalCodec::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_ICompressCodecsInfo, static_cast<ICompressCodecsInfo*>(this)}});
}

const MvCodecModule* MvExternalCodec::FindOwner(UInt32 index, UInt32& localIndex) const
{
    // This is 64-bit so that adding counts cannot wrap. With counts 3 and 2, index 4 lands in the
    // second module at local index 1, and index 5 gives null.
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
        // An index past the last module's methods gives E_FAIL.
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
