#include "MvExtractSession.h"

#include "engine/MvBstr.h"
#include "engine/MvComRef.h"
#include "engine/MvUtf8.h"
#include "MvArchive.h"
#include "MvArchiveExtractAction.h"
#include "MvArchiveOpenAction.h"
#include "MvExtractDestination.h"
#include "MvExtractPlan.h"
#include "MvExtractSessionDelegate.h"
#include "MvExtractedTree.h"
#include "MvSingleTopFolder.h"
#include "MvTopFolderLift.h"
#include "MvNameEncodingQuestion.h"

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
    void ItemStarted(const MvArchiveItem& item) override
    {
        m_session.m_currentItem.Set(mvutf8::FromWide(item.Path()));
    }
    HRESULT SetOperationResult(Int32 operationResult) override
    {
        m_damaged = m_damaged || IsDamagedResult(operationResult);
        return m_session.ItemResult(operationResult, m_number);
    }
    HRESULT ReportExtractResult(UInt32 /*indexType*/, UInt32 /*index*/, Int32 operationResult) override
    {
        m_damaged = m_damaged || IsDamagedResult(operationResult);
        return m_session.ReportedItemResult(operationResult, m_number);
    }
    bool Damaged() const { return m_damaged; }
    HRESULT CryptoGetTextPassword(BSTR* password) override { return m_session.GetPassword(password, m_number); }

private:
    MvExtractSession& m_session;
    const int m_number;
    // The reader's own thread only.
    UInt64 m_total;
    UInt64 m_completed = 0;
    bool m_damaged = false;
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
    if (archive != nullptr && SettleNameEncoding(*archive) && CreateDestination()) {
        Extract(*archive);
    }
    FinishTree();
    // A Cancel that woke this run may still be ending its other hand-overs;
    // the owner may destroy the session as soon as Run returns.
    std::lock_guard<std::mutex> cancelled(m_cancelling);
    return m_verdict.Get();
}

void MvExtractSession::FinishTree()
{
    // A successful attempt has finished its tree already.
    if (m_verdict.Get() == Verdict::Succeeded) {
        return;
    }
    if (m_tree != nullptr && m_verdict.Get() == Verdict::DamagedItems) {
        m_damagedItems = m_tree->DamagedItems();
        if (AskToKeepIntactItems() && m_tree->Finish() == S_OK) {
            m_keptIntactItems = true;
            m_leftOutLinks = m_tree->LeftOutLinks();
            return;
        }
    }
    if (m_tree != nullptr) {
        m_tree->RemoveAll();
    }
    RemoveWhatThisRunCreated();
}

bool MvExtractSession::AskToKeepIntactItems()
{
    if (m_cancelRequested) {
        return false;
    }
    auto ask = [this] {
        if (m_delegate == nullptr) {
            m_keepIntact.Refuse();
        } else {
            m_delegate->DamagedItemsFound(*this);
        }
    };
    const std::optional<bool> keep = m_keepIntact.Ask(ask);
    return keep.value_or(false) && !m_cancelRequested;
}

void MvExtractSession::KeepIntactItems(bool keep)
{
    m_keepIntact.Give(keep);
}

// ---- The steps -------------------------------------------------------------

std::unique_ptr<MvArchive> MvExtractSession::Open()
{
    for (;;) {
        if (m_cancelRequested) {
            m_verdict.Finish(Verdict::Cancelled, E_ABORT);
            return nullptr;
        }
        // Whether this opening handed out a password.
        m_readers.BeginAttempt();
        const MvComRef<MvArchiveOpenAction> action(new MvArchiveOpenAction(m_archivePath, this));
        action->SetNameEncoding(m_nameEncoding);
        const HRESULT opened = action->Run();
        std::unique_ptr<MvArchive> archive(action->GetArchive());
        m_archiveFiles = action->FilesHandedOut();
        if (IsWrongHeaderPassword(opened, action->Volumes())) {
            // Asked again, as after a wrong password for the items.
            m_password.Forget();
            if (AskAgainAfterWrongPassword()) {
                continue;
            }
            m_verdict.FinishWithoutPassword(opened, m_cancelRequested);
            return nullptr;
        }
        if (m_verdict.DecideOpening(opened, m_cancelRequested, m_password.IsRefused(), action->Volumes(),
                                    action->Recognised())) {
            return nullptr;
        }
        return archive;
    }
}

