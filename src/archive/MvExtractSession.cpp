#include "MvExtractSession.h"

#include "../engine/MvBstr.h"
#include "../engine/MvComRef.h"
#include "../engine/MvResultCode.h"
#include "../engine/MvUtf8.h"
#include "MvArchive.h"
#include "MvArchiveExtractAction.h"
#include "MvArchiveOpenAction.h"
#include "MvLibarchiveInArchive.h"
#include "MvExtractDestination.h"
#include "MvExtractSessionDelegate.h"

namespace {

namespace NResult = NArchive::NExtract::NOperationResult;

// Results after which an item's data cannot be trusted. Trailing data after a
// complete item leaves the item itself intact.
bool IsDamagedResult(Int32 result)
{
    return result != NResult::kOK && result != NResult::kDataAfterEnd;
}

}  // namespace

MvExtractSession::MvExtractSession(std::string archivePath, MvExtractSessionDelegate* delegate)
    : m_archivePath(std::move(archivePath)), m_delegate(delegate)
{
}

void MvExtractSession::SetDestination(std::string folder)
{
    m_destination = std::move(folder);
    m_destinationGiven = true;
}

MvExtractSession::Verdict MvExtractSession::Run()
{
    const std::unique_ptr<MvArchive> archive = Open();
    if (archive != nullptr && CreateDestination()) {
        Extract(*archive);
    }
    if (m_verdict != Verdict::Succeeded) {
        RemoveWhatThisRunCreated();
    }
    return m_verdict;
}

void MvExtractSession::Finish(Verdict verdict, HRESULT result)
{
    m_verdict = verdict;
    m_result = result;
}

// ---- The steps -------------------------------------------------------------

std::unique_ptr<MvArchive> MvExtractSession::Open()
{
    if (m_cancelRequested) {
        Finish(Verdict::Cancelled, E_ABORT);
        return nullptr;
    }
    const MvComRef<MvArchiveOpenAction> action(new MvArchiveOpenAction(m_archivePath, this));
    action->SetNameEncoding(m_nameEncoding);
    const HRESULT opened = action->Run();
    std::unique_ptr<MvArchive> archive(action->GetArchive());
    m_missingVolume = action->MissingVolume();
    m_volumeAfterLast = action->MissingVolume(true);
    bool refused;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        refused = m_passwordRefused;
    }
    if (m_cancelRequested || (opened != S_OK && refused)) {
        Finish(Verdict::Cancelled, opened != S_OK ? opened : E_ABORT);
        return nullptr;
    }
    if (opened != S_OK) {
        Finish(m_missingVolume.empty() ? Verdict::NotOpened : Verdict::VolumeMissing, opened);
        return nullptr;
    }
    return archive;
}

bool MvExtractSession::CreateDestination()
{
    if (m_cancelRequested) {
        Finish(Verdict::Cancelled, E_ABORT);
        return false;
    }
    if (m_destinationGiven) {
        m_error = MvExtractDestination::CreateWithParents(m_destination, m_createdFolder);
    } else {
        m_error = MvExtractDestination::CreateBesideArchive(m_archivePath, m_destination);
        if (m_error == 0) {
            m_createdFolder = m_destination;
        }
    }
    if (m_error != 0) {
        Finish(Verdict::DestinationNotCreated, MvResultCode::FromErrno(m_error));
        return false;
    }
    return true;
}

void MvExtractSession::Extract(const MvArchive& archive)
{
    for (;;) {
        const HRESULT extracted = ExtractOnce(archive);
        std::unique_lock<std::mutex> lock(m_lock);
        if (extracted == S_OK && !m_itemFailed) {
            // A cancel that came too late to stop anything leaves a complete folder.
            Finish(Verdict::Succeeded, S_OK);
            return;
        }
        if (m_cancelRequested || (m_passwordRefused && !m_wrongPassword)) {
            Finish(Verdict::Cancelled, extracted != S_OK ? extracted : E_ABORT);
            return;
        }
        if (extracted == MvLibarchiveInArchive::kNeedsRarCodecModule) {
            Finish(Verdict::NeedsRarCodecModule, extracted);
            return;
        }
        if (m_wrongPassword) {
            lock.unlock();
            if (AskAgainAfterWrongPassword()) {
                continue;
            }
            Finish(m_cancelRequested ? Verdict::Cancelled : Verdict::WrongPassword,
                   m_cancelRequested ? E_ABORT : extracted);
            return;
        }
        if (m_itemFailed) {
            // Items cut short in a set that lacks a volume: the volume is the cause.
            if (m_missingVolume.empty() && m_itemCutShort) {
                m_missingVolume = m_volumeAfterLast;
            }
            Finish(m_missingVolume.empty() ? Verdict::DamagedItems : Verdict::VolumeMissing,
                   extracted != S_OK ? extracted : E_FAIL);
            return;
        }
        Finish(Verdict::ExtractionFailed, extracted);
        return;
    }
}

