// The small window that shows one extraction session from the archive's path
// to a finished folder beside it: the progress (the item being written, the
// gauge, the percentage, the speed, the time left; Escape or the ✕ cancels),
// the password dialog and the choice of the names' character set when the
// session asks, the messages after a failure and, at the end, the folder
// opened in the file manager when the user wants it. The work itself, and
// every file-system decision, belong to the session, which runs on one worker.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/string.h>

#include "archive/MvExtractSessionDelegate.h"
#include "ui/MvDoneNotice.h"

class MvDamagedItemsDialog;
class MvExtractSession;
class MvGetPasswordDialog;
class MvNameEncodingQuestion;
class MvProgressPanel;
class wxDialog;
class MvWorkerThread;
class wxCloseEvent;
class wxCommandEvent;
class wxThreadEvent;

class MvExtractFrame : public wxFrame, private MvExtractSessionDelegate {
public:
    enum {
        ID_EXTRACT_PROGRESS = 6005,
        ID_PASSWORD_REQUEST = 6006,
        ID_SESSION_ENDED = 6007,
        ID_DAMAGED_ITEMS = 6008,
        ID_NAME_ENCODING_REQUEST = 6020,
    };

    // How a finished folder (the file system's bytes) is opened; the desktop's
    // default handler unless a test watches the calls.
    using FolderOpener = void (*)(const std::string& path);
    static void SetFolderOpener(FolderOpener opener);
    // What moves a file to the trash (the desktop's by default); replaced by
    // tests. False, with the reason, when the file stays.
    using Trasher = bool (*)(const std::string& path, wxString& reason);
    static void SetTrasher(Trasher trasher);

    // archivePath: the file system's bytes, whatever they are; they go to the
    // session unchanged and are turned into text only to be shown.
    explicit MvExtractFrame(std::string archivePath);
    ~MvExtractFrame() override;

    void ShowAndStart();

    MvProgressPanel* Panel() const { return m_panel; }

protected:
    // Session delegate, called on the worker: both only queue an event.
    void PasswordNeeded(MvExtractSession& session, bool afterWrongPassword) override;
    void ProgressChanged(MvExtractSession& session) override;
    void DamagedItemsFound(MvExtractSession& session) override;
    void NameEncodingNeeded(MvExtractSession& session, const MvNameEncodingQuestion& question) override;

private:

    void CreateControls();
    void StartSession();
    void JoinWorker();
    void Finish();
    void ShowVerdict();
    // The archive's files to the trash after a success.
    void TrashArchive(const MvExtractSession& session);
    void ShowLeftOutLinks();
    void ShowMessage(const wxString& message);
    void ShowProgress();
    void TearDownUnderWorker();

    void OnClose(wxCloseEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnSessionEnded(wxThreadEvent& event);
    void OnProgress(wxThreadEvent& event);
    void OnPasswordRequest(wxThreadEvent& event);
    void OnDamagedItems(wxThreadEvent& event);
    void OnNameEncodingRequest(wxThreadEvent& event);

    const std::string m_archivePath;
    MvProgressPanel* m_panel = nullptr;

    // Declared before the worker, which uses it and so must end first.
    std::unique_ptr<MvExtractSession> m_session;
    std::unique_ptr<MvWorkerThread> m_worker;

    // User-interface thread only; the session keeps its own state under its
    // own lock, and no lock is held here while a dialog is shown.
    bool m_finished = false;
    bool m_cancelRequested = false;
    bool m_forceClosing = false;
    MvGetPasswordDialog* m_passwordDialog = nullptr;
    MvDamagedItemsDialog* m_damagedDialog = nullptr;
    // Started with the session; tells the desktop when a long run is done.
    MvDoneNotice m_doneNotice;
    // The damaged items were named in their own question: no other message.
    bool m_damageShown = false;
    wxDialog* m_nameEncodingDialog = nullptr;

    // Set by a reader when it queues a progress event, cleared by the handler
    // before it reads the counters: at most one progress event waits in the
    // queue, however many small items the readers finish, and the last one
    // handled reads the final counters.
    std::atomic<bool> m_progressPending{false};

    wxDECLARE_EVENT_TABLE();
};
