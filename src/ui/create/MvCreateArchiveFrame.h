// The window shown when Morvel starts without an archive: the user gathers
// files and folders in a list (tool bar, menus, drag and drop), picks where the
// new archive goes and its format (ZIP or 7z), and presses Compress. The
// destination's extension and the format stay in step.
#pragma once

#include <memory>
#include <string>

#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/string.h>
#include <wx/thread.h>

#include "MvCompressEndHandshake.h"
#include "MvCompressProgressDialog.h"
#include "MvCompressThread.h"
#include "MvCreateArchiveFileListModel.h"
#include "compress/MvCompressJob.h"
#include "compress/MvFileItemCollection.h"
#include "ui/MvProgressStatistics.h"

class wxButton;
class wxChoice;
class wxCloseEvent;
class wxCommandEvent;
class wxMenu;
class wxTextCtrl;
class wxThreadEvent;
class wxToolBar;

class MvCreateArchiveFrame : public wxFrame, public MvFileItemCollection::CoverCallback {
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
        ID_COMPRESS_BEGIN = MvCompressThread::ID_COMPRESS_BEGIN,
        ID_COMPRESS_END = MvCompressThread::ID_COMPRESS_END,
        ID_COMPRESS_PROGRESS = MvCompressThread::ID_COMPRESS_PROGRESS,
        ID_FEEDBACK = 6011,
        ID_HOME_PAGE = 6012,
        ID_COMPRESS_CANCEL = MvCompressProgressDialog::ID_COMPRESS_CANCEL,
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
    // Takes a destination chosen in the save dialog: shown in the field, its
    // folder becomes the default folder, and its extension sets the format.
    void ApplyChosenDestination(const wxString& path);

    int GetFormat() const;
    // Sets the format as the window does (no choice event), and the field's
    // extension follows.
    void SelectFormat(int format);

    MvCreateArchiveFileListModel* Model() const { return m_model.get(); }
    wxDataViewCtrl* FileList() const { return m_fileList; }
    wxTextCtrl* PathText() const { return m_pathText; }
    wxChoice* FormatChoice() const { return m_formatChoice; }
    wxButton* CompressButton() const { return m_compressButton; }

    // The duplicate-name question of the expansion, put to the user.
    Int32 OnCover(const std::string& newPath, const MvFileItem& existingItem,
                  const std::string& archiveName) override;

    // While a compression runs (null otherwise).
    MvCompressProgressDialog* ProgressDialog() const { return m_progressDialog; }
    MvCompressThread* CompressThread() const { return m_compressThread; }

protected:
    // Starts the compression's worker; a test may refuse.
    virtual wxThreadError StartWorker(wxThread& worker);

private:
    void BuildToolBar();
    void CreateLayout();
    void CreateMenus();
    void CreateColumns();
    void InitDestination();
    std::string DefaultFolder() const;
    void ShowError(const wxString& message);
    void OpenSitePage(const wxString& page);

    void OnClose(wxCloseEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnPreferences(wxCommandEvent& event);
    void OnAddFiles(wxCommandEvent& event);
    void OnAddFolder(wxCommandEvent& event);
    void OnRemoveSelected(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnCompress(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnFormatChanged(wxCommandEvent& event);
    void OnFeedback(wxCommandEvent& event);
    void OnHomePage(wxCommandEvent& event);
    void OnColumnSorted(wxDataViewEvent& event);
    void OnCompressBegin(wxThreadEvent& event);
    void OnCompressProgress(wxThreadEvent& event);
    void OnCompressEnd(wxThreadEvent& event);
    void OnCompressCancel(wxCommandEvent& event);

    // The steps of the Compress command.
    bool ConfirmOverwrite(const MvCompressJob& job);
    void RunCompression(std::unique_ptr<MvCompressJob> job);
    void ShowOutcome(const MvCompressJob::Summary& summary);
    void ResetList();

    wxToolBar* m_toolBar = nullptr;
    wxDataViewCtrl* m_fileList = nullptr;
    wxTextCtrl* m_pathText = nullptr;
    wxButton* m_compressButton = nullptr;
    wxButton* m_browseButton = nullptr;
    wxChoice* m_formatChoice = nullptr;
    wxMenu* m_listMenu = nullptr;
    // The window holds one reference, the list control a second.
    wxObjectDataPtr<MvCreateArchiveFileListModel> m_model;

    // The compression in progress; all null or empty while none runs.
    wxString m_destPath;
    MvCompressProgressDialog* m_progressDialog = nullptr;
    // Detached: it deletes itself after the hand-shake; never deleted here.
    MvCompressThread* m_compressThread = nullptr;
    // The end hand-shake with m_compressThread (mutex, condition and the
    // end-handled flag), shared with it; a fresh one per worker.
    std::shared_ptr<MvCompressEndHandshake> m_endHandshake;
    std::unique_ptr<MvCompressJob> m_job;
    // What OnCompressEnd took from the job before letting it go.
    MvCompressJob::Summary m_endSummary;
    MvProgressStatistics m_statistics;

    wxDECLARE_EVENT_TABLE();
};
