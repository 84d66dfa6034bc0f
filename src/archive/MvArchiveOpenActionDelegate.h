// Receives the library's questions while an archive is being opened. Called on
// the thread that runs the open; the implementer does its own hand-over. Every
// operation has a default, so a delegate overrides only what it cares about:
// progress and names are taken as they come, and a password question is
// refused, since nobody is there to answer it.
#pragma once

#include "engine/MvComTypes.h"

class MvArchiveOpenActionDelegate {
public:
    virtual ~MvArchiveOpenActionDelegate() = default;
    virtual HRESULT SetTotal(const UInt64* /*files*/, const UInt64* /*bytes*/) { return S_OK; }
    virtual HRESULT SetCompleted(const UInt64* /*files*/, const UInt64* /*bytes*/) { return S_OK; }
    virtual HRESULT SetSubArchiveName(const wchar_t* /*name*/) { return S_OK; }
    virtual HRESULT CryptoGetTextPassword(BSTR* /*password*/) { return E_ABORT; }

    // The same question with a "defined" flag: the answer of CryptoGetTextPassword,
    // marked as defined when there is one.
    virtual HRESULT CryptoGetTextPassword2(Int32* passwordIsDefined, BSTR* password)
    {
        const HRESULT result = CryptoGetTextPassword(password);
        if (result == S_OK) {
            *passwordIsDefined = -1;
        }
        return result;
    }
};
