/*
 * Drops the second pass's total and adds the first pass's count to each progress report before the
 * wrapped callback sees it.
 */
#include "MvContinuedExtractCallback.h"

#include "engine/MvBoundaryGuard.h"

MvContinuedExtractCallback::MvContinuedExtractCallback(IArchiveExtractCallback* callback,
                                                       UInt64 completedBefore)
    : MvForwardingExtractCallback(callback), m_completedBefore(completedBefore)
{
}

HRESULT MvContinuedExtractCallback::QueryInterface(const GUID& iid, void** out)
{
    return ForwardQuery(iid, out);
}

HRESULT MvContinuedExtractCallback::SetTotal(UInt64 /*total*/)
{
    return S_OK;
}

HRESULT MvContinuedExtractCallback::SetCompleted(const UInt64* completeValue)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        // A null value reports completedBefore alone: 500 done before and null now report 500.
        UInt64 completed = m_completedBefore + (completeValue != nullptr ? *completeValue : 0);
        return Callback().SetCompleted(&completed);
    });
}
