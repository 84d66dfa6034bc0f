// The window shown when Morvel starts without an archive: the user gathers
// files and folders in a list (tool bar, menus, drag and drop), picks where the
// new archive goes and its format (ZIP or 7z), and presses Compress. The
// destination's extension and the format stay in step. Compress runs one
// compression session on a worker behind the progress dialog; the window only
// shows it: the session's delegate calls come on the worker and are turned
// into queued events, and the duplicate question is answered from here.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/string.h>

#include "MvCompressOptionsPanel.h"
#include "MvCompressProgressDialog.h"
#include "MvCreateArchiveFileListModel.h"
#include "compress/MvCompressFormat.h"
#include "compress/MvCompressSession.h"
#include "compress/MvCompressSessionDelegate.h"
#include "ui/MvDoneNotice.h"

class wxButton;
class wxChoice;
class wxCloseEvent;
class wxCommandEvent;
class wxKeyEvent;
class wxMenu;
class wxStaticText;
class wxTextCtrl;
class wxThreadEvent;
class wxToolBar;
class MvWorkerThread;

class MvCreateArchiveFrame : public wxFrame, private MvCompressSessionDelegate {
public:
    enum {
        ID_ADD_FILES = 6000,
        ID_ADD_FOLDER = 6001,
        ID_REMOVE_SELECTED = 6002,
        ID_SELECT_ALL = 6003,
        ID_COMPRESS = 6004,
        ID_BROWSE = 6005,
        ID_FORMAT = 6006,
        ID_FILE_LIST = 6007,
        // Worker events (wxEVT_THREAD), handled in posting order.
        ID_COMPRESS_BEGIN = 6008,
        ID_COMPRESS_END = 6009,
        // Carries the percentage it was posted with as its payload (double).
        ID_COMPRESS_PROGRESS = 6010,
        ID_FEEDBACK = 6011,
        ID_HOME_PAGE = 6012,
        ID_COMPRESS_CANCEL = MvCompressProgressDialog::ID_COMPRESS_CANCEL,
        // Carries the MvDuplicateQuestion as its payload.
        ID_DUPLICATE_QUESTION = 6014,
    };

    // How a web page is opened; the default browser unless a test watches.
    using UrlOpener = void (*)(const wxString& url);
    static void SetUrlOpener(UrlOpener opener);
    // The product's web site, without a trailing "/"; empty hides the feedback
    // and home-page items. Read when a window is built.
    static void SetWebSite(const wxString& site);
    static wxString GetWebSite();
    // How a new archive is shown in the file manager; the desktop's unless a
    // test watches.
    using Revealer = void (*)(const wxString& path);
    static void SetRevealer(Revealer revealer);

    MvCreateArchiveFrame();
    ~MvCreateArchiveFrame() override;

    // Brings the commands that need rows (Compress, remove, select all) in line
    // with the list. Runs once after every change of the list.
    virtual void UpdateControls();
    // Where the add dialogs open: the folder of the last paths added through
    // them, else the documents folder, else the home folder.
    wxString AddDialogFolder() const;
    void RememberAddFolder(const wxArrayString& chosen);

    // Puts path in the destination field with the archive's name, without its
    // extension, selected for typing over.
    void SetDestination(const wxString& path);
    // The first free default name in the default folder for the chosen format.
    wxString MakeDefaultDestination() const;
    // The archive path the field asks for, resolved and shown in the field:
    // an empty field gets the default name, a relative path lies below the
    // default folder, and the extension follows the format. Empty, after a
    // message, when the folder cannot be examined.
    wxString FixDestination();

    // Adds paths to the list in order; paths that cannot be read are named in
    // one message at the end. The commands are refreshed once.
    void AddPaths(const wxArrayString& paths);
    // The paths of `morvel --compress` (the file system's bytes), listed as a
    // drop lists them, with the archive proposed beside the first.
    void ListForCompression(const std::vector<std::string>& paths);
    // Takes a destination chosen in the save dialog: shown in the field, its
    // folder becomes the default folder, and its extension sets the format.
    void ApplyChosenDestination(const wxString& path);

    MvCompressFormat GetFormat() const;
    // Sets the format as the window does (no choice event), and the field's
    // extension follows.
    void SelectFormat(MvCompressFormat format);

    MvCreateArchiveFileListModel* Model() const { return m_model.get(); }
    wxDataViewCtrl* FileList() const { return m_fileList; }
    wxTextCtrl* PathText() const { return m_pathText; }
    wxChoice* FormatChoice() const { return m_options->FormatChoice(); }
    MvCompressOptionsPanel* OptionsPanel() const { return m_options; }
    wxButton* CompressButton() const { return m_compressButton; }
    wxButton* BrowseButton() const { return m_browseButton; }
    const MvMnemonicKeys& Mnemonics() const { return m_mnemonics; }
    // The line under the list: what the last compression made, until the
    // list changes; otherwise the list's count and size.
    wxStaticText* StatusText() const { return m_statusText; }

