#include "MvExtractSession.h"

#include "engine/MvBstr.h"
#include "engine/MvComRef.h"
#include "engine/MvResultCode.h"
#include "engine/MvUtf8.h"
#include "MvArchive.h"
#include "MvArchiveExtractAction.h"
#include "MvArchiveOpenAction.h"
#include "MvExtractDestination.h"
#include "MvExtractPlan.h"
#include "MvExtractSessionDelegate.h"
#include "MvExtractedTree.h"
#include "MvLibarchiveInArchive.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace {

namespace NResult = NArchive::NExtract::NOperationResult;

// Results after which an item's data cannot be trusted. Trailing data after a
// complete item leaves the item itself intact.
bool IsDamagedResult(Int32 result)
{
    return result != NResult::kOK && result != NResult::kDataAfterEnd;
}

}  // namespace

// Passes one reader's calls on to the session with the reader's number, and
// keeps the reader's own amounts, which the session adds to its sums.
class MvExtractSession::Reader : public MvArchiveExtractActionDelegate {
public:
    // expectedTotal: the total this reader's share is known to have, already
    // counted in the session's; the library's own only adds what goes beyond.
    Reader(MvExtractSession& session, int number, UInt64 expectedTotal = 0)
        : m_session(session), m_number(number), m_total(expectedTotal)
    {
    }

    HRESULT SetTotal(UInt64 total) override { return m_session.AddToTotal(total, m_total); }
    HRESULT SetCompleted(const UInt64* completed) override
    {
        return m_session.AddToCompleted(completed, m_completed, m_number);
    }
    HRESULT SetOperationResult(Int32 operationResult) override
    {
        return m_session.ItemResult(operationResult, m_number);
    }
    HRESULT ReportExtractResult(UInt32 /*indexType*/, UInt32 /*index*/, Int32 operationResult) override
    {
        return m_session.ReportedItemResult(operationResult, m_number);
    }
    HRESULT CryptoGetTextPassword(BSTR* password) override { return m_session.GetPassword(password, m_number); }

private:
    MvExtractSession& m_session;
    const int m_number;
    // The reader's own thread only.
    UInt64 m_total;
    UInt64 m_completed = 0;
};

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

void MvExtractSession::FinishWithCutVolume(HRESULT result)
{
    // The library asked for the volume after the last, as always; with a
    // short volume in the set, that one is not missing.
    m_missingVolume.clear();
    Finish(Verdict::VolumeCutShort, result);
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
    m_cutVolume = action->CutVolume();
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
        if (!m_cutVolume.empty()) {
            FinishWithCutVolume(opened);
        } else {
            Finish(m_missingVolume.empty() ? Verdict::NotOpened : Verdict::VolumeMissing, opened);
        }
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
    MvExtractPlan::Limits limits;
    limits.readers = m_readerCount;
    const MvExtractPlan plan = MvExtractPlan::Make(archive, limits);
    std::vector<std::vector<UInt32>> shares = plan.Shares();
    std::vector<std::unique_ptr<MvArchive>> others;
    if (shares.size() > 1 && !OpenOtherReaders(archive, shares.size() - 1, others)) {
        Finish(Verdict::Cancelled, E_ABORT);
        return;
    }
    if (others.size() + 1 != shares.size()) {
        // A reader that would not open again leaves the work to the first.
        shares.clear();
    }
    m_readersUsed = shares.size() > 1 ? shares.size() : 1;
    for (;;) {
        const HRESULT extracted = ExtractOnce(archive, others, shares, plan.ShareSizes());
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
        if (m_itemFailed && !m_cutVolume.empty()) {
            FinishWithCutVolume(extracted != S_OK ? extracted : E_FAIL);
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

bool MvExtractSession::OpenOtherReaders(const MvArchive& archive, std::size_t count,
                                        std::vector<std::unique_ptr<MvArchive>>& others)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_ptr<MvArchive> reader;
        const MvComRef<MvArchiveOpenAction> action(new MvArchiveOpenAction(archive.ReopenPath(), this));
        const HRESULT opened = action->OpenAnotherReader(archive, reader);
        if (m_cancelRequested || opened == E_ABORT) {
            return false;
        }
        if (opened != S_OK) {
            others.clear();
            return true;
        }
        others.push_back(std::move(reader));
    }
    return true;
}

HRESULT MvExtractSession::ExtractOnce(const MvArchive& archive, const std::vector<std::unique_ptr<MvArchive>>& others,
                                      const std::vector<std::vector<UInt32>>& shares,
                                      const std::vector<std::uint64_t>& shareSizes)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_wrongPassword = false;
        m_itemFailed = false;
        m_itemCutShort = false;
        m_passwordGiven = false;
        m_firstFailure = S_OK;
        m_failureRecorded = false;
        m_stoppedBy = kNoReader;
    }
    m_total = 0;
    m_completed = 0;
    HRESULT result;
    if (shares.size() > 1) {
        result = ExtractShared(archive, others, shares, shareSizes);
    } else {
        // A new attempt writes into the same folder; what the previous one
        // wrote is overwritten as it comes again.
        Reader reader(*this, 0);
        const MvComRef<MvArchiveExtractAction> action(new MvArchiveExtractAction(&archive, m_destination, &reader));
        result = action->Run();
    }
    std::lock_guard<std::mutex> lock(m_lock);
    // The attempt is over: nobody is stopped any more, so that questions
    // between attempts are answered.
    m_stoppedBy = kNoReader;
    m_passwordAnswered.notify_all();
    return result;
}

