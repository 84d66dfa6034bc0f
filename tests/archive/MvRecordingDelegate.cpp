/*
 * Serves as both the open and the extract delegate, recording each callback as text in m_calls so
 * that tests can compare transcripts and counts. Password callbacks take scripted answers from
 * m_passwords through NextAnswer. The extraction's SetCompleted counts its calls and returns
 * E_ABORT from m_cancelAt on. The other callbacks only record and return S_OK.
 */
#include "MvRecordingDelegate.h"

#include <algorithm>

#include "engine/MvBstr.h"

namespace {

std::string Count(const UInt64* value)
{
    // A null pointer prints as "null", so "OpenSetTotal(null,3)" is told apart from a count of 0.
    return value == nullptr ? "null" : std::to_string(*value);
}

}  // namespace

void MvRecordingDelegate::AddPassword(const std::wstring& password)
{
    m_passwords.push_back(password);
}

void MvRecordingDelegate::AddRefusal()
{
    // A refusal is a nullopt entry, which NextAnswer hands back as "refuse".
    m_passwords.push_back(std::nullopt);
}

std::optional<std::wstring> MvRecordingDelegate::NextAnswer()
{
    if (m_passwords.empty()) {
        return std::nullopt;
    }
    std::optional<std::wstring> answer = m_passwords.front();
    // The last entry is never removed. With the script "a", "b", requests get a, b, b, b; a final
    // refusal likewise repeats forever.
    if (m_passwords.size() > 1) {
        m_passwords.pop_front();
    }
    return answer;
}

void MvRecordingDelegate::CancelAtCompleted(std::size_t call)
{
    m_cancelAt = call;
}

std::size_t MvRecordingDelegate::CountCalls(const std::string& call) const
{
    // Counts exact matches, arguments included, so "SetTotal(5)" and "SetTotal(6)" are counted
    // separately.
    return static_cast<std::size_t>(std::count(m_calls.begin(), m_calls.end(), call));
}

std::string MvRecordingDelegate::Transcript() const
{
    std::string transcript;
    for (const std::string& call : m_calls) {
        // Every call is followed by a space, the last one included.
        transcript += call + " ";
    }
    return transcript;
}

HRESULT MvRecordingDelegate::SetTotal(const UInt64* files, const UInt64* bytes)
{
    // The "Open" prefix separates these from the extract delegate's SetTotal and SetCompleted,
    // which share their names.
    Record("OpenSetTotal(" + Count(files) + "," + Count(bytes) + ")");
    return S_OK;
}

HRESULT MvRecordingDelegate::SetCompleted(const UInt64* files, const UInt64* bytes)
{
    Record("OpenSetCompleted(" + Count(files) + "," + Count(bytes) + ")");
    return S_OK;
}

HRESULT MvRecordingDelegate::SetSubArchiveName(const wchar_t* name)
{
    // Only whether a name was given is recorded, not its text.
    Record("SetSubArchiveName(" + std::string(name ? "name" : "null") + ")");
    return S_OK;
}

HRESULT MvRecordingDelegate::CryptoGetTextPassword(BSTR* password)
{
    Record("CryptoGetTextPassword");
    // Counted before answering, so refusals count as requests too.
    ++m_passwordRequests;
    const std::optional<std::wstring> answer = NextAnswer();
    if (!answer) {
        return E_ABORT;
    }
    *password = mvcom::SysAllocString(answer->c_str());
    // A null allocation is reported as E_OUTOFMEMORY.
    return *password != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT MvRecordingDelegate::CryptoGetTextPassword2(Int32* passwordIsDefined, BSTR* password)
{
    Record("CryptoGetTextPassword2");
    ++m_passwordRequests;
    const std::optional<std::wstring> answer = NextAnswer();
    *passwordIsDefined = answer ? 1 : 0;
    *password = mvcom::SysAllocString(answer ? answer->c_str() : L"");
    return *password != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT MvRecordingDelegate::SetTotal(UInt64 total)
{
    Record("SetTotal(" + std::to_string(total) + ")");
    return S_OK;
}

HRESULT MvRecordingDelegate::SetCompleted(const UInt64* completed)
{
    ++m_extractCompletedCalls;
    Record("SetCompleted(" + Count(completed) + ")");
    // The counter rises first. With CancelAtCompleted(3), calls 1 and 2 get S_OK, and call 3 and
    // every later one get E_ABORT. A setting of 0 never cancels.
    return m_cancelAt != 0 && m_extractCompletedCalls >= m_cancelAt ? E_ABORT : S_OK;
}

HRESULT MvRecordingDelegate::PrepareOperation(Int32 askExtractMode)
{
    Record("PrepareOperation(" + std::to_string(askExtractMode) + ")");
    return S_OK;
}

HRESULT MvRecordingDelegate::SetOperationResult(Int32 operationResult)
{
    Record("SetOperationResult(" + std::to_string(operationResult) + ")");
    // Kept apart from m_calls so tests can compare the raw codes.
    m_operationResults.push_back(operationResult);
    return S_OK;
}

HRESULT MvRecordingDelegate::ReportExtractResult(UInt32 indexType, UInt32 index, Int32 operationResult)
{
    // Only recorded; these results do not go into OperationResults.
    Record("ReportExtractResult(" + std::to_string(indexType) + "," + std::to_string(index) + "," +
           std::to_string(operationResult) + ")");
    return S_OK;
}
