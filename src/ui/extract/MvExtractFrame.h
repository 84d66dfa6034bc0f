// The small window that carries one archive from its path to a finished folder
// beside it: opening on one worker thread, extraction on another, the password
// hand-over between them and the user, the progress bar, clean-up on failure
// and, at the end, the folder opened in the file manager when the user wants it.
#pragma once

#include <atomic>
#include <cstdint>

#include <wx/frame.h>
#include <wx/string.h>
#include <wx/thread.h>

#include "archive/MvArchiveExtractActionDelegate.h"
#include "archive/MvArchiveOpenActionDelegate.h"
#include "MvProgressStatistics.h"

class MvArchive;
class MvGetPasswordDialog;
class wxCloseEvent;
class wxCommandEvent;
class wxGauge;
class wxStaticText;
class wxThreadEvent;

class MvExtractFrame : public wxFrame,
                       public MvArchiveOpenActionDelegate,
                       public MvArchiveExtractActionDelegate {
public:
    enum {
        ID_OPEN_SUCCEEDED = 6001,
        ID_OPEN_FAILED = 6002,
        ID_EXTRACT_SUCCEEDED = 6003,
        ID_EXTRACT_FAILED = 6004,
        ID_EXTRACT_PROGRESS = 6005,
        ID_PASSWORD_REQUEST = 6006,
    };

    // How a finished folder is opened; the desktop's default handler unless a
    // test watches the calls.
    using FolderOpener = void (*)(const wxString& path);
    static void SetFolderOpener(FolderOpener opener);

    explicit MvExtractFrame(const wxString& archivePath);
    ~MvExtractFrame() override;

    void ShowAndStart();

    // Open delegate, called on the open worker.
    HRESULT SetTotal(const UInt64* files, const UInt64* bytes) override;
    HRESULT SetCompleted(const UInt64* files, const UInt64* bytes) override;
    HRESULT SetSubArchiveName(const wchar_t* name) override;
    HRESULT CryptoGetTextPassword2(Int32* passwordIsDefined, BSTR* password) override;

    // Extract delegate, called on the extract worker.
    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    HRESULT PrepareOperation(Int32 askExtractMode) override;
    HRESULT SetOperationResult(Int32 operationResult) override;
    HRESULT ReportExtractResult(UInt32 indexType, UInt32 index, Int32 operationResult) override;

    // Both delegates.
    HRESULT CryptoGetTextPassword(BSTR* password) override;

    // Called by the open worker before it ends; the window owns the archive.
    void AdoptArchive(MvArchive* archive);
    // A worker's last call into the window: queues its end event and lets a
    // window that waits for it go.
    void WorkerEnded(int eventId);

private:
    void CreateControls();
    void StartOpen();
    void StartExtract();
    void StartWorker(wxThread* worker, int failedEventId);
    void Finish();
    void RemoveCreatedDestination();
    void ExtractionFailed();
    void ShowMessage(const wxString& message);
    void TearDownUnderWorker();
    void WaitForWorker();
    bool IsDone() const;

    void OnClose(wxCloseEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnOpenSucceeded(wxThreadEvent& event);
    void OnOpenFailed(wxThreadEvent& event);
    void OnExtractSucceeded(wxThreadEvent& event);
    void OnExtractFailed(wxThreadEvent& event);
    void OnProgress(wxThreadEvent& event);
    void OnPasswordRequest(wxThreadEvent& event);

    MvArchive* m_archive = nullptr;
    wxString m_archivePath;
    wxString m_destination;
    wxStaticText* m_nameLabel = nullptr;
    wxGauge* m_gauge = nullptr;

    // Guards m_password, m_passwordRefused, m_wrongPassword, m_itemFailed and
    // m_passwordGiven between the worker that asks and the user-interface thread.
    wxMutex m_lock;
    // On m_lock: broadcast when a password request has been answered.
    wxCondition m_passwordReady;
    wxString m_password;
    bool m_passwordRefused = false;
    bool m_wrongPassword = false;
    // An item came out damaged in the running extraction.
    bool m_itemFailed = false;
    // A password was handed to the library in the running extraction.
    bool m_passwordGiven = false;

    // Written by the extract worker, read by the user-interface thread.
    std::atomic<std::uint64_t> m_total{0};
    std::atomic<std::uint64_t> m_completed{0};
    // Set by the user-interface thread, read by the extract worker.
    std::atomic<bool> m_cancelRequested{false};

    // Guards m_workersRunning and m_lastWorkerEvent, so that the window is
    // never destroyed while a worker may still call into it.
    wxMutex m_workerLock;
    // On m_workerLock: broadcast when a worker has made its last call.
    wxCondition m_workerDone;
    // A count, not a flag: the next worker may start while the one before is
    // still between queueing its end event and its last call.
    int m_workersRunning = 0;
    int m_lastWorkerEvent = 0;

    // User-interface thread only.
    bool m_finished = false;
    bool m_destinationCreated = false;
    bool m_forceClosing = false;
    MvGetPasswordDialog* m_passwordDialog = nullptr;
    MvProgressStatistics m_statistics;

    wxDECLARE_EVENT_TABLE();
};
