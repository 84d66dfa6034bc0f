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
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MvArchiveExtractActionDelegate.h"
#include "MvArchiveOpenActionDelegate.h"
#include "MvNameEncoding.h"

class MvArchive;
class MvExtractSessionDelegate;

class MvExtractSession : private MvArchiveOpenActionDelegate {
public:
    enum class Verdict {
        NotRun,
        Succeeded,
        // Cancel, or a refused password question.
        Cancelled,
        // No format took the file, its headers are damaged, or the library
        // rejected the password that protects them.
        NotOpened,
        DestinationNotCreated,
        // Items came out damaged (what `7z t` calls data or CRC errors); with
        // a password given, a wrong password looks like this too.
        DamagedItems,
        // The library rejected the password, and no other one came.
        WrongPassword,
        // The extraction itself failed: a file could not be written, say.
        ExtractionFailed,
        // A volume of the set is missing (MissingVolume names it), and the
        // open failed or items came out cut short.
        VolumeMissing,
        // Encrypted RAR, and no RAR codec module to decrypt it.
        NeedsRarCodecModule,
        // The set failed, and one of its volumes is shorter than the others
        // before the last (CutVolume names it): an incomplete download or copy.
        VolumeCutShort,
    };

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

    // The current attempt's amounts of work; any thread.
    std::uint64_t Total() const { return m_total; }
    std::uint64_t Completed() const { return m_completed; }

    // After Run.
    Verdict GetVerdict() const { return m_verdict; }
    // The library's code of the step that failed (E_ABORT for a cancel), or
    // E_FAIL for a folder that could not be made; S_OK on success.
    HRESULT Result() const { return m_result; }
    // The errno of a folder that could not be made or written.
    int Error() const { return m_error; }
    // The folder extracted into; after DestinationNotCreated the one that
    // could not be made.
    const std::string& Destination() const { return m_destination; }
    // The file name of a volume of the set that the opening needed and did
    // not find; empty when none was missing.
    const std::string& MissingVolume() const { return m_missingVolume; }
    // The file name of the volume that VolumeCutShort blames.
    const std::string& CutVolume() const { return m_cutVolume; }
    // A password was handed to the library in the last attempt, so damaged
    // items may be a wrong password's doing.
    bool PasswordWasGiven() const;
    // How many readers the extraction used; 0 when it never began.
    std::size_t ReadersUsed() const { return m_readersUsed; }

private:
    // One reader's delegate during the extraction.
    class Reader;
    // Not a reader: the thread of Run, opening or between attempts.
    static constexpr int kNoReader = -1;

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

    std::unique_ptr<MvArchive> Open();
    bool CreateDestination();
    void Extract(const MvArchive& archive);
    // The readers beyond the first that plan asks for; false after a cancel.
    // Fewer than asked for (none) when one could not be opened.
    bool OpenOtherReaders(const MvArchive& archive, std::size_t count, std::vector<std::unique_ptr<MvArchive>>& others);
    HRESULT ExtractOnce(const MvArchive& archive, const std::vector<std::unique_ptr<MvArchive>>& others,
                        const std::vector<std::vector<UInt32>>& shares, const std::vector<std::uint64_t>& shareSizes);
    HRESULT ExtractShared(const MvArchive& archive, const std::vector<std::unique_ptr<MvArchive>>& others,
                          const std::vector<std::vector<UInt32>>& shares,
                          const std::vector<std::uint64_t>& shareSizes);
    // A reader's extraction ended with result.
    void ReaderEnded(int reader, HRESULT result);
    // With m_lock held: stops the other readers of this attempt, unless one
    // stopped them already.
    void StopOthersLocked(int reader);
    bool StoppedByAnother(int reader) const;
    // Asks for another password after a wrong one; false when none came.
    bool AskAgainAfterWrongPassword();
    // Waits, with lock held on m_lock, until the pending question is answered
    // (or reader is stopped); asks the delegate unless a question is pending.
    void AskForPassword(std::unique_lock<std::mutex>& lock, bool afterWrongPassword, int reader);
    void Finish(Verdict verdict, HRESULT result);
    // VolumeCutShort, and no volume named missing.
    void FinishWithCutVolume(HRESULT result);
    void RemoveWhatThisRunCreated();

    const std::string m_archivePath;
    MvExtractSessionDelegate* const m_delegate;
    bool m_destinationGiven = false;
    MvNameEncoding m_nameEncoding;
    unsigned m_readerCount = 0;

    // Guards the password state, the attempt's item flags and its first
    // failure below, between the readers, the running thread and whoever
    // answers or cancels.
    mutable std::mutex m_lock;
    // On m_lock: notified when a password has been given or refused, the run
    // cancelled or the readers stopped.
    std::condition_variable m_passwordAnswered;
    std::string m_password;
    bool m_passwordKnown = false;
    // The delegate has been asked and not answered yet: other readers wait
    // for that answer rather than ask again.
    bool m_questionPending = false;
    // The result of the reader whose failure ended the attempt.
    HRESULT m_firstFailure = S_OK;
    bool m_failureRecorded = false;
    // Once refused, no question is asked again.
    bool m_passwordRefused = false;
    bool m_wrongPassword = false;
    bool m_itemFailed = false;
    // An item ended before its data did (the set may lack its last volume).
    bool m_itemCutShort = false;
    bool m_passwordGiven = false;

    // Set by Cancel on any thread, read by the running thread; written under
    // m_lock too, so that a password wait cannot miss it.
    std::atomic<bool> m_cancelRequested{false};
    // The reader whose failure stopped the attempt's other readers (kNoReader
    // while none did); written under m_lock, read by the readers at each of
    // the library's calls without it.
    std::atomic<int> m_stoppedBy{kNoReader};
    // Sums over the readers, which add to them; read by any thread.
    std::atomic<std::uint64_t> m_total{0};
    std::atomic<std::uint64_t> m_completed{0};
    // Serializes the delegate's progress calls, which come from every reader.
    std::mutex m_progressLock;

    // The running thread's own; read by others only after Run has returned.
    std::string m_destination;
    std::string m_missingVolume;
    // The volume asked for after the last one found; missing only if items
    // then come out cut short.
    std::string m_volumeAfterLast;
    // A volume shorter than the set's others before the last; blamed only
    // when the set fails.
    std::string m_cutVolume;
    // The highest folder this run made; empty when it made none.
    std::string m_createdFolder;
    std::size_t m_readersUsed = 0;
    Verdict m_verdict = Verdict::NotRun;
    HRESULT m_result = S_OK;
    int m_error = 0;
};
