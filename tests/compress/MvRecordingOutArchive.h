// Wraps a real output handler and records the property calls that reach it, in
// order, as "name=TYPE:value". The update itself is passed straight through.
#pragma once

#include <string>
#include <vector>

#include "engine/MvIUnknownImpl.h"
#include "engine/MvInterfaces.h"

class MvRecordingOutArchive : public IOutArchive, public ISetProperties, public MvIUnknownImpl<MvRecordingOutArchive> {
public:
    // Takes over the caller's reference on inner. Without offersProperties the
    // wrapper answers as a handler that takes no properties.
    MvRecordingOutArchive(IOutArchive* inner, bool offersProperties);
    ~MvRecordingOutArchive() override;

    MV_IUNKNOWN_FORWARDERS(MvRecordingOutArchive)

    HRESULT UpdateItems(ISequentialOutStream* outStream, UInt32 numItems,
                        IArchiveUpdateCallback* updateCallback) override;
    HRESULT GetFileTimeType(UInt32* type) override;
    HRESULT SetProperties(const wchar_t* const* names, const PROPVARIANT* values, UInt32 numProps) override;

    std::vector<std::string> calls;
    int propertyQueries = 0;

private:
    IOutArchive* m_inner;
    bool m_offersProperties;
};
