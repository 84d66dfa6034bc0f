#include "MvContinuedExtractCallback.h"

#include "engine/MvBoundaryGuard.h"

MvContinuedExtractCallback::MvContinuedExtractCallback(IArchiveExtractCallback* callback,
                                                       UInt64 completedBefore)
    : m_callback(callback), m_completedBefore(completedBefore)
{
}

HRESULT MvContinuedExtractCallback::QueryInterface(const GUID& iid, void** out)
{
    if (MvIsEqualGuid(iid, IID_IUnknown) || MvIsEqualGuid(iid, IID_IArchiveExtractCallback)) {
        return MvAnswerQuery(iid, out,
                             {{IID_IArchiveExtractCallback, static_cast<IArchiveExtractCallback*>(this)}});
    }
    return m_callback->QueryInterface(iid, out);
}

HRESULT MvContinuedExtractCallback::SetTotal(UInt64 /*total*/)
{
    return S_OK;
}

HRESULT MvContinuedExtractCallback::SetCompleted(const UInt64* completeValue)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        UInt64 completed = m_completedBefore + (completeValue != nullptr ? *completeValue : 0);
        return m_callback->SetCompleted(&completed);
    });
}

HRESULT MvContinuedExtractCallback::GetStream(UInt32 index, ISequentialOutStream** outStream,
                                              Int32 askExtractMode)
{
    return m_callback->GetStream(index, outStream, askExtractMode);
}

HRESULT MvContinuedExtractCallback::PrepareOperation(Int32 askExtractMode)
{
    return m_callback->PrepareOperation(askExtractMode);
}

HRESULT MvContinuedExtractCallback::SetOperationResult(Int32 opRes)
{
    return m_callback->SetOperationResult(opRes);
}
