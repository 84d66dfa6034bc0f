// One extraction from an archive's path to a finished folder, without any
// window: open, the folder, the extraction, the password hand-over through the
// delegate, a new attempt after a wrong password, cancel, the verdict, and on
// failure the removal of what the run created. The extraction window and
// mvarc are both thin clients of it.
//
// An archive whose items are independent of each other (see MvExtractPlan)
// is extracted by several readers at once, each on a thread of its own with its
// own share of the items; the outcome is the same as with one reader: the same
// tree, the same verdict and result. The first failure of a reader stops the
// others, and the verdict is that failure's.
//
// Run works on the calling thread and returns when everything is over; the
// other public operations may be called from any thread meanwhile. The
// delegate is called on the thread of Run or on a reader's thread, never on
// two threads at once for progress, and a password is asked once for all.
//
// The state is in three pieces, each with its own rule: the password
// hand-over (its own lock, any thread), the readers' coordination during an
// attempt (its own lock and atomics, the readers' threads and the running
// one), and the verdict (the running thread alone).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/MvCurrentItemName.h"
#include "engine/MvQuestionHandOver.h"
#include "MvArchiveExtractActionDelegate.h"
#include "MvArchiveOpenActionDelegate.h"
#include "MvDeferredLinks.h"
#include "MvExtractVerdict.h"
#include "MvExtractedTree.h"
#include "MvNameEncoding.h"
#include "MvReaderCoordination.h"

class MvArchive;
class MvExtractSessionDelegate;

class MvExtractSession : private MvArchiveOpenActionDelegate {
public:
    // What each verdict means is told in MvExtractVerdict.
    using Verdict = MvExtractVerdict::Kind;

    // Without a destination set, the items go into a new folder beside the
    // archive. delegate may be null: passwords are then refused.
    MvExtractSession(std::string archivePath, MvExtractSessionDelegate* delegate);
    MvExtractSession(const MvExtractSession&) = delete;
    MvExtractSession& operator=(const MvExtractSession&) = delete;

    // Before Run: extract into folder instead, made with its missing parents
    // when it does not exist.
    void SetDestination(std::string folder);
    // Before Run: how item names that are not UTF-8 are read (default: guessed).
    void SetNameEncoding(const MvNameEncoding& nameEncoding) { m_nameEncoding = nameEncoding; }
    // Before Run: how many readers may extract at once. 0 (the default)
    // decides from the machine's cores and the archive's size; 1 keeps one
    // reader; more forces up to that many, whatever the archive's size, where
    // the archive's items can be shared out at all.
    void SetReaderCount(unsigned readers) { m_readerCount = readers; }

    // Once.
    Verdict Run();

    // Any thread, any time. Stops the run at the library's next progress call
    // and ends a wait for a password.
    void Cancel();
    // Any thread. The answer to PasswordNeeded; given before Run, the password
    // is handed out without asking until the library rejects it.
    void GivePassword(const std::string& password);
    void RefusePassword();
    // Any thread. The answer to NameEncodingNeeded: the character set to
    // read the names in, or a refusal, which ends the run quietly as
    // cancelled before anything is written.
    void ChooseNameEncoding(const std::string& charset);
    void RefuseNameEncoding();

    // The current attempt's amounts of work; any thread.
    std::uint64_t Total() const { return m_total; }
    std::uint64_t Completed() const { return m_completed; }
    // Any thread: the path inside the archive (UTF-8) of the file being
    // written last, by whichever reader; empty before the first.
    std::string CurrentItem() const { return m_currentItem.Get(); }

    // Any thread. The answer to DamagedItemsFound: keep the items that
    // arrived intact (the damaged ones are gone already), or remove
    // everything the run made. The verdict stays DamagedItems either way.
    void KeepIntactItems(bool keep);
    // The names of the items that did not arrive intact, sorted; complete
    // once DamagedItemsFound is called.
    const std::vector<std::string>& DamagedItems() const { return m_damagedItems; }
    // After Run: the intact items of a damaged run were kept.
    bool KeptIntactItems() const { return m_keptIntactItems; }

    // After Run.
    Verdict GetVerdict() const { return m_verdict.Get(); }
    // The library's code of the step that failed (E_ABORT for a cancel), or
    // E_FAIL for a folder that could not be made; S_OK on success.
    HRESULT Result() const { return m_verdict.Result(); }
    // The errno of a folder that could not be made or written.
    int Error() const { return m_verdict.Error(); }
    // The folder extracted into; after DestinationNotCreated the one that
    // could not be made.
    const std::string& Destination() const { return m_destination; }
    // The file name of a volume of the set that the opening needed and did
    // not find; empty when none was missing.
    const std::string& MissingVolume() const { return m_verdict.MissingVolume(); }
    // After Run, once the archive opened: the files it is made of, the first
    // volume of a set first, then every volume the library read.
    const std::vector<std::string>& ArchiveFiles() const { return m_archiveFiles; }
    // The file name of the volume that VolumeCutShort blames.
    const std::string& CutVolume() const { return m_verdict.CutVolume(); }
    // A password was handed to the library in the last attempt, so damaged
    // items may be a wrong password's doing.
    bool PasswordWasGiven() const;
    // How many readers the extraction used; 0 when it never began.
    std::size_t ReadersUsed() const { return m_readersUsed; }
    // After a successful run: the symbolic links not made because they lead
    // outside the destination (or onto a folder), in the archive's order.
    const std::vector<MvDeferredLinks::LeftOut>& LeftOutLinks() const { return m_leftOutLinks; }

private:
    // One reader's delegate during the extraction.
    class Reader;
    static constexpr int kNoReader = MvReaderCoordination::kNoReader;