HRESULT MvExtractSession::ExtractOnce(const MvArchive& archive)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_wrongPassword = false;
        m_itemFailed = false;
        m_itemCutShort = false;
        m_passwordGiven = false;
    }
    m_total = 0;
    m_completed = 0;
    // A new attempt writes into the same folder; what the previous one wrote
    // is overwritten as it comes again.
    const MvComRef<MvArchiveExtractAction> action(
        new MvArchiveExtractAction(&archive, m_destination, this));
    return action->Run();
}

void MvExtractSession::RemoveWhatThisRunCreated()
{
    // The extract action has already taken back the files and folders it made
    // below the destination; the destination itself, when this run made it,
    // goes here.
    if (!m_createdFolder.empty()) {
        MvExtractDestination::Remove(m_createdFolder);
        m_createdFolder.clear();
    }
}

// ---- Passwords -------------------------------------------------------------

void MvExtractSession::GivePassword(const std::string& password)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_passwordRefused) {
            return;
        }
        m_password = password;
        m_passwordKnown = true;
    }
    m_passwordAnswered.notify_all();
}

void MvExtractSession::RefusePassword()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_passwordRefused = true;
    }
    m_passwordAnswered.notify_all();
}

void MvExtractSession::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_cancelRequested = true;
    }
    m_passwordAnswered.notify_all();
}

bool MvExtractSession::PasswordWasGiven() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_passwordGiven;
}

void MvExtractSession::AskForPassword(std::unique_lock<std::mutex>& lock, bool afterWrongPassword)
{
    if (m_passwordKnown || m_passwordRefused || m_cancelRequested) {
        return;
    }
    if (m_delegate == nullptr) {
        m_passwordRefused = true;
        return;
    }
    // The delegate may answer right away, which takes the lock.
    lock.unlock();
    m_delegate->PasswordNeeded(*this, afterWrongPassword);
    lock.lock();
    m_passwordAnswered.wait(lock, [this] { return m_passwordKnown || m_passwordRefused || m_cancelRequested; });
}

bool MvExtractSession::AskAgainAfterWrongPassword()
{
    std::unique_lock<std::mutex> lock(m_lock);
    AskForPassword(lock, true);
    return m_passwordKnown && !m_cancelRequested;
}

HRESULT MvExtractSession::CryptoGetTextPassword(BSTR* password)
{
    std::unique_lock<std::mutex> lock(m_lock);
    AskForPassword(lock, false);
    if (!m_passwordKnown || m_cancelRequested) {
        return E_ABORT;
    }
    *password = mvcom::SysAllocString(mvutf8::ToWide(m_password).c_str());
    if (*password == nullptr) {
        return E_OUTOFMEMORY;
    }
    m_passwordGiven = true;
    return S_OK;
}

// ---- Progress and item results ----------------------------------------------

HRESULT MvExtractSession::SetTotal(const UInt64* /*files*/, const UInt64* /*bytes*/)
{
    return m_cancelRequested ? E_ABORT : S_OK;
}

HRESULT MvExtractSession::SetCompleted(const UInt64* /*files*/, const UInt64* /*bytes*/)
{
    // Opening a large archive takes a while; a cancel need not wait for it.
    return m_cancelRequested ? E_ABORT : S_OK;
}

HRESULT MvExtractSession::SetTotal(UInt64 total)
{
    m_total = total;
    return S_OK;
}

HRESULT MvExtractSession::SetCompleted(const UInt64* completed)
{
    if (m_cancelRequested) {
        return E_ABORT;
    }
    if (completed != nullptr) {
        m_completed = *completed;
    }
    if (m_delegate != nullptr) {
        m_delegate->ProgressChanged(*this);
    }
    return S_OK;
}

HRESULT MvExtractSession::SetOperationResult(Int32 operationResult)
{
    if (!IsDamagedResult(operationResult)) {
        return S_OK;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    if (operationResult == NResult::kWrongPassword) {
        // Forgotten, so that the next attempt asks again.
        m_wrongPassword = true;
        m_passwordKnown = false;
        m_password.clear();
        return E_FAIL;
    }
    // A damaged item must not let the extraction pass for a success.
    m_itemFailed = true;
    m_itemCutShort = m_itemCutShort || operationResult == NResult::kUnexpectedEnd;
    return E_FAIL;
}

HRESULT MvExtractSession::ReportExtractResult(UInt32 /*indexType*/, UInt32 /*index*/, Int32 operationResult)
{
    if (IsDamagedResult(operationResult)) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_itemFailed = true;
        m_itemCutShort = m_itemCutShort || operationResult == NResult::kUnexpectedEnd;
    }
    return S_OK;
}