bool MvExtractSession::IsWrongHeaderPassword(HRESULT opened, const MvVolumeDiagnosis& volumes) const
{
    // Only a reader that took the file for its own asks for a password, and
    // one that then refuses it has found headers the password does not
    // decrypt: the library cannot tell a wrong password from damage there. A
    // set that lacks a volume, or has one cut short, fails for that instead.
    return opened != S_OK && opened != E_ABORT && !m_cancelRequested && !m_password.IsRefused() &&
           m_readers.PasswordWasGiven() && volumes.Missing().empty() && volumes.Cut().empty();
}

bool MvExtractSession::SettleNameEncoding(MvArchive& archive)
{
    if (m_nameEncoding.mode != MvNameEncoding::Mode::Auto || archive.NameGuess().IsSure()) {
        return true;
    }
    const MvNameEncodingQuestion question(archive.NameCharset(), archive.NameGuess().Candidates(),
                                          archive.UndecodedNames());
    const std::optional<std::string> charset = m_nameCharset.Ask([this, &question] {
        if (m_delegate == nullptr) {
            m_nameCharset.Give(question.Guess());
        } else {
            m_delegate->NameEncodingNeeded(*this, question);
        }
    });
    if (!charset || m_cancelRequested) {
        m_verdict.Finish(Verdict::Cancelled, E_ABORT);
        return false;
    }
    if (*charset != archive.NameCharset()) {
        archive.DecodeNamesAs(*charset);
    }
    return true;
}

bool MvExtractSession::CreateDestination()
{
    if (m_cancelRequested) {
        m_verdict.Finish(Verdict::Cancelled, E_ABORT);
        return false;
    }
    int error;
    if (m_destinationGiven) {
        error = MvExtractDestination::CreateWithParents(m_destination, m_createdFolder);
    } else {
        error = MvExtractDestination::CreateBesideArchive(m_archivePath, m_destination);
        if (error == 0) {
            m_createdFolder = m_destination;
        }
    }
    if (error != 0) {
        m_verdict.FinishWithDestinationError(error);
        return false;
    }
    return true;
}

void MvExtractSession::Extract(const MvArchive& archive)
{
    // A folder of its own beside the archive stands for the archive's one
    // top-level folder of the same name; a folder the caller chose does not.
    if (!m_destinationGiven) {
        m_leadingFolder = MvSingleTopFolder::Find(archive, MvExtractDestination::ArchiveStem(m_archivePath));
    }
    MvExtractPlan::Limits limits;
    limits.readers = m_readerCount;
    const MvExtractPlan plan = MvExtractPlan::Make(archive, limits);
    std::vector<std::vector<UInt32>> shares = plan.Shares();
    std::vector<std::unique_ptr<MvArchive>> others;
    if (shares.size() > 1 && !OpenOtherReaders(archive, shares.size() - 1, others)) {
        m_verdict.Finish(Verdict::Cancelled, E_ABORT);
        return;
    }
    if (others.size() + 1 != shares.size()) {
        // A reader that would not open again leaves the work to the first.
        shares.clear();
    }
    m_readersUsed = shares.size() > 1 ? shares.size() : 1;
    for (;;) {
        const HRESULT extracted = ExtractOnce(archive, others, shares, plan.ShareSizes(), plan.DecoderThreads());
        if (m_verdict.DecideAttempt(AttemptOutcome(extracted))) {
            LiftStreamedTopFolder(archive);
            return;
        }
        // A wrong password: another attempt with the next one, if one comes.
        m_tree->RemoveAll();
        if (AskAgainAfterWrongPassword()) {
            continue;
        }
        m_verdict.FinishWithoutPassword(extracted, m_cancelRequested);
        return;
    }
}

