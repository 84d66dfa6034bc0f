// What a single-stream writer (gzip, xz) is called back with when its one
// item is the tar stream coming through a pipe: a new item of unknown size
// whose data is the pipe's reading side. Progress and cancel come from the
// tar side, which stops the pipe.
#pragma once

#include "engine/MvComRef.h"
#include "engine/MvIUnknownImpl.h"
#include "engine/MvInterfaces.h"

class MvStreamPipe;

class MvPipeItemAction : public IArchiveUpdateCallback, public MvIUnknownImpl<MvPipeItemAction> {
public:
    // modificationTime: what the gzip header records.
    MvPipeItemAction(MvStreamPipe* pipe, FILETIME modificationTime);

    MV_IUNKNOWN_FORWARDERS(MvPipeItemAction)

    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completeValue) override;
    HRESULT GetUpdateItemInfo(UInt32 index, Int32* newData, Int32* newProps, UInt32* indexInArchive) override;
    HRESULT GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value) override;
    HRESULT GetStream(UInt32 index, ISequentialInStream** inStream) override;
    HRESULT SetOperationResult(Int32 operationResult) override;

private:
    MvComRef<MvStreamPipe> m_pipe;
    FILETIME m_modificationTime;
};
