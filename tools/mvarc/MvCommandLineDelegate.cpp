/*
 * Serves the archive engine's callbacks for the command line: progress and operation-start calls
 * are accepted and ignored, password requests are answered from the password given at
 * construction, and any item result other than success becomes E_FAIL.
 */
#include "MvCommandLineDelegate.h"

#include "engine/MvBstr.h"

MvCommandLineDelegate::MvCommandLineDelegate(bool hasPassword, std::wstring password)
    : m_hasPassword(hasPassword), m_password(std::move(password))
{
}

HRESULT MvCommandLineDelegate::SetTotal(const UInt64*, const UInt64*)
{
    return S_OK;
}

HRESULT MvCommandLineDelegate::SetCompleted(const UInt64*, const UInt64*)
{
    return S_OK;
}

HRESULT MvCommandLineDelegate::SetSubArchiveName(const wchar_t*)
{
    return S_OK;
}

HRESULT MvCommandLineDelegate::CryptoGetTextPassword(BSTR* password)
{
    if (!m_hasPassword) {
        // With no password supplied there is no one to ask, so the request aborts the operation.
        return E_ABORT;
    }
    *password = mvcom::SysAllocString(m_password.c_str());
    return *password != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Fills both outputs every time: without a password the flag is 0 and the string is empty; with
// one, the flag is -1.
HRESULT MvCommandLineDelegate::CryptoGetTextPassword2(Int32* passwordIsDefined, BSTR* password)
{
    *passwordIsDefined = m_hasPassword ? -1 : 0;
    *password = mvcom::SysAllocString(m_hasPassword ? m_password.c_str() : L"");
    return *password != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT MvCommandLineDelegate::SetTotal(UInt64)
{
    return S_OK;
}

HRESULT MvCommandLineDelegate::SetCompleted(const UInt64*)
{
    return S_OK;
}

HRESULT MvCommandLineDelegate::PrepareOperation(Int32)
{
    return S_OK;
}

HRESULT MvCommandLineDelegate::SetOperationResult(Int32 operationResult)
{
    return operationResult == NArchive::NExtract::NOperationResult::kOK ? S_OK : E_FAIL;
}

HRESULT MvCommandLineDelegate::ReportExtractResult(UInt32, UInt32, Int32 operationResult)
{
    return operationResult == NArchive::NExtract::NOperationResult::kOK ? S_OK : E_FAIL;
}