void MvExtractSession::LiftStreamedTopFolder(const MvArchive& archive)
{
    // A listed archive's top folder was found before it was extracted (see
    // Extract); a streamed one's only once the run is over and kept, when no
    // record of the tree is needed any more.
    if (m_destinationGiven || !archive.IsStreamed() || !m_leadingFolder.empty() ||
        m_verdict.Get() != Verdict::Succeeded) {
        return;
    }
    MvTopFolderLift::Lift(m_destination, MvExtractDestination::ArchiveStem(m_archivePath));
}

MvExtractVerdict::Attempt MvExtractSession::AttemptOutcome(HRESULT extracted) const
{
    MvExtractVerdict::Attempt attempt;
    attempt.extracted = extracted;
    attempt.facts = m_readers.AttemptFacts();
    attempt.cancelled = m_cancelRequested;
    attempt.passwordRefused = m_password.IsRefused();
    return attempt;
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
                                      const std::vector<std::uint64_t>& shareSizes, unsigned decoderThreads)
{
    m_readers.BeginAttempt();
    m_total = 0;
    m_completed = 0;
    // The tree outlives the attempt: whether what it made stays is decided
    // once the run is over.
    m_tree = std::make_unique<MvExtractedTree>(m_destination);
    HRESULT result;
    if (shares.size() > 1) {
        result = ExtractShared(archive, others, shares, shareSizes, decoderThreads);
    } else {
        // A failed attempt takes back what it wrote (see Extract), so that a
        // new one after a wrong password starts from the folder as the run
        // made it.
        Reader reader(*this, 0);
        const MvComRef<MvArchiveExtractAction> action(new MvArchiveExtractAction(&archive, m_tree.get(), &reader));
        action->SetLeadingFolder(m_leadingFolder);
        result = action->Run();
    }
    m_readers.EndAttempt();
    // Waiters read who is stopped again.
    m_password.Wake();
    if (result == S_OK) {
        // The links and modes come last, and a link that cannot be made
        // fails the attempt like any item.
        result = m_tree->Finish();
        m_leftOutLinks = m_tree->LeftOutLinks();
    }
    return result;
}

HRESULT MvExtractSession::ExtractShared(const MvArchive& archive, const std::vector<std::unique_ptr<MvArchive>>& others,
                                        const std::vector<std::vector<UInt32>>& shares,
                                        const std::vector<std::uint64_t>& shareSizes, unsigned decoderThreads)
{
    // The whole total from the start, so that the share of the progress
    // done never shrinks as readers begin one after the other.
    std::vector<std::unique_ptr<Reader>> readers;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        const UInt64 expected = i < shareSizes.size() ? shareSizes[i] : 0;
        m_total += expected;
        readers.push_back(std::make_unique<Reader>(*this, static_cast<int>(i), expected));
    }
    // Left alone, each reader's decoder would take every core, cores × readers
    // decoders each with its buffers (a 7z of 8 blocks: 16.1 MiB against 7z x's
    // 10.4); the plan gives each its share.
    const auto perReader = static_cast<UInt32>(std::max(1u, decoderThreads));
    archive.LimitDecoderThreads(perReader);
    for (const auto& other : others) {
        other->LimitDecoderThreads(perReader);
    }
    auto extractShare = [&](std::size_t i) {
        const MvArchive* source = i == 0 ? &archive : others[i - 1].get();
        const MvComRef<MvArchiveExtractAction> action(
            new MvArchiveExtractAction(source, m_tree.get(), readers[i].get()));
        action->SetItems(shares[i]);
        action->SetLeadingFolder(m_leadingFolder);
        const HRESULT result = action->Run();
        ReaderEnded(static_cast<int>(i), result, readers[i]->Damaged());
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
    return m_readers.SharedResult();
}

void MvExtractSession::ReaderEnded(int reader, HRESULT result, bool damaged)
{
    if (result == E_FAIL && damaged) {
        // The action's own verdict on its damaged items: the others go on.
        m_readers.NoteReaderDamaged(reader, result);
        return;
    }
    if (result != S_OK && m_readers.NoteReaderFailed(reader, result)) {
        // Readers waiting for a password see that they are stopped.
        m_password.Wake();
    }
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
    m_password.Give(password);
}

