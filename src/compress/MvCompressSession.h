// One compression from the chosen files and folders to a finished archive,
// without any window: the listing of the archive's items (duplicate names put
// to the delegate), the library's update into a file beside the destination,
// cancel, the verdict, and after a failure what can be said about its cause.
// The create-archive window and mvarc are both thin clients of it.
//
// Run works on the calling thread and returns when everything is over; the
// delegate is called on that thread. Cancel, the answers to the duplicate
// question, Percentage and the progress figures may be called from any thread meanwhile; everything
// else only before Run or after it returned.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MvArchiveUpdateActionDelegate.h"
#include "MvCompressFormat.h"
#include "MvCompressOptions.h"
#include "MvDuplicateAnswer.h"
#include "MvFileItemCollection.h"
#include "engine/MvComRef.h"
#include "engine/MvCurrentItemName.h"
#include "engine/MvQuestionHandOver.h"

class MvArchiveUpdate;
class MvArchiveUpdateAction;
class MvCompressSessionDelegate;

class MvCompressSession : private MvFileItemCollection::DuplicateQuestion, private MvArchiveUpdateActionDelegate {
public:
    enum class Verdict {
        NotRun,
        Succeeded,
        // Cancel, or a duplicate question answered with abort or refused.
        Cancelled,
        // A chosen path or a file below it could not be read (FailedPath).
        SourceUnreadable,
        // The destination's folder cannot take the archive (missing, not a
        // folder, read-only, full); FailedPath names the folder.
        DestinationUnwritable,
        // The library failed and nothing more is known.
        Failed,
    };

    // A row of the window's list: a file, or a folder expanded below its name.
    struct Source {
        std::string path;
        bool isDirectory = false;
    };

    // What an existence test of the destination found.
    enum class Presence { Absent, Present, Unknown };

    // destination: the archive's path as the file system's bytes. delegate
    // may be null: duplicate questions are then refused.
    MvCompressSession(std::string destination, MvCompressFormat format, MvCompressSessionDelegate* delegate);
    ~MvCompressSession() override;
    MvCompressSession(const MvCompressSession&) = delete;
    MvCompressSession& operator=(const MvCompressSession&) = delete;

    // Before Run and before DestinationPresence: level, password, volumes.
    void SetOptions(const MvCompressOptions& options) { m_options = options; }
    const MvCompressOptions& Options() const { return m_options; }

    // Whether an entry of any kind is at the destination, or, when the
    // archive is split, at any name of the form DESTINATION.NNN (a set of
    // any length); Unknown, with the errno, when that cannot be told (a
    // folder on the way that cannot be searched, say).
    Presence DestinationPresence(int& error) const;
    // Whether the options split the format into volumes.
    bool WritesVolumes() const;
    // Whether format can be encrypted with password: the library's ZIP
    // writer takes ASCII passwords only (7z takes any). Run fails with
    // E_INVALIDARG, before writing anything, on a password refused here.
    static bool AcceptsPassword(MvCompressFormat format, const std::string& password);

    // Before Run: what goes into the archive, in this order.
    void SetSources(std::vector<Source> sources) { m_sources = std::move(sources); }
    // Once. Lists the sources' items, then writes the archive beside the
    // destination and moves it into place only on success: after a failure
    // or a cancel whatever was at the destination is still there and no new
    // file is left.
    Verdict Run();

    // Any thread, any time: the library stops at its next progress call, and
    // a wait for a duplicate answer ends (as abort).
    void Cancel();
    // Any thread: the answer to DuplicateFound.
    void AnswerDuplicate(MvDuplicateAnswer answer);
    // Any thread: the open duplicate question and every later one are
    // answered with abort (an owner that is going away).
    void RefuseDuplicate();
    // Any thread: the last percentage the library reported.
    double Percentage() const { return m_percentage; }
    // Any thread: the bytes read so far and in all, as last reported.
    std::uint64_t CompletedBytes() const { return m_completedBytes; }
    std::uint64_t TotalBytes() const { return m_totalBytes; }
    // Any thread: the name in the archive (UTF-8) of the item being read;
    // empty before the first.
    std::string CurrentItem() const { return m_currentItem.Get(); }

    const std::string& Destination() const { return m_destination; }

    // After Run.
    Verdict GetVerdict() const { return m_verdict; }
    HRESULT Result() const { return m_result; }
    Int32 ItemCount() const;
    // The failure came while the sources were listed: nothing was written.
    bool ListingFailed() const { return m_listingFailed; }
    // The path the failure concerns (a source or the destination's folder),
    // the errno behind it when known (0 otherwise), and whether a source was
    // refused because it is no regular file (a fifo, a device).
    const std::string& FailedPath() const { return m_failedPath; }
    int SystemError() const { return m_error; }
    bool SourceIsNoFile() const { return m_notAFile; }
    // The same in English, for mvarc; empty when nothing is known.
    const std::string& FailureReason() const { return m_failureReason; }

private:
    // The collection's duplicate question, on the thread of Run.
    MvDuplicateAnswer AskDuplicate(const std::string& newPath, const MvFileItem& existingItem,
                                   const std::string& archiveName) override;
    // The library's progress, on the thread of Run.
    HRESULT SetProgress(double percent) override;
    void BytesDone(UInt64 completed, UInt64 total) override;
    void ItemStarted(const std::string& archiveName) override;

    bool List();
    void Compress();
    std::unique_ptr<MvArchiveUpdate> MakeUpdate() const;
    void Finish(Verdict verdict, HRESULT result);
    void Judge(HRESULT result);
    bool FindUnwritableDestination();
    bool FindUnreadableSource();
    Presence VolumePresence(int& error) const;
    static bool ProbeSource(const std::string& path, int& error, bool& notAFile);

    const std::string m_destination;
    const MvCompressFormat m_format;
    MvCompressOptions m_options;
    MvCompressSessionDelegate* const m_delegate;
    std::vector<Source> m_sources;
    std::unique_ptr<MvFileItemCollection> m_collection;
    MvComRef<MvArchiveUpdateAction> m_action;

    // Between the thread of Run, which asks, and whoever answers or cancels.
    MvQuestionHandOver<MvDuplicateAnswer> m_duplicates;
    // Set by Cancel on any thread, read on the thread of Run.
    std::atomic<bool> m_cancelRequested{false};
    // Written on the thread of Run, read by any.
    std::atomic<double> m_percentage{0.0};
    std::atomic<std::uint64_t> m_completedBytes{0};
    std::atomic<std::uint64_t> m_totalBytes{0};
    // Written on the thread of Run, read by any; guarded inside.
    MvCurrentItemName m_currentItem;

    // The running thread's own; read by others only after Run has returned.
    Verdict m_verdict = Verdict::NotRun;
    HRESULT m_result = S_OK;
    bool m_listingFailed = false;
    std::string m_failedPath;
    int m_error = 0;
    bool m_notAFile = false;
    std::string m_failureReason;
};
