#include "MvNestedExtractCallback.h"

#include <algorithm>

#include "engine/MvBoundaryGuard.h"

MvNestedExtractCallback::MvNestedExtractCallback(IArchiveExtractCallback* callback, std::function<UInt64()> position,
                                                 UInt64 fileSize)
    : m_callback(callback), m_position(std::move(position)), m_fileSize(fileSize)
{
}

HRESULT MvNestedExtractCallback::QueryInterface(const GUID& iid, void** out)
{
    if (MvIsEqualGuid(iid, IID_IUnknown) || MvIsEqualGuid(iid, IID_IArchiveExtractCallback)) {
        return MvAnswerQuery(iid, out,
                             {{IID_IArchiveExtractCallback, static_cast<IArchiveExtractCallback*>(this)}});
    }
    return m_callback->QueryInterface(iid, out);
}

HRESULT MvNestedExtractCallback::Announce()
{
    return m_callback->SetTotal(m_fileSize);
}

HRESULT MvNestedExtractCallback::ReportPosition()
{
    m_reported = std::max(m_reported, std::min(m_position(), m_fileSize));
    return m_callback->SetCompleted(&m_reported);
}

HRESULT MvNestedExtractCallback::ReportEnd()
{
    m_reported = m_fileSize;
    return m_callback->SetCompleted(&m_reported);
}

HRESULT MvNestedExtractCallback::SetTotal(UInt64 /*total*/)
{
    return S_OK;
}

HRESULT MvNestedExtractCallback::SetCompleted(const UInt64* /*completeValue*/)
{
    return MvBoundaryGuard([&]() -> HRESULT { return ReportPosition(); });
}

HRESULT MvNestedExtractCallback::GetStream(UInt32 index, ISequentialOutStream** outStream, Int32 askExtractMode)
{
    return m_callback->GetStream(index, outStream, askExtractMode);
}

HRESULT MvNestedExtractCallback::PrepareOperation(Int32 askExtractMode)
{
    return m_callback->PrepareOperation(askExtractMode);
}

HRESULT MvNestedExtractCallback::SetOperationResult(Int32 opRes)
{
    return m_callback->SetOperationResult(opRes);
}
