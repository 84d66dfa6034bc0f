// One compression from the chosen files and folders to a finished archive,
// without any window: the expansion into the archive's items (duplicate names
// put to the cover callback), the format's session, cancel, the result, and
// after a failure what can be said about its cause. The create-archive window
// and mvarc are both thin clients of it.
//
// Expand runs on the thread that answers the duplicate questions; Compress may
// then run on another thread. Cancel and Progress may be called from any
// thread meanwhile; everything else only before Compress or after it returned.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/MvComRef.h"
#include "MvFileItemCollection.h"
#include "MvUpdateCallbackUI.h"

class MvCompressSession;
class MvUpdateCallback;

class MvCompressJob : private MvUpdateCallbackUI {
public:
    enum Format : int { FormatZip = 0, FormatSevenZip = 1 };

    enum class Outcome {
        NotRun,
        Succeeded,
        // Cancel, or a duplicate question answered with abort.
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

    // What a finished job found, kept after the job is gone.
    struct Summary {
        HRESULT result = S_OK;
        Outcome outcome = Outcome::NotRun;
        std::string destination;
        std::string failedPath;
        int systemError = 0;
        bool sourceIsNoFile = false;
    };

    // What an existence test of the destination found.
    enum class Presence { Absent, Present, Unknown };

    // destination: the archive's path as the file system spells it. cover
    // answers duplicate names; progress, when set, receives every percentage
    // that is not refused by a cancel. Neither is owned.
    MvCompressJob(std::string destination, int format, MvFileItemCollection::CoverCallback* cover,
                  MvUpdateCallbackUI* progress = nullptr);
    ~MvCompressJob() override;
    MvCompressJob(const MvCompressJob&) = delete;
    MvCompressJob& operator=(const MvCompressJob&) = delete;

    // Whether an entry of any kind is at the destination; Unknown, with the
    // errno, when that cannot be told (a folder on the way that cannot be
    // searched, say).
    Presence DestinationPresence(int& error) const;

    // Once, before Compress. S_OK; E_ABORT when a duplicate question was
    // answered with abort; a failure with Outcome SourceUnreadable otherwise.
    HRESULT Expand(const std::vector<Source>& sources);

    // Before Compress: where the percentages go (not owned; null: nowhere).
    void SetProgressReceiver(MvUpdateCallbackUI* progress) { m_progressReceiver = progress; }

    // Once, after Expand succeeded. Writes the archive beside the destination
    // and moves it into place only on success: after a failure or a cancel
    // whatever was at the destination is still there and no new file is left.
    HRESULT Compress();

    // Any thread, any time: the library stops at its next progress call.
    void Cancel() { m_cancelRequested = true; }
    // Any thread: the last percentage the library reported.
    double Progress() const { return m_progress; }

    const std::string& Destination() const { return m_destination; }
    Int32 ItemCount() const;

    // After Expand or Compress.
    HRESULT Result() const { return m_result; }
    Outcome GetOutcome() const { return m_outcome; }
    // The path the failure concerns (a source or the destination's folder),
    // the errno behind it when known (0 otherwise), and whether a source was
    // refused because it is no regular file (a fifo, a device).
    const std::string& FailedPath() const { return m_failedPath; }
    int SystemError() const { return m_error; }
    bool SourceIsNoFile() const { return m_notAFile; }
    // The same in English, for mvarc; empty when nothing is known.
    const std::string& FailureReason() const { return m_failureReason; }
    Summary GetSummary() const;

private:
    HRESULT SetProgress(double percent) override;

    std::unique_ptr<MvCompressSession> MakeSession() const;
    void Judge(HRESULT result);
    bool FindUnwritableDestination();
    bool FindUnreadableSource();
    static bool ProbeSource(const std::string& path, int& error, bool& notAFile);

    const std::string m_destination;
    const int m_format;
    MvUpdateCallbackUI* m_progressReceiver;
    std::unique_ptr<MvFileItemCollection> m_collection;
    MvComRef<MvUpdateCallback> m_updateCallback;
    std::unique_ptr<MvCompressSession> m_session;

    // Set by Cancel on any thread, read on the thread of Compress.
    std::atomic<bool> m_cancelRequested{false};
    // Written on the thread of Compress, read by any.
    std::atomic<double> m_progress{0.0};

    // The running thread's own; read by others only after it has returned.
    HRESULT m_result = S_OK;
    Outcome m_outcome = Outcome::NotRun;
    std::string m_failedPath;
    int m_error = 0;
    bool m_notAFile = false;
    std::string m_failureReason;
};
