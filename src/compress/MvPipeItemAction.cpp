/*
 * Answers a single-stream writer's callbacks for one new item, index 0. The item's properties are
 * fixed, and its data are the pipe's reading side. Progress and result calls are accepted and
 * ignored.
 */
#include "MvPipeItemAction.h"

#include "engine/MvBoundaryGuard.h"
#include "engine/MvPropVariant.h"
#include "MvStreamPipe.h"

MvPipeItemAction::MvPipeItemAction(MvStreamPipe* pipe, FILETIME modificationTime)
    : m_pipe(pipe), m_modificationTime(modificationTime)
{
}

HRESULT MvPipeItemAction::QueryInterface(const GUID& iid, void** out)
{
    return MvAnswerQuery(iid, out, {{IID_IArchiveUpdateCallback, static_cast<IArchiveUpdateCallback*>(this)}});
}

HRESULT MvPipeItemAction::SetTotal(UInt64 /*total*/)
{
    return S_OK;
}

HRESULT MvPipeItemAction::SetCompleted(const UInt64* /*completeValue*/)
{
    return S_OK;
}

HRESULT MvPipeItemAction::GetUpdateItemInfo(UInt32 /*index*/, Int32* newData, Int32* newProps,
                                            UInt32* indexInArchive)
{
    // The item is always new data with new properties, so there is no index into an existing
    // archive.
    if (newData != nullptr) {
        *newData = 1;
    }
    if (newProps != nullptr) {
        *newProps = 1;
    }
    if (indexInArchive != nullptr) {
        *indexInArchive = kMvNoIndexInArchive;
    }
    return S_OK;
}

HRESULT MvPipeItemAction::GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value)
{
    return MvBoundaryGuard([&]() -> HRESULT {
        // Only item 0 exists.
        if (value == nullptr || index != 0) {
            return E_INVALIDARG;
        }
        MvPropVariant property;
        switch (propID) {
        case kpidIsDir:
            property.SetBool(false);
            break;
        case kpidMTime:
            property.SetFileTime(m_modificationTime);
            break;
        case kpidSize:
            // The writers insist on a size, which is not known before the
            // tar stream ends: the largest one says so.
            property.SetUInt64(~UInt64(0));
            break;
        default:
            // No name, as tar czf writes none.
            return S_OK;
        }
        return property.Detach(value);
    });
}

HRESULT MvPipeItemAction::GetStream(UInt32 index, ISequentialInStream** inStream)
{
    if (inStream == nullptr || index != 0) {
        return E_INVALIDARG;
    }
    // The caller receives its own reference and releases it; m_pipe keeps the one this object
    // holds.
    ISequentialInStream* reading = m_pipe.Get();
    reading->AddRef();
    *inStream = reading;
    return S_OK;
}

HRESULT MvPipeItemAction::SetOperationResult(Int32 /*operationResult*/)
{
    return S_OK;
}
