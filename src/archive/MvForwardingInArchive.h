// A reader that stands in front of the library's opened reader and hands it
// every call; readers derived from it answer some calls themselves (the
// properties or the extraction of some items) and keep the library's item
// table for the rest. Reference counting is the derived class's.
#pragma once

#include "engine/MvComRef.h"
#include "engine/MvInterfaces.h"

class MvForwardingInArchive : public IInArchive {
public:
    HRESULT Open(IInStream* stream, const UInt64* maxCheckStartPosition, IArchiveOpenCallback* openCallback) override;
    HRESULT Close() override;
    HRESULT GetNumberOfItems(UInt32* numItems) override;
    HRESULT GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value) override;
    HRESULT Extract(const UInt32* indices, UInt32 numItems, Int32 testMode,
                    IArchiveExtractCallback* extractCallback) override;
    HRESULT GetArchiveProperty(PROPID propID, PROPVARIANT* value) override;
    HRESULT GetNumberOfProperties(UInt32* numProps) override;
    HRESULT GetPropertyInfo(UInt32 index, BSTR* name, PROPID* propID, VARTYPE* varType) override;
    HRESULT GetNumberOfArchiveProperties(UInt32* numProps) override;
    HRESULT GetArchivePropertyInfo(UInt32 index, BSTR* name, PROPID* propID, VARTYPE* varType) override;

protected:
    // listing: the library's opened reader (a reference is taken).
    explicit MvForwardingInArchive(IInArchive* listing) : m_listing(listing) {}
    ~MvForwardingInArchive() = default;

    MvComRef<IInArchive> m_listing;
};
