/*
 * Passes GetStream, PrepareOperation and SetOperationResult straight to the wrapped extraction
 * callback, and answers QueryInterface itself only for IUnknown and IArchiveExtractCallback, so
 * that calls through that interface, progress included, stay with this object.
 */
#include "MvForwardingExtractCallback.h"

#include "engine/MvIUnknownImpl.h"

MvForwardingExtractCallback::MvForwardingExtractCallback(IArchiveExtractCallback* callback) : m_callback(callback) {}

HRESULT MvForwardingExtractCallback::ForwardQuery(const GUID& iid, void** out)
{
    if (MvIsEqualGuid(iid, IID_IUnknown) || MvIsEqualGuid(iid, IID_IArchiveExtractCallback)) {
        return MvAnswerQuery(iid, out, {{IID_IArchiveExtractCallback, static_cast<IArchiveExtractCallback*>(this)}});
    }
    // Any other interface the library asks for, such as messages or passwords, comes from the
    // wrapped callback.
    return m_callback->QueryInterface(iid, out);
}

HRESULT MvForwardingExtractCallback::GetStream(UInt32 index, ISequentialOutStream** outStream, Int32 askExtractMode)
{
    return m_callback->GetStream(index, outStream, askExtractMode);
}

HRESULT MvForwardingExtractCallback::PrepareOperation(Int32 askExtractMode)
{
    return m_callback->PrepareOperation(askExtractMode);
}

HRESULT MvForwardingExtractCallback::SetOperationResult(Int32 opRes)
{
    return m_callback->SetOperationResult(opRes);
}
