// The part of an extraction callback that stands between the library and the
// extraction's own callback and changes only how progress is counted: items,
// their streams and results, and every interface the library asks for beyond
// IArchiveExtractCallback (messages, passwords), are the extraction's own.
// A subclass says what SetTotal and SetCompleted report.
#pragma once

#include "engine/MvComRef.h"
#include "engine/MvInterfaces.h"

class MvForwardingExtractCallback : public IArchiveExtractCallback {
public:
    HRESULT GetStream(UInt32 index, ISequentialOutStream** outStream, Int32 askExtractMode) override;
    HRESULT PrepareOperation(Int32 askExtractMode) override;
    HRESULT SetOperationResult(Int32 opRes) override;

protected:
    // A reference to callback is taken.
    explicit MvForwardingExtractCallback(IArchiveExtractCallback* callback);
    ~MvForwardingExtractCallback() = default;

    // The subclass's QueryInterface: this object for IArchiveExtractCallback,
    // the extraction's callback for anything else.
    HRESULT ForwardQuery(const GUID& iid, void** out);

    IArchiveExtractCallback& Callback() const { return *m_callback.Get(); }

private:
    const MvComRef<IArchiveExtractCallback> m_callback;
};
