// One extraction from an archive's path to a finished folder, without any
// window: open, the folder, the extraction, the password hand-over through the
// delegate, a new attempt after a wrong password, cancel, the verdict, and on
// failure the removal of what the run created. The extraction window and
// mvarc are both thin clients of it.
//
// Run works on the calling thread and returns when everything is over; the
// other public operations may be called from any thread meanwhile.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "MvArchiveExtractActionDelegate.h"
#include "MvArchiveOpenActionDelegate.h"
#include "MvNameEncoding.h"

class MvArchive;
class MvExtractSessionDelegate;

class MvExtractSession : private MvArchiveOpenActionDelegate, private MvArchiveExtractActionDelegate {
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
    // A password was handed to the library in the last attempt, so damaged
    // items may be a wrong password's doing.
    bool PasswordWasGiven() const;

private:
    // The library's questions, on the thread of Run.
    HRESULT SetTotal(const UInt64* files, const UInt64* bytes) override;
    HRESULT SetCompleted(const UInt64* files, const UInt64* bytes) override;
    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    HRESULT SetOperationResult(Int32 operationResult) override;
    HRESULT ReportExtractResult(UInt32 indexType, UInt32 index, Int32 operationResult) override;
    HRESULT CryptoGetTextPassword(BSTR* password) override;

    std::unique_ptr<MvArchive> Open();
    bool CreateDestination();
    void Extract(const MvArchive& archive);
    HRESULT ExtractOnce(const MvArchive& archive);
    // Asks for another password after a wrong one; false when none came.
    bool AskAgainAfterWrongPassword();
    // Waits, with lock held on m_lock, until the pending question is answered.
    void AskForPassword(std::unique_lock<std::mutex>& lock, bool afterWrongPassword);
    void Finish(Verdict verdict, HRESULT result);
    void RemoveWhatThisRunCreated();

    const std::string m_archivePath;
    MvExtractSessionDelegate* const m_delegate;
    bool m_destinationGiven = false;
    MvNameEncoding m_nameEncoding;

    // Guards the password state and the attempt's item flags below, between
    // the running thread and whoever answers or cancels.
    mutable std::mutex m_lock;
    // On m_lock: notified when a password has been given or refused, or the
    // run cancelled.
    std::condition_variable m_passwordAnswered;
    std::string m_password;
    bool m_passwordKnown = false;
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
    // Written by the running thread, read by any.
    std::atomic<std::uint64_t> m_total{0};
    std::atomic<std::uint64_t> m_completed{0};

    // The running thread's own; read by others only after Run has returned.
    std::string m_destination;
    std::string m_missingVolume;
    // The volume asked for after the last one found; missing only if items
    // then come out cut short.
    std::string m_volumeAfterLast;
    // The highest folder this run made; empty when it made none.
    std::string m_createdFolder;
    Verdict m_verdict = Verdict::NotRun;
    HRESULT m_result = S_OK;
    int m_error = 0;
};
