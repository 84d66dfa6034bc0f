// Receives the library's questions while an archive is being opened. Called on
// the thread that runs the open; the implementer does its own hand-over.
#pragma once

#include "../engine/MvComTypes.h"

class MvArchiveOpenActionDelegate {
public:
    virtual ~MvArchiveOpenActionDelegate() = default;
    virtual HRESULT SetTotal(const UInt64* files, const UInt64* bytes) = 0;
    virtual HRESULT SetCompleted(const UInt64* files, const UInt64* bytes) = 0;
    virtual HRESULT SetSubArchiveName(const wchar_t* name) = 0;
    virtual HRESULT CryptoGetTextPassword(BSTR* password) = 0;
    virtual HRESULT CryptoGetTextPassword2(Int32* passwordIsDefined, BSTR* password) = 0;
};
