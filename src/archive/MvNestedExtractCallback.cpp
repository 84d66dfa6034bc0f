/*
 * Passes an inner reader's progress on to the extraction callback as the outer file's size and
 * read position, turning each completed report into a fresh position reading.
 */
#include "MvNestedExtractCallback.h"

#include <algorithm>

#include "engine/MvBoundaryGuard.h"

MvNestedExtractCallback::MvNestedExtractCallback(IArchiveExtractCallback* callback, std::function<UInt64()> position,
                                                 UInt64 fileSize)
    : MvForwardingExtractCallback(callback), m_position(std::move(position)), m_fileSize(fileSize)
{
}

HRESULT MvNestedExtractCallback::QueryInterface(const GUID& iid, void** out)
{
    return ForwardQuery(iid, out);
}

HRESULT MvNestedExtractCallback::Announce()
{
    return Callback().SetTotal(m_fileSize);
}

HRESULT MvNestedExtractCallback::ReportPosition()
{
    // The position is capped at the file size and never falls back: with a file size of 100, a
    // position of 120 reports 100, and a later 90 still reports 100.
    m_reported = std::max(m_reported, std::min(m_position(), m_fileSize));
    return Callback().SetCompleted(&m_reported);
}

HRESULT MvNestedExtractCallback::ReportEnd()
{
    m_reported = m_fileSize;
    return Callback().SetCompleted(&m_reported);
}

HRESULT MvNestedExtractCallback::SetTotal(UInt64 /*total*/)
{
    // The inner total is ignored; Announce has already given the file's size.
    return S_OK;
}

HRESULT MvNestedExtractCallback::SetCompleted(const UInt64* /*completeValue*/)
{
    return MvBoundaryGuard([&]() -> HRESULT { return ReportPosition(); });
}