HRESULT MvExtractSession::ExtractShared(const MvArchive& archive, const std::vector<std::unique_ptr<MvArchive>>& others,
                                        const std::vector<std::vector<UInt32>>& shares,
                                        const std::vector<std::uint64_t>& shareSizes)
{
    MvExtractedTree tree(m_destination);
    // The whole total from the start, so that the share of the progress
    // done never shrinks as readers begin one after the other.
    std::vector<std::unique_ptr<Reader>> readers;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        const UInt64 expected = i < shareSizes.size() ? shareSizes[i] : 0;
        m_total += expected;
        readers.push_back(std::make_unique<Reader>(*this, static_cast<int>(i), expected));
    }
    // The library decodes a 7z block on every core by itself; with several
    // readers that would run cores × readers decoders, each with its buffers,
    // for no more speed (a 7z of 8 blocks: 16.1 MiB against 7z x's 10.4).
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto decoderThreads = static_cast<UInt32>(std::max<std::size_t>(1, cores / shares.size()));
    archive.LimitDecoderThreads(decoderThreads);
    for (const auto& other : others) {
        other->LimitDecoderThreads(decoderThreads);
    }
    auto extractShare = [&](std::size_t i) {
        const MvArchive* source = i == 0 ? &archive : others[i - 1].get();
        const MvComRef<MvArchiveExtractAction> action(new MvArchiveExtractAction(source, &tree, readers[i].get()));
        action->SetItems(shares[i]);
        ReaderEnded(static_cast<int>(i), action->Run());
    };
    std::vector<std::thread> threads;
    std::vector<std::size_t> onThisThread{0};
    for (std::size_t i = 1; i < shares.size(); ++i) {
        try {
            threads.emplace_back(extractShare, i);
        } catch (const std::system_error&) {
            // No thread to be had: the share is done here, after the first.
            onThisThread.push_back(i);
        }
    }
    for (const std::size_t i : onThisThread) {
        extractShare(i);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    HRESULT result;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        result = m_failureRecorded ? m_firstFailure : (m_stoppedBy != kNoReader ? E_FAIL : S_OK);
    }
    if (result == S_OK) {
        tree.ApplyFolderTimes();
    } else {
        tree.RemoveAll();
    }
    return result;
}

void MvExtractSession::ReaderEnded(int reader, HRESULT result)
{
    if (result == S_OK) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    // A reader that another's failure stopped answers E_ABORT, which is no
    // failure of its own.
    if (!m_failureRecorded && !StoppedByAnother(reader)) {
        m_failureRecorded = true;
        m_firstFailure = result;
    }
    StopOthersLocked(reader);
}

void MvExtractSession::StopOthersLocked(int reader)
{
    if (m_stoppedBy == kNoReader) {
        m_stoppedBy = reader;
        m_passwordAnswered.notify_all();
    }
}