void MvExtractSession::RefusePassword()
{
    m_password.Refuse();
}

void MvExtractSession::ChooseNameEncoding(const std::string& charset)
{
    m_nameCharset.Give(charset);
}

void MvExtractSession::RefuseNameEncoding()
{
    m_nameCharset.Refuse();
}

void MvExtractSession::Cancel()
{
    // Set before the hand-overs are cancelled: a reader woken from a wait
    // finds the run cancelled. Any of them may be the one that wakes the
    // run; Run returns only once this call has let go of m_cancelling, so the
    // owner may destroy the session as soon as Run has returned.
    std::lock_guard<std::mutex> cancelling(m_cancelling);
    m_cancelRequested = true;
    m_password.Cancel();
    m_keepIntact.Cancel();
    m_nameCharset.Cancel();
}

bool MvExtractSession::PasswordWasGiven() const
{
    return m_readers.PasswordWasGiven();
}

std::optional<std::string> MvExtractSession::AskForPassword(bool afterWrongPassword, int reader)
{
    // Called without any of the session's locks held: the delegate may answer
    // right away.
    auto ask = [this, afterWrongPassword] {
        if (m_delegate == nullptr) {
            m_password.Refuse();
        } else {
            m_delegate->PasswordNeeded(*this, afterWrongPassword);
        }
    };
    return m_password.Ask(ask, [this, reader] { return StoppedByAnother(reader); });
}

bool MvExtractSession::AskAgainAfterWrongPassword()
{
    return AskForPassword(true, kNoReader).has_value() && !m_cancelRequested;
}

HRESULT MvExtractSession::CryptoGetTextPassword(BSTR* password)
{
    return GetPassword(password, kNoReader);
}

HRESULT MvExtractSession::GetPassword(BSTR* password, int reader)
{
    // After another reader's wrong password the question waits for the next attempt.
    if (StoppedByAnother(reader)) {
        return E_ABORT;
    }
    const std::optional<std::string> answer = AskForPassword(false, reader);
    if (!answer || m_cancelRequested || StoppedByAnother(reader)) {
        return E_ABORT;
    }
    *password = mvcom::SysAllocString(mvutf8::ToWide(*answer).c_str());
    if (*password == nullptr) {
        return E_OUTOFMEMORY;
    }
    m_readers.NotePasswordGiven();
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
    return NoteDamagedItem(operationResult, reader);
}

HRESULT MvExtractSession::ReportedItemResult(Int32 operationResult, int reader)
{
    if (IsDamagedResult(operationResult)) {
        // Told after the item, not in answer to it: counts as damage whatever
        // its kind, and every reader goes on.
        m_readers.NoteDamageAndGoOn(reader, operationResult == NResult::kUnexpectedEnd);
    }
    return S_OK;
}

HRESULT MvExtractSession::NoteDamagedItem(Int32 operationResult, int reader)
{
    const bool wrongPassword = operationResult == NResult::kWrongPassword;
    if (!wrongPassword) {
        // Damage costs only the damaged item: the rest of the archive is
        // still extracted, so that its owner may keep the intact items.
        // The verdict is a failure all the same.
        return m_readers.NoteDamageAndGoOn(reader, operationResult == NResult::kUnexpectedEnd) ? S_OK : E_ABORT;
    }
    const MvReaderCoordination::Noted noted =
        m_readers.NoteDamagedItem(reader, wrongPassword, operationResult == NResult::kUnexpectedEnd);
    if (noted == MvReaderCoordination::Noted::StoppedByAnother) {
        return E_ABORT;
    }
    // Forgotten, so that the next attempt asks again.
    m_password.Forget();
    if (noted == MvReaderCoordination::Noted::StoppedOthers) {
        m_password.Wake();
    }
    // The attempt ends here, and another one may follow with another password.
    return E_FAIL;
}
