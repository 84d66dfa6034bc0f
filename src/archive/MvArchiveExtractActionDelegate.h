// Receives progress, per-item results and password requests while an archive
// is being extracted. Called on the extracting thread. Every operation has a
// default, so a delegate overrides only what it cares about: progress and item
// results are taken as they come, and a password question is refused, since
// nobody is there to answer it.
#pragma once

#include "engine/MvComTypes.h"

class MvArchiveItem;

class MvArchiveExtractActionDelegate {
public:
    virtual ~MvArchiveExtractActionDelegate() = default;
    virtual HRESULT SetTotal(UInt64 /*total*/) { return S_OK; }
    virtual HRESULT SetCompleted(const UInt64* /*completed*/) { return S_OK; }
    // A file of the archive is about to be written.
    virtual void ItemStarted(const MvArchiveItem& /*item*/) {}
    virtual HRESULT PrepareOperation(Int32 /*askExtractMode*/) { return S_OK; }
    virtual HRESULT SetOperationResult(Int32 /*operationResult*/) { return S_OK; }
    virtual HRESULT ReportExtractResult(UInt32 /*indexType*/, UInt32 /*index*/, Int32 /*operationResult*/)
    {
        return S_OK;
    }
    virtual HRESULT CryptoGetTextPassword(BSTR* /*password*/) { return E_ABORT; }
};
