// Receives progress, per-item results and password requests while an archive
// is being extracted. Called on the extracting thread.
#pragma once

#include "../engine/MvComTypes.h"

class MvArchiveExtractActionDelegate {
public:
    virtual ~MvArchiveExtractActionDelegate() = default;
    virtual HRESULT SetTotal(UInt64 total) = 0;
    virtual HRESULT SetCompleted(const UInt64* completed) = 0;
    virtual HRESULT PrepareOperation(Int32 askExtractMode) = 0;
    virtual HRESULT SetOperationResult(Int32 operationResult) = 0;
    virtual HRESULT ReportExtractResult(UInt32 indexType, UInt32 index, Int32 operationResult) = 0;
    virtual HRESULT CryptoGetTextPassword(BSTR* password) = 0;
};