bool MvExtractSession::StoppedByAnother(int reader) const
{
    const int stoppedBy = m_stoppedBy;
    return stoppedBy != kNoReader && stoppedBy != reader;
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
    // Notified under the lock: once the lock is given back, this call no
    // longer touches the session, which its owner may destroy as soon as Run
    // has returned.
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_passwordRefused) {
        return;
    }
    m_password = password;
    m_passwordKnown = true;
    m_questionPending = false;
    m_passwordAnswered.notify_all();
}

void MvExtractSession::RefusePassword()
{
    // Notified under the lock, as in GivePassword.
    std::lock_guard<std::mutex> lock(m_lock);
    m_passwordRefused = true;
    m_questionPending = false;
    m_passwordAnswered.notify_all();
}

void MvExtractSession::Cancel()
{
    // Notified under the lock, as in GivePassword.
    std::lock_guard<std::mutex> lock(m_lock);
    m_cancelRequested = true;
    m_passwordAnswered.notify_all();
}

bool MvExtractSession::PasswordWasGiven() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_passwordGiven;
}

void MvExtractSession::AskForPassword(std::unique_lock<std::mutex>& lock, bool afterWrongPassword, int reader)
{
    if (m_passwordKnown || m_passwordRefused || m_cancelRequested) {
        return;
    }
    if (!m_questionPending) {
        if (m_delegate == nullptr) {
            m_passwordRefused = true;
            return;
        }
        m_questionPending = true;
        // The delegate may answer right away, which takes the lock.
        lock.unlock();
        m_delegate->PasswordNeeded(*this, afterWrongPassword);
        lock.lock();
    }
    m_passwordAnswered.wait(lock, [this, reader] {
        return m_passwordKnown || m_passwordRefused || m_cancelRequested || StoppedByAnother(reader);
    });
}

bool MvExtractSession::AskAgainAfterWrongPassword()
{
    std::unique_lock<std::mutex> lock(m_lock);
    AskForPassword(lock, true, kNoReader);
    return m_passwordKnown && !m_cancelRequested;
}

HRESULT MvExtractSession::CryptoGetTextPassword(BSTR* password)
{
    return GetPassword(password, kNoReader);
}

HRESULT MvExtractSession::GetPassword(BSTR* password, int reader)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // After another reader's wrong password the question waits for the next attempt.
    if (StoppedByAnother(reader)) {
        return E_ABORT;
    }
    AskForPassword(lock, false, reader);
    if (!m_passwordKnown || m_cancelRequested || StoppedByAnother(reader)) {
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

HRESULT MvExtractSession::AddToTotal(UInt64 value, UInt64& total)
{
    if (value > total) {
        m_total += value - total;
        total = value;
    }
    return S_OK;
}

HRESULT MvExtractSession::AddToCompleted(const UInt64* value, UInt64& completed, int reader)
{
    if (m_cancelRequested || StoppedByAnother(reader)) {
        return E_ABORT;
    }
    if (value != nullptr && *value > completed) {
        m_completed += *value - completed;
        completed = *value;
    }
    if (m_delegate != nullptr) {
        std::lock_guard<std::mutex> lock(m_progressLock);
        // A cancel from the previous call, on another reader, ends the calls.
        if (m_cancelRequested) {
            return E_ABORT;
        }
        m_delegate->ProgressChanged(*this);
    }
    return S_OK;
}

HRESULT MvExtractSession::ItemResult(Int32 operationResult, int reader)
{
    if (StoppedByAnother(reader)) {
        return E_ABORT;
    }
    if (!IsDamagedResult(operationResult)) {
        return S_OK;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    // Results that come after another reader's failure do not count: the
    // verdict is the first failure's.
    if (StoppedByAnother(reader)) {
        return E_ABORT;
    }
    StopOthersLocked(reader);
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

HRESULT MvExtractSession::ReportedItemResult(Int32 operationResult, int reader)
{
    if (IsDamagedResult(operationResult)) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!StoppedByAnother(reader)) {
            m_itemFailed = true;
            m_itemCutShort = m_itemCutShort || operationResult == NResult::kUnexpectedEnd;
            StopOthersLocked(reader);
        }
    }
    return S_OK;
}
