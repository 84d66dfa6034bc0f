// Presents the methods of every loaded codec module to the library as one list.
// The module list is fixed before the library sees the bridge, so the library's
// threads read it without a lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MvCodecModule.h"
#include "MvIUnknownImpl.h"
#include "MvInterfaces.h"

class MvExternalCodec : public ICompressCodecsInfo, public MvIUnknownImpl<MvExternalCodec> {
public:
    MvExternalCodec() = default;

    // Loading failures leave the bridge unchanged; always S_OK.
    HRESULT LoadModule(const std::string& path);
    // Whether a loaded module offers a decoder for the method with this id.
    bool OffersDecoder(UInt64 methodId) const;

    MV_IUNKNOWN_FORWARDERS(MvExternalCodec)

    HRESULT GetNumMethods(UInt32* numMethods) override;
    HRESULT GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value) override;
    HRESULT CreateDecoder(UInt32 index, const GUID* iid, void** coder) override;
    HRESULT CreateEncoder(UInt32 index, const GUID* iid, void** coder) override;

private:
    // The module owning a global method index and the module-local index, or null.
    const MvCodecModule* FindOwner(UInt32 index, UInt32& localIndex) const;

    struct Entry {
        UInt32 methodCount;
        std::unique_ptr<MvCodecModule> module;
    };
    std::vector<Entry> m_modules;
};
