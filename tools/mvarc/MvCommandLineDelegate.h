// Answers the library's questions for mvarc: a fixed password (or a refusal when
// none was given) and any per-item failure turned into a failed run, so that a
// damaged item or a wrong password never ends as success.
#pragma once

#include <string>

#include "archive/MvArchiveExtractActionDelegate.h"
#include "archive/MvArchiveOpenActionDelegate.h"

class MvCommandLineDelegate : public MvArchiveOpenActionDelegate, public MvArchiveExtractActionDelegate {
public:
    MvCommandLineDelegate(bool hasPassword, std::wstring password);

    HRESULT SetTotal(const UInt64* files, const UInt64* bytes) override;
    HRESULT SetCompleted(const UInt64* files, const UInt64* bytes) override;
    HRESULT SetSubArchiveName(const wchar_t* name) override;
    HRESULT CryptoGetTextPassword(BSTR* password) override;
    HRESULT CryptoGetTextPassword2(Int32* passwordIsDefined, BSTR* password) override;

    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    HRESULT PrepareOperation(Int32 askExtractMode) override;
    HRESULT SetOperationResult(Int32 operationResult) override;
    HRESULT ReportExtractResult(UInt32 indexType, UInt32 index, Int32 operationResult) override;

private:
    bool m_hasPassword;
    std::wstring m_password;
};