    // The library's questions while opening, on the thread of Run.
    HRESULT SetTotal(const UInt64* files, const UInt64* bytes) override;
    HRESULT SetCompleted(const UInt64* files, const UInt64* bytes) override;
    HRESULT CryptoGetTextPassword(BSTR* password) override;

    // The library's questions while extracting, on reader's thread; total and
    // completed are that reader's own amounts so far.
    HRESULT AddToTotal(UInt64 value, UInt64& total);
    HRESULT AddToCompleted(const UInt64* value, UInt64& completed, int reader);
    HRESULT ItemResult(Int32 operationResult, int reader);
    HRESULT ReportedItemResult(Int32 operationResult, int reader);
    HRESULT GetPassword(BSTR* password, int reader);

    // Opens the archive, asking again for as long as the password given does
    // not open its encrypted headers.
    std::unique_ptr<MvArchive> Open();
    // The opening that just ended failed on the password it was given.
    bool IsWrongHeaderPassword(HRESULT opened, const MvVolumeDiagnosis& volumes) const;
    // Asks the delegate which character set the names are in when they are
    // not UTF-8 and the guess is unsure; false when no answer came.
    bool SettleNameEncoding(MvArchive& archive);
    bool CreateDestination();
    void Extract(const MvArchive& archive);
    // The readers beyond the first that plan asks for; false after a cancel.
    // Fewer than asked for (none) when one could not be opened.
    bool OpenOtherReaders(const MvArchive& archive, std::size_t count, std::vector<std::unique_ptr<MvArchive>>& others);
    // decoderThreads: each reader's when there are several (see MvExtractPlan).
    HRESULT ExtractOnce(const MvArchive& archive, const std::vector<std::unique_ptr<MvArchive>>& others,
                        const std::vector<std::vector<UInt32>>& shares, const std::vector<std::uint64_t>& shareSizes,
                        unsigned decoderThreads);
    HRESULT ExtractShared(const MvArchive& archive, const std::vector<std::unique_ptr<MvArchive>>& others,
                          const std::vector<std::vector<UInt32>>& shares,
                          const std::vector<std::uint64_t>& shareSizes, unsigned decoderThreads);
    // A streamed archive all in one top folder named like it: that folder
    // becomes the destination, once the run has succeeded.
    void LiftStreamedTopFolder(const MvArchive& archive);
    // The facts of the attempt that just ended, for the verdict.
    MvExtractVerdict::Attempt AttemptOutcome(HRESULT extracted) const;
    // A reader's extraction ended with result; damaged: it saw damaged items.
    void ReaderEnded(int reader, HRESULT result, bool damaged);
    // A damaged item result of reader's: E_ABORT when another reader's
    // failure came first, E_FAIL otherwise.
    HRESULT NoteDamagedItem(Int32 operationResult, int reader);
    bool StoppedByAnother(int reader) const { return m_readers.StoppedByAnother(reader); }
    // The held password, or the delegate's answer; empty when refused,
    // cancelled or (reader) stopped by another reader meanwhile.
    std::optional<std::string> AskForPassword(bool afterWrongPassword, int reader);
    // Asks for another password after a wrong one; false when none came.
    bool AskAgainAfterWrongPassword();
    void RemoveWhatThisRunCreated();
    // After the run: the folder times, or the removal of what it made, unless
    // the owner keeps the intact items of a damaged run.
    void FinishTree();
    bool AskToKeepIntactItems();

    const std::string m_archivePath;
    MvExtractSessionDelegate* const m_delegate;
    bool m_destinationGiven = false;
    MvNameEncoding m_nameEncoding;
    unsigned m_readerCount = 0;

    // The password between whoever answers and every reader that needs it;
    // one question is open at a time, a given password is held until the
    // library rejects it, and a refusal or a cancel ends every question.
    MvQuestionHandOver<std::string> m_password;
    // Whether the intact items of a damaged run stay, between the running
    // thread and whoever answers; a refusal or a cancel removes everything.
    MvQuestionHandOver<bool> m_keepIntact;
    // The character set of the names, between whoever answers and the
    // running thread, which asks at most once, before anything is written.
    MvQuestionHandOver<std::string> m_nameCharset;
    // The readers of the current attempt: who failed first and stopped the
    // others, and what the attempt found out about its items.
    MvReaderCoordination m_readers;

    // Set by Cancel on any thread, read by the running thread and the
    // readers at each of the library's calls; the password hand-over is
    // cancelled after it is set, so that a password wait cannot miss it.
    std::atomic<bool> m_cancelRequested{false};
    // Sums over the readers, which add to them; read by any thread.
    std::atomic<std::uint64_t> m_total{0};
    std::atomic<std::uint64_t> m_completed{0};
    // The file a reader began last, for the progress display.
    MvCurrentItemName m_currentItem;
    // Serializes the delegate's progress calls, which come from every reader.
    std::mutex m_progressLock;
    // Held by Cancel for its whole call (from any thread), and taken once by
    // Run before it returns: no Cancel is still inside the session then.
    std::mutex m_cancelling;

    // The running thread's own; read by others only after Run has returned.
    std::string m_destination;
    // The highest folder this run made; empty when it made none.
    std::string m_createdFolder;
    // The archive's top-level folder that the destination stands for; empty
    // when items keep their whole paths.
    std::string m_leadingFolder;
    std::size_t m_readersUsed = 0;
    std::vector<std::string> m_archiveFiles;
    std::vector<MvDeferredLinks::LeftOut> m_leftOutLinks;
    MvExtractVerdict m_verdict;
    // What the current attempt made below the destination.
    std::unique_ptr<MvExtractedTree> m_tree;
    std::vector<std::string> m_damagedItems;
    bool m_keptIntactItems = false;
};
