// A delegate for both the open and the extract action that answers passwords
// from a scripted list and records every call, so that a test can check what
// the library asked and in which order.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "archive/MvArchiveExtractActionDelegate.h"
#include "archive/MvArchiveOpenActionDelegate.h"

class MvRecordingDelegate : public MvArchiveOpenActionDelegate, public MvArchiveExtractActionDelegate {
public:
    // Password requests take the scripted answers in order; the last answer
    // stays for every later request, as a user's once-given password does. With
    // no answer scripted, or at a scripted refusal, the request gets E_ABORT.
    void AddPassword(const std::wstring& password);
    void AddRefusal();
    // From the given call of the extraction's SetCompleted on (counting from 1),
    // the delegate answers E_ABORT, as a user's cancel would.
    void CancelAtCompleted(std::size_t call);

    // Every call as "Name(arguments)", in the order received.
    const std::vector<std::string>& Calls() const { return m_calls; }
    // Operation results of SetOperationResult, in order.
    const std::vector<Int32>& OperationResults() const { return m_operationResults; }
    std::size_t PasswordRequests() const { return m_passwordRequests; }
    std::size_t CountCalls(const std::string& call) const;
    // All calls on one line, for failure messages.
    std::string Transcript() const;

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
    void Record(const std::string& call) { m_calls.push_back(call); }
    // The answer for the current request; nullopt means refuse.
    std::optional<std::wstring> NextAnswer();

    std::deque<std::optional<std::wstring>> m_passwords;
    std::vector<std::string> m_calls;
    std::vector<Int32> m_operationResults;
    std::size_t m_passwordRequests = 0;
    std::size_t m_extractCompletedCalls = 0;
    std::size_t m_cancelAt = 0;  // 0: never cancel
};
