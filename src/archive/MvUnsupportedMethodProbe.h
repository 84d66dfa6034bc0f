// A cheap test of whether the library can decode an opened archive's methods:
// a test extraction of every item that stops at the first item with data the
// library starts to decode (or that answers anything but "unsupported
// method"), so that it costs at most a little decoding of one item. Items
// without data (folders, empty files) do not count; an encrypted item ends it,
// for the library cannot try its method without the password.
#pragma once

#include "engine/MvIUnknownImpl.h"
#include "engine/MvInterfaces.h"

class MvUnsupportedMethodProbe : public IArchiveExtractCallback,
                                 public MvIUnknownImpl<MvUnsupportedMethodProbe> {
public:
    // True when the library reaches at least one item with data before the
    // first it can decode, so that they all answered "unsupported method" (the
    // probe ends at the first one it decodes).
    static bool LibraryLacksMethods(IInArchive* reader);

    explicit MvUnsupportedMethodProbe(IInArchive* reader);

    MV_IUNKNOWN_FORWARDERS(MvUnsupportedMethodProbe)

    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completeValue) override;
    HRESULT GetStream(UInt32 index, ISequentialOutStream** outStream, Int32 askExtractMode) override;
    HRESULT PrepareOperation(Int32 askExtractMode) override;
    HRESULT SetOperationResult(Int32 opRes) override;

    bool Unsupported() const { return m_unsupported > 0; }

private:
    bool HasData(UInt32 index) const;
    bool IsEncrypted(UInt32 index) const;

    IInArchive* m_reader;
    // The library's calls come on the thread of Extract, one after another.
    bool m_itemHasData = false;
    bool m_itemEncrypted = false;
    UInt64 m_unsupported = 0;
    UInt64 m_completed = 0;
    UInt64 m_itemStart = 0;
};