    // While a compression runs (null otherwise).
    MvCompressProgressDialog* ProgressDialog() const { return m_progressDialog; }
    MvCompressSession* CompressSession() const { return m_session.get(); }
    // Progress events the worker posted so far (the benchmark and the tests
    // compare it with the events handled).
    std::uint64_t PostedProgressEvents() const { return m_postedProgress; }

protected:
    // Starts the compression's worker; false when it could not start (a
    // test may refuse).
    virtual bool StartWorker(MvWorkerThread& worker);

    // Session delegate, called on the worker: each only queues an event. The
    // library reports progress hundreds of times per percent (30,000 calls
    // on 512 MiB); the dialog shows whole percents, so only a new whole
    // percentage is posted.
    void DuplicateFound(MvCompressSession& session, const MvDuplicateQuestion& question) override;
    void ItemsListed(MvCompressSession& session) override;
    void ProgressChanged(MvCompressSession& session) override;

private:
    void BuildToolBar();
    void CreateLayout();
    void CreateMenus();
    void CreateColumns();
    void InitDestination();
    std::string DefaultFolder() const;
    bool PrepareDefaultFolder(const std::string& destination);
    void RemoveUnusedDefaultFolder();
    void ShowError(const wxString& message);
    void OpenSitePage(const wxString& page);

    void OnClose(wxCloseEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnPreferences(wxCommandEvent& event);
    void OnAddFiles(wxCommandEvent& event);
    void OnAddFolder(wxCommandEvent& event);
    void OnRemoveSelected(wxCommandEvent& event);
    void RemoveSelected();
    void BindKeys();
    void OnSelectAll(wxCommandEvent& event);
    void OnCompress(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnFormatChanged(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnFeedback(wxCommandEvent& event);
    void OnHomePage(wxCommandEvent& event);
    void OnColumnSorted(wxDataViewEvent& event);
    void OnCompressBegin(wxThreadEvent& event);
    void OnCompressProgress(wxThreadEvent& event);
    void ShowProgress(int percent);
    void OnCompressEnd(wxThreadEvent& event);
    void OnCompressCancel(wxCommandEvent& event);
    void OnDuplicateQuestion(wxThreadEvent& event);

    // The steps of the Compress command.
    bool ConfirmOverwrite(const MvCompressSession& session);
    void RunCompression(std::unique_ptr<MvCompressSession> session);
    void JoinWorker();
    void ShowOutcome(const MvCompressSession& session);
    void ResetList();
    // The list's count and the size of its files, as the status line shows it.
    wxString ListSummary() const;
    // After a compression succeeded: the status line and, when the window is
    // not in front, the desktop say what was made.
    void AnnounceArchive(const std::string& archive);
    void PostFromWorker(int id, double percent = 0.0);

    wxToolBar* m_toolBar = nullptr;
    wxDataViewCtrl* m_fileList = nullptr;
    wxTextCtrl* m_pathText = nullptr;
    wxButton* m_compressButton = nullptr;
    wxButton* m_browseButton = nullptr;
    // The path row's keys; the options panel answers for its own.
    MvMnemonicKeys m_mnemonics;
    MvCompressOptionsPanel* m_options = nullptr;
    wxMenu* m_listMenu = nullptr;
    wxStaticText* m_statusText = nullptr;
    // The window holds one reference, the list control a second.
    wxObjectDataPtr<MvCreateArchiveFileListModel> m_model;

    // The compression in progress; all null while none runs. The session is
    // declared before the worker, which uses it and so must end first.
    MvCompressProgressDialog* m_progressDialog = nullptr;
    std::unique_ptr<MvCompressSession> m_session;
    // The file system's bytes; empty until a dialog added something.
    std::string m_addFolder;
    std::unique_ptr<MvWorkerThread> m_worker;
    // Worker only: the whole percentage of the last progress event.
    int m_lastPostedPercent = -1;
    // Written by the worker, read on the user-interface thread.
    std::atomic<std::uint64_t> m_postedProgress{0};
    // User-interface thread only: a close that could not be refused came
    // while the worker ran.
    bool m_closeAfterRun = false;
    // User-interface thread only: started with each compression.
    MvDoneNotice m_doneNotice;
    // The folders this window made for the run in progress (the documents
    // folder and any missing above it, outermost first); they go again, if
    // still empty, when the run leaves no archive in them.
    std::vector<std::string> m_createdFolders;

    wxDECLARE_EVENT_TABLE();
};
