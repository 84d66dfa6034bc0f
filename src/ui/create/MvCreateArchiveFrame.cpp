#include "MvCreateArchiveFrame.h"

#include <cerrno>
#include <vector>

#include <glib.h>

#include <sys/stat.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "compress/MvArchiveDestination.h"
#include "desktop/MvDesktop.h"
#include "desktop/MvPathText.h"
#include "desktop/MvPreferences.h"
#include "resources/MvResources.h"
#include "ui/MvProgressStatistics.h"
#include "ui/MvWorkerThread.h"
#include "ui/dialogs/MvAboutDialog.h"
#include "ui/dialogs/MvPreferenceDialog.h"
#include "MvCompressFailureText.h"
#include "MvFileListDropTarget.h"
#include "MvSystemErrorText.h"

#ifndef MORVEL_WEBSITE
#define MORVEL_WEBSITE ""
#endif

namespace {

const wxSize kFrameSize(800, 500);
const wxSize kToolSize(64, 64);
// A message names at most this many refused paths, then says how many more.
const size_t kNamedRefusals = 10;

wxString Text(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

// The one conversion between the field's text and a path's bytes, both ways,
// losing nothing (see MvPathText).
std::string ToBytes(const wxString& text)
{
    return MvPathText::FileSystemBytes(text);
}

wxString FromBytes(const std::string& bytes)
{
    return MvPathText::FromFileSystemBytes(bytes);
}

wxString WithoutTrailingSlash(wxString site)
{
    while (site.EndsWith("/")) {
        site.RemoveLast();
    }
    return site;
}

void OpenInBrowser(const wxString& url)
{
    wxLaunchDefaultBrowser(url);
}

bool IsFolder(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates folder and whatever is missing above it, as mkdir -p does. The
// folders made go into made, deepest last. False with errno set when one
// cannot be made.
bool MakeFolders(const std::string& folder, std::vector<std::string>& made)
{
    if (folder.empty() || IsFolder(folder)) {
        return true;
    }
    const std::string parent = ParentOf(folder);
    if (!parent.empty() && parent != folder && !MakeFolders(parent, made)) {
        return false;
    }
    if (::mkdir(folder.c_str(), 0777) != 0) {
        // Another process may have made it meanwhile; a file in its place
        // is no folder.
        if (errno == EEXIST && IsFolder(folder)) {
            return true;
        }
        errno = errno == EEXIST ? ENOTDIR : errno;
        return false;
    }
    made.push_back(folder);
    return true;
}

void RevealArchive(const wxString& path)
{
    RevealInFileManager(ToBytes(path));
}

// User-interface thread only.
MvCreateArchiveFrame::UrlOpener g_urlOpener = &OpenInBrowser;
MvCreateArchiveFrame::Revealer g_revealer = &RevealArchive;
wxString g_webSite = WithoutTrailingSlash(wxString::FromUTF8(MORVEL_WEBSITE));

}  // namespace

wxBEGIN_EVENT_TABLE(MvCreateArchiveFrame, wxFrame)
    EVT_CLOSE(MvCreateArchiveFrame::OnClose)
    EVT_MENU(wxID_EXIT, MvCreateArchiveFrame::OnQuit)
    EVT_MENU(wxID_ABOUT, MvCreateArchiveFrame::OnAbout)
    EVT_MENU(wxID_PREFERENCES, MvCreateArchiveFrame::OnPreferences)
    EVT_MENU(MvCreateArchiveFrame::ID_ADD_FILES, MvCreateArchiveFrame::OnAddFiles)
    EVT_MENU(MvCreateArchiveFrame::ID_ADD_FOLDER, MvCreateArchiveFrame::OnAddFolder)
    EVT_MENU(MvCreateArchiveFrame::ID_REMOVE_SELECTED, MvCreateArchiveFrame::OnRemoveSelected)
    EVT_MENU(MvCreateArchiveFrame::ID_SELECT_ALL, MvCreateArchiveFrame::OnSelectAll)
    EVT_BUTTON(MvCreateArchiveFrame::ID_COMPRESS, MvCreateArchiveFrame::OnCompress)
    EVT_BUTTON(MvCreateArchiveFrame::ID_BROWSE, MvCreateArchiveFrame::OnBrowse)
    EVT_CHOICE(MvCreateArchiveFrame::ID_FORMAT, MvCreateArchiveFrame::OnFormatChanged)
    EVT_CHAR_HOOK(MvCreateArchiveFrame::OnCharHook)
    EVT_MENU(MvCreateArchiveFrame::ID_FEEDBACK, MvCreateArchiveFrame::OnFeedback)
    EVT_MENU(MvCreateArchiveFrame::ID_HOME_PAGE, MvCreateArchiveFrame::OnHomePage)
    EVT_DATAVIEW_COLUMN_SORTED(MvCreateArchiveFrame::ID_FILE_LIST, MvCreateArchiveFrame::OnColumnSorted)
    EVT_THREAD(MvCreateArchiveFrame::ID_COMPRESS_BEGIN, MvCreateArchiveFrame::OnCompressBegin)
    EVT_THREAD(MvCreateArchiveFrame::ID_COMPRESS_PROGRESS, MvCreateArchiveFrame::OnCompressProgress)
    EVT_THREAD(MvCreateArchiveFrame::ID_COMPRESS_END, MvCreateArchiveFrame::OnCompressEnd)
    EVT_BUTTON(MvCreateArchiveFrame::ID_COMPRESS_CANCEL, MvCreateArchiveFrame::OnCompressCancel)
    EVT_THREAD(MvCreateArchiveFrame::ID_DUPLICATE_QUESTION, MvCreateArchiveFrame::OnDuplicateQuestion)
wxEND_EVENT_TABLE()

void MvCreateArchiveFrame::SetUrlOpener(UrlOpener opener)
{
    g_urlOpener = opener;
}

void MvCreateArchiveFrame::SetWebSite(const wxString& site)
{
    g_webSite = WithoutTrailingSlash(site);
}

void MvCreateArchiveFrame::SetRevealer(Revealer revealer)
{
    g_revealer = revealer;
}

wxString MvCreateArchiveFrame::GetWebSite()
{
    return g_webSite;
}

MvCreateArchiveFrame::MvCreateArchiveFrame()
    : wxFrame(nullptr, wxID_ANY, "Morvel", wxDefaultPosition, kFrameSize, wxDEFAULT_FRAME_STYLE, "frame"),
      m_model(new MvCreateArchiveFileListModel)
{
    SetMinSize(kFrameSize);
    SetIcons(MvResources::AppIcons());
    BuildToolBar();
    CreateLayout();
    CreateMenus();
    CreateColumns();
    InitDestination();
    BindKeys();
    UpdateControls();
    SetDropTarget(new MvFileListDropTarget(this));
    Layout();
    // Settles GTK's size for the window before it is first shown: without it
    // the tool bar is allocated a few pixels while the window manager's
    // frame is measured, and GTK prints a critical warning at every start.
    SetClientSize(GetClientSize());
    Centre(wxBOTH);
}

MvCreateArchiveFrame::~MvCreateArchiveFrame()
{
    // Normally the worker has long ended; this covers a window destroyed by
    // other means while it runs: a question it asks from now on is refused.
    if (m_session != nullptr) {
        m_session->Cancel();
    }
    JoinWorker();
}

void MvCreateArchiveFrame::BindKeys()
{
    m_fileList->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent& event) {
        UpdateControls();
        event.Skip();
    });
    // Delete removes rows only while the list has the keyboard: in the path
    // field it deletes text.
    m_fileList->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_DELETE && !event.HasAnyModifiers() && m_fileList->HasSelection()) {
            RemoveSelected();
            return;
        }
        event.Skip();
    });
    m_pathText->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        if (m_compressButton->IsEnabled()) {
            wxCommandEvent compress(wxEVT_BUTTON, ID_COMPRESS);
            compress.SetEventObject(m_compressButton);
            ProcessWindowEvent(compress);
        }
    });
}

void MvCreateArchiveFrame::BuildToolBar()
{
    m_toolBar = wxFrame::CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT, wxID_ANY, "toolbar");
    m_toolBar->SetToolBitmapSize(kToolSize);
    m_toolBar->AddTool(ID_ADD_FILES, Text("添加文件"), MvResources::Bundle("toolbar_add1", kToolSize));
    m_toolBar->AddTool(ID_ADD_FOLDER, Text("添加文件夹"), MvResources::Bundle("toolbar_add2", kToolSize));
    m_toolBar->AddTool(ID_REMOVE_SELECTED, Text("从列表中移除"), MvResources::Bundle("toolbar_del", kToolSize),
                       MvResources::Bundle("toolbar_del_disable", kToolSize));
    m_toolBar->EnableTool(ID_REMOVE_SELECTED, false);
    m_toolBar->Realize();
}

void MvCreateArchiveFrame::CreateLayout()
{
    m_fileList = new wxDataViewCtrl(this, ID_FILE_LIST, wxDefaultPosition, wxDefaultSize,
                                    wxDV_MULTIPLE | wxDV_ROW_LINES, wxDefaultValidator, "dataviewCtrl");
    m_pathText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                                wxDefaultValidator, "text");
    m_browseButton = new wxButton(this, ID_BROWSE, Text("浏览(&B)…"));
    m_options = new MvCompressOptionsPanel(this, ID_FORMAT);
    m_compressButton = new wxButton(this, ID_COMPRESS, Text("压缩(&C)"));

    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    pathRow->SetMinSize(-1, 10);
    pathRow->AddSpacer(5);
    auto* pathLabel = new wxStaticText(this, wxID_ANY, Text("保存为(&D)"));
    pathRow->Add(pathLabel, 0, wxALIGN_CENTER | wxALL, 5);
    // GTK underlines a label's letter but leads it nowhere; buttons are
    // listed too, so that one table answers every Alt key of the window.
    m_mnemonics.Add(pathLabel->GetLabel(), m_pathText);
    m_mnemonics.Add(m_browseButton->GetLabel(), m_browseButton);
    m_mnemonics.Add(m_compressButton->GetLabel(), m_compressButton);
    pathRow->Add(m_pathText, 1, wxEXPAND | wxALL, 5);
    pathRow->AddSpacer(5);
    pathRow->Add(m_browseButton, 0, wxALL, 5);

    // The options beside the Compress button, which stays in the lower
    // right corner.
    auto* formatRow = new wxBoxSizer(wxHORIZONTAL);
    formatRow->AddSpacer(5);
    formatRow->Add(m_options, 0, wxALL, 5);
    formatRow->AddStretchSpacer(1);
    formatRow->Add(m_compressButton, 0, wxALIGN_BOTTOM | wxALL, 5);

    auto* lower = new wxBoxSizer(wxVERTICAL);
    lower->SetMinSize(-1, 60);
    lower->Add(pathRow, 0, wxEXPAND, 0);
    lower->Add(formatRow, 0, wxEXPAND, 0);

    m_statusText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxST_ELLIPSIZE_MIDDLE, "status");

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(m_fileList, 1, wxEXPAND | wxALL, 0);
    outer->Add(m_statusText, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    outer->Add(lower, 0, wxEXPAND | wxALL, 5);
    SetSizer(outer);
}

void MvCreateArchiveFrame::CreateMenus()
{
    auto* menuBar = new wxMenuBar(wxMB_DOCKABLE);

    m_listMenu = new wxMenu;
    // Mnemonics in the Chinese way: a Latin letter in parentheses, which a
    // Chinese input method leaves alone.
    m_listMenu->Append(ID_ADD_FILES, Text("添加文件(&F)…\tctrl-O"));
    m_listMenu->Append(ID_ADD_FOLDER, Text("添加文件夹(&D)…\tctrl-alt-O"));
    m_listMenu->Append(ID_REMOVE_SELECTED, Text("从列表中移除(&R)\tctrl-D"));
    m_listMenu->AppendSeparator();
    m_listMenu->Append(ID_SELECT_ALL, Text("全选(&A)\tctrl-A"));
    // Without an application menu, the platform's quit command lives here.
    m_listMenu->AppendSeparator();
    m_listMenu->Append(wxID_EXIT, Text("退出(&Q)\tctrl-Q"));
    menuBar->Append(m_listMenu, Text("列表(&L)"));

    auto* helpMenu = new wxMenu;
    helpMenu->Append(wxID_ABOUT, Text("关于 Morvel(&A)"));
    // Not the toolkit's stock label: its catalogue says 偏好设置 where the
    // dialog says 首选项, and one thing has one name.
    helpMenu->Append(wxID_PREFERENCES, Text("首选项(&P)…"));
    if (!g_webSite.empty()) {
        helpMenu->Append(ID_FEEDBACK, Text("问题反馈(&B)\tctrl-F"));
        helpMenu->Append(ID_HOME_PAGE, Text("官网(&W)\tctrl-H"));
    }
    menuBar->Append(helpMenu, Text("帮助(&H)"));
    SetMenuBar(menuBar);
}

void MvCreateArchiveFrame::CreateColumns()
{
    const int flags = wxDATAVIEW_COL_RESIZABLE | wxDATAVIEW_COL_SORTABLE;
    m_fileList->ClearColumns();
    m_fileList->AppendColumn(new wxDataViewColumn(
        Text("  名称"), new wxDataViewIconTextRenderer("wxDataViewIconText", wxDATAVIEW_CELL_INERT), 0, 260,
        wxALIGN_LEFT, flags));
    m_fileList->AppendColumn(new wxDataViewColumn(
        Text("大小"), new wxDataViewTextRenderer("string", wxDATAVIEW_CELL_INERT), 1, 100, wxALIGN_LEFT, flags));
    m_fileList->AppendColumn(new wxDataViewColumn(
        Text("文件路径"), new wxDataViewTextRenderer("string", wxDATAVIEW_CELL_INERT), 2, 360, wxALIGN_LEFT, flags));
    m_fileList->AssociateModel(m_model.get());
}

void MvCreateArchiveFrame::InitDestination()
{
    m_options->SetFormat(MvPreferences::Instance().GetDefaultFormat());
    SetDestination(MakeDefaultDestination());
}

MvCompressFormat MvCreateArchiveFrame::GetFormat() const
{
    return m_options->GetFormat();
}

void MvCreateArchiveFrame::SelectFormat(MvCompressFormat format)
{
    m_options->SetFormat(format);
    const wxString text = m_pathText->GetValue();
    if (!text.empty()) {
        SetDestination(FromBytes(MvArchiveDestination::WithExtension(ToBytes(text), GetFormat())));
    }
}

void MvCreateArchiveFrame::SetDestination(const wxString& path)
{
    m_pathText->ChangeValue(path);
    // The span is found in the bytes (where "x.tar.gz" ends at ".tar") and
    // counted in characters: cut before an ASCII "/" or ".", the bytes are
    // whole characters of the field's text.
    const std::string bytes = ToBytes(path);
    std::size_t start = 0;
    std::size_t end = 0;
    MvArchiveDestination::NameSpan(bytes, start, end);
    m_pathText->SetSelection(static_cast<long>(FromBytes(bytes.substr(0, start)).length()),
                             static_cast<long>(FromBytes(bytes.substr(0, end)).length()));
}

std::string MvCreateArchiveFrame::DefaultFolder() const
{
    // Only a full path can be a folder of its own; anything else would make
    // the archive land in the working directory. A chosen folder that has
    // gone (a drive no longer there) is not made again: the documents folder
    // takes its place.
    const std::string root = MvPreferences::Instance().GetDefaultArchiveFolder();
    return (!root.empty() && root.front() == '/' && IsFolder(root)) ? root : GetDocumentsDir();
}

wxString MvCreateArchiveFrame::MakeDefaultDestination() const
{
    const std::string documents = GetDocumentsDir();
    std::string result;
    int error = 0;
    // A default folder that cannot be examined gives way to the documents
    // folder; when that cannot be examined either, the plain name there is
    // proposed, and writing it later reports the cause.
    if (MvArchiveDestination::MakeDefault(DefaultFolder(), GetFormat(), result, error) ||
        MvArchiveDestination::MakeDefault(documents, GetFormat(), result, error)) {
        return FromBytes(result);
    }
    return FromBytes(MvArchiveDestination::WithExtension(documents + "/" + ToBytes(Text("新建压缩文件")),
                                                         GetFormat()));
}

wxString MvCreateArchiveFrame::FixDestination()
{
    const std::string folder = DefaultFolder();
    const std::string typed = ToBytes(m_pathText->GetValue());
    // A name typed with another format's extension asks for that format;
    // a folder's name is no such request.
    if (!IsFolder(MvArchiveDestination::Full(typed, folder))) {
        if (const auto format = MvArchiveDestination::FormatOfExtension(typed)) {
            m_options->SetFormat(*format);
        }
    }
    std::string result;
    int error = 0;
    if (!MvArchiveDestination::Resolve(typed, folder, GetFormat(), result, error)) {
        ShowError(wxString::Format(Text("无法使用文件夹“%s”：%s"), m_pathText->GetValue(),
                                   MvSystemErrorText(error)));
        return wxString();
    }
    const wxString destination = FromBytes(result);
    SetDestination(destination);
    return destination;
}

void MvCreateArchiveFrame::ShowError(const wxString& message)
{
    wxMessageDialog dialog(this, message, "Morvel", wxOK | wxICON_WARNING);
    dialog.SetOKLabel(Text("确定"));
    dialog.ShowModal();
}

void MvCreateArchiveFrame::UpdateControls()
{
    const bool enabled = m_model->GetRowCount() > 0;
    const bool selected = enabled && m_fileList->HasSelection();
    m_compressButton->Enable(enabled);
    m_toolBar->EnableTool(ID_REMOVE_SELECTED, selected);
    m_listMenu->Enable(ID_REMOVE_SELECTED, selected);
    m_listMenu->Enable(ID_SELECT_ALL, enabled);
    // Any change of the list replaces what the last compression made.
    m_statusText->SetLabelText(ListSummary());
}

wxString MvCreateArchiveFrame::ListSummary() const
{
    std::size_t folders = 0;
    std::uint64_t bytes = 0;
    for (const MvFileListItem& item : m_model->GetItems()) {
        folders += item.m_isDir ? 1 : 0;
        bytes += item.m_size;
    }
    const std::size_t rows = m_model->GetRowCount();
    if (rows == 0) {
        return Text("列表为空");
    }
    const wxString size = FormatByteCount(static_cast<long long>(bytes));
    // A folder's size is not known before it is walked: only the files' is told.
    if (folders == 0) {
        return wxString::Format(Text("共 %zu 项，%s"), rows, size);
    }
    if (folders == rows) {
        return wxString::Format(Text("共 %zu 个文件夹"), rows);
    }
    return wxString::Format(Text("共 %zu 项（其中 %zu 个文件夹），文件共 %s"), rows, folders, size);
}

void MvCreateArchiveFrame::AnnounceArchive(const std::string& archive)
{
    const wxString name = MvPathText::DisplayFileName(archive);
    struct stat status;
    wxString made = wxString::Format(Text("已创建“%s”"), name);
    if (::stat(archive.c_str(), &status) == 0) {
        m_statusText->SetLabelText(made + Text("，") + FormatByteCount(static_cast<long long>(status.st_size)));
    } else {
        m_statusText->SetLabelText(made);
    }
    m_doneNotice.Tell(*this, made, MvPathText::Display(archive));
}

void MvCreateArchiveFrame::AddPaths(const wxArrayString& paths)
{
    wxArrayString refused;
    {
        MvCreateArchiveFileListModel::Batch batch(*m_model);
        for (const wxString& path : paths) {
            wxString reason;
            // Drops and file dialogs hand paths over as the toolkit's
            // file-name text, which gives back bytes that are not UTF-8.
            const std::string bytes = MvPathText::FileSystemBytes(path);
            const auto result = m_model->AddPath(bytes, reason);
            if (result == MvCreateArchiveFileListModel::AddResult::Unreadable) {
                refused.push_back(wxString::Format(Text("%s（%s）"), MvPathText::Display(bytes), reason));
            }
        }
    }
    UpdateControls();
    if (refused.empty()) {
        return;
    }
    wxString message = Text("以下项目无法读取，没有添加：");
    for (size_t i = 0; i < refused.size() && i < kNamedRefusals; ++i) {
        message << "\n" << refused[i];
    }
    if (refused.size() > kNamedRefusals) {
        message << "\n" << wxString::Format(Text("……另有 %zu 项"), refused.size() - kNamedRefusals);
    }
    ShowError(message);
}

void MvCreateArchiveFrame::ListForCompression(const std::vector<std::string>& paths)
{
    wxArrayString texts;
    for (const std::string& path : paths) {
        texts.push_back(FromBytes(path));
    }
    AddPaths(texts);
    std::string destination;
    int error = 0;
    if (MvArchiveDestination::MakeBeside(paths, GetFormat(), destination, error)) {
        SetDestination(FromBytes(destination));
    }
}

void MvCreateArchiveFrame::ApplyChosenDestination(const wxString& path)
{
    SetDestination(path);
    const std::string bytes = ToBytes(path);
    MvPreferences& preferences = MvPreferences::Instance();
    preferences.SetDefaultArchiveFolder(ParentOf(bytes));
    preferences.Save();
    if (const auto format = MvArchiveDestination::FormatOfExtension(bytes)) {
        m_options->SetFormat(*format);
    }
}

void MvCreateArchiveFrame::OnClose(wxCloseEvent& event)
{
    if (m_worker != nullptr) {
        // The worker still reports to this window; the progress dialog's
        // close is the way to stop it.
        if (event.CanVeto()) {
            event.Veto();
            return;
        }
        // A close that cannot be refused: the session stops, a question it
        // asks from now on is refused, and the window goes once the run has
        // ended and its progress dialog is gone (see RunCompression).
        m_closeAfterRun = true;
        m_session->RefuseDuplicate();
        m_session->Cancel();
        return;
    }
    if (event.CanVeto() && m_model->GetRowCount() > 0) {
        wxMessageDialog question(nullptr, Text("还有文件没有被压缩，是否继续退出？"), Text("确认关闭"),
                                 wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
        question.SetYesNoLabels(Text("是(&Y)"), Text("否(&N)"));
        if (question.ShowModal() != wxID_YES) {
            event.Veto();
            return;
        }
    }
    Destroy();
}

void MvCreateArchiveFrame::OnQuit(wxCommandEvent&)
{
    Close(false);
}

void MvCreateArchiveFrame::OnAbout(wxCommandEvent&)
{
    MvAboutDialog dialog(this);
    dialog.ShowModal();
}

void MvCreateArchiveFrame::OnPreferences(wxCommandEvent&)
{
    {
        MvPreferenceDialog dialog(this);
        dialog.ShowModal();
    }
    SelectFormat(MvPreferences::Instance().GetDefaultFormat());
}

wxString MvCreateArchiveFrame::AddDialogFolder() const
{
    // A folder that does not exist would leave GTK's dialog on its list of
    // recent files, where a typed path does nothing.
    for (const std::string& folder : {m_addFolder, GetDocumentsDir(), std::string(g_get_home_dir())}) {
        struct stat status {};
        if (!folder.empty() && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            return FromBytes(folder);
        }
    }
    return wxString("/");
}

void MvCreateArchiveFrame::RememberAddFolder(const wxArrayString& chosen)
{
    if (chosen.empty()) {
        return;
    }
    const std::string first = MvPathText::FileSystemBytes(chosen[0]);
    const std::size_t slash = first.rfind('/');
    if (slash != std::string::npos) {
        m_addFolder = slash == 0 ? std::string("/") : first.substr(0, slash);
    }
}

void MvCreateArchiveFrame::OnAddFiles(wxCommandEvent&)
{
    wxFileDialog dialog(this, Text("添加文件"), AddDialogFolder(), wxEmptyString, wxEmptyString,
                        wxFD_OPEN | wxFD_MULTIPLE);
    wxArrayString paths;
    if (dialog.ShowModal() == wxID_OK) {
        dialog.GetPaths(paths);
        RememberAddFolder(paths);
    }
    AddPaths(paths);
}

void MvCreateArchiveFrame::OnAddFolder(wxCommandEvent&)
{
    wxDirDialog dialog(this, Text("添加文件夹"), AddDialogFolder(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    wxArrayString paths;
    if (dialog.ShowModal() == wxID_OK) {
        paths.push_back(dialog.GetPath());
        RememberAddFolder(paths);
    }
    AddPaths(paths);
}

void MvCreateArchiveFrame::OnRemoveSelected(wxCommandEvent&)
{
    RemoveSelected();
}

void MvCreateArchiveFrame::RemoveSelected()
{
    wxDataViewItemArray selection;
    m_fileList->GetSelections(selection);
    m_model->RemoveItems(selection);
    UpdateControls();
}

void MvCreateArchiveFrame::OnSelectAll(wxCommandEvent&)
{
    m_fileList->SelectAll();
    // A selection made by the program sends no selection event.
    UpdateControls();
}

void MvCreateArchiveFrame::OnCompress(wxCommandEvent&)
{
    // The destination is settled first, in the field where the user sees it.
    const wxString destination = FixDestination();
    if (destination.empty()) {
        return;
    }
    if (m_model->GetRowCount() == 0) {
        return;
    }
    MvCompressOptions options;
    wxString problem;
    if (!m_options->GetOptions(options, problem)) {
        ShowError(problem);
        return;
    }
    MvCompressSessionDelegate* delegate = this;
    auto session =
        std::make_unique<MvCompressSession>(ToBytes(destination), GetFormat(), delegate);
    session->SetOptions(options);
    if (!PrepareDefaultFolder(session->Destination())) {
        return;
    }
    if (!ConfirmOverwrite(*session)) {
        RemoveUnusedDefaultFolder();
        return;
    }
    std::vector<MvCompressSession::Source> sources;
    for (const MvFileListItem& row : m_model->GetItems()) {
        sources.push_back({row.m_path, row.m_isDir});
    }
    session->SetSources(std::move(sources));
    RunCompression(std::move(session));
}

bool MvCreateArchiveFrame::PrepareDefaultFolder(const std::string& destination)
{
    // A fresh account may have no documents folder yet: the folder the window
    // proposes is made for the archive rather than reported missing. A folder
    // the user typed is not made; writing into it names the cause.
    m_createdFolders.clear();
    const std::string folder = ParentOf(destination);
    if (folder.empty() || folder != GetDocumentsDir() || IsFolder(folder)) {
        return true;
    }
    std::vector<std::string> made;
    if (!MakeFolders(folder, made)) {
        const int error = errno;
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            ::rmdir(it->c_str());
        }
        ShowError(wxString::Format(Text("无法创建文件夹“%s”：%s"), MvPathText::Display(folder),
                                   MvSystemErrorText(error)));
        return false;
    }
    m_createdFolders = std::move(made);
    return true;
}

void MvCreateArchiveFrame::RemoveUnusedDefaultFolder()
{
    // rmdir leaves a folder that has anything in it.
    for (auto it = m_createdFolders.rbegin(); it != m_createdFolders.rend(); ++it) {
        ::rmdir(it->c_str());
    }
    m_createdFolders.clear();
}

bool MvCreateArchiveFrame::ConfirmOverwrite(const MvCompressSession& session)
{
    const wxString shown = MvPathText::Display(session.Destination());
    int error = 0;
    switch (session.DestinationPresence(error)) {
    case MvCompressSession::Presence::Absent:
        return true;
    case MvCompressSession::Presence::Unknown:
        ShowError(wxString::Format(Text("无法确定文件“%s”是否已经存在：%s"), shown, MvSystemErrorText(error)));
        return false;
    case MvCompressSession::Presence::Present:
        break;
    }
    wxMessageDialog question(this, wxString::Format(Text("文件“%s”已经存在，是否覆盖？"), shown), "Morvel",
                             wxCENTRE | wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION);
    question.SetYesNoLabels(Text("覆盖(&O)"), Text("取消"));
    return question.ShowModal() != wxID_NO;
}

bool MvCreateArchiveFrame::StartWorker(MvWorkerThread& worker)
{
    return worker.Start();
}

void MvCreateArchiveFrame::RunCompression(std::unique_ptr<MvCompressSession> session)
{
    m_session = std::move(session);
    m_doneNotice = MvDoneNotice();
    m_lastPostedPercent = -1;
    m_postedProgress = 0;
    m_worker = std::make_unique<MvWorkerThread>([this] {
        m_session->Run();
        PostFromWorker(ID_COMPRESS_END);
    });

    MvCompressProgressDialog dialog(this, MvPathText::DisplayFileName(m_session->Destination()));
    m_progressDialog = &dialog;
    if (!StartWorker(*m_worker)) {
        m_worker.reset();
        m_session.reset();
        m_progressDialog = nullptr;
        RemoveUnusedDefaultFolder();
        ShowError(Text("无法启动压缩线程，没有写入任何文件。"));
        return;
    }
    dialog.ShowModal();
    // OnCompressEnd ended the loop after the worker had returned; the dialog
    // goes with this scope. The outcome is shown once it is gone.
    m_progressDialog = nullptr;
    const std::unique_ptr<MvCompressSession> finished = std::move(m_session);
    if (finished->GetVerdict() == MvCompressSession::Verdict::Succeeded) {
        m_createdFolders.clear();
    } else {
        RemoveUnusedDefaultFolder();
    }
    if (m_closeAfterRun) {
        Destroy();
        return;
    }
    ShowOutcome(*finished);
}

void MvCreateArchiveFrame::JoinWorker()
{
    if (m_worker != nullptr) {
        m_worker->Join();
        m_worker.reset();
    }
}

// ---- Session delegate (worker) ---------------------------------------------

void MvCreateArchiveFrame::DuplicateFound(MvCompressSession& /*session*/, const MvDuplicateQuestion& question)
{
    auto* event = new wxThreadEvent(wxEVT_THREAD, ID_DUPLICATE_QUESTION);
    event->SetPayload(question);
    wxQueueEvent(this, event);
}

void MvCreateArchiveFrame::ItemsListed(MvCompressSession& /*session*/)
{
    PostFromWorker(ID_COMPRESS_BEGIN);
}

void MvCreateArchiveFrame::ProgressChanged(MvCompressSession& session)
{
    const double percent = session.Percentage();
    const int whole = static_cast<int>(percent);
    if (whole == m_lastPostedPercent) {
        return;
    }
    m_lastPostedPercent = whole;
    ++m_postedProgress;
    PostFromWorker(ID_COMPRESS_PROGRESS, percent);
}

void MvCreateArchiveFrame::PostFromWorker(int id, double percent)
{
    auto* event = new wxThreadEvent(wxEVT_THREAD, id);
    event->SetPayload(percent);
    if (id == ID_COMPRESS_PROGRESS) {
        MvProgressStatistics::Stamp(*event);
    }
    wxQueueEvent(this, event);
}

// ---- Events of the run -----------------------------------------------------

void MvCreateArchiveFrame::OnCompressBegin(wxThreadEvent&)
{
    ShowProgress(0);
}

void MvCreateArchiveFrame::OnCompressProgress(wxThreadEvent& event)
{
    // Truncated, not rounded: 99.9 is not yet done.
    ShowProgress(static_cast<int>(event.GetPayload<double>()));
}

void MvCreateArchiveFrame::ShowProgress(int percent)
{
    if (m_progressDialog == nullptr || m_session == nullptr) {
        return;
    }
    MvProgressPanel::Figures figures;
    figures.percent = percent;
    figures.completed = m_session->CompletedBytes();
    figures.total = m_session->TotalBytes();
    figures.item = m_session->CurrentItem();
    m_progressDialog->UpdateProgress(figures);
}

void MvCreateArchiveFrame::OnCompressCancel(wxCommandEvent&)
{
    if (m_session != nullptr) {
        m_session->Cancel();
    }
}

void MvCreateArchiveFrame::OnDuplicateQuestion(wxThreadEvent& event)
{
    if (m_session == nullptr || m_closeAfterRun) {
        return;
    }
    // The session waits on its own; nothing here is locked while the dialog runs.
    const auto question = event.GetPayload<MvDuplicateQuestion>();
    wxWindow* parent = m_progressDialog != nullptr ? static_cast<wxWindow*>(m_progressDialog) : this;
    wxMessageDialog dialog(parent,
                           wxString::Format(Text("压缩文件中将有两项同名“%s”：\n文件 1：%s\n文件 2：%s"),
                                            MvPathText::Display(question.archiveName),
                                            MvPathText::Display(question.newPath),
                                            MvPathText::Display(question.existingPath)),
                           Text("重复文件"), wxCENTRE | wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_INFORMATION);
    // Numbered as the lines above: the digit is the key.
    dialog.SetYesNoCancelLabels(Text("使用文件 1(&1)"), Text("使用文件 2(&2)"), Text("取消"));
    switch (dialog.ShowModal()) {
    case wxID_YES:
        m_session->AnswerDuplicate(MvDuplicateAnswer::Replace);
        break;
    case wxID_NO:
        m_session->AnswerDuplicate(MvDuplicateAnswer::Skip);
        break;
    default:
        m_session->AnswerDuplicate(MvDuplicateAnswer::Abort);
        break;
    }
}

void MvCreateArchiveFrame::OnCompressEnd(wxThreadEvent&)
{
    if (m_worker == nullptr) {
        return;
    }
    // The session has returned; what it found stays with it until the outcome
    // has been shown. After a failure or a cancel nothing at the destination
    // was touched (it went through a temporary file), so nothing is removed.
    JoinWorker();
    m_doneNotice.Ended(*this);
    if (m_progressDialog != nullptr) {
        m_progressDialog->EndModal(wxID_OK);
    }
}

void MvCreateArchiveFrame::ShowOutcome(const MvCompressSession& session)
{
    switch (session.GetVerdict()) {
    case MvCompressSession::Verdict::Succeeded:
        if (MvPreferences::Instance().GetCompressRevealFinder()) {
            g_revealer(FromBytes(session.Destination()));
        }
        ResetList();
        SetDestination(MakeDefaultDestination());
        AnnounceArchive(session.Destination());
        return;
    case MvCompressSession::Verdict::Cancelled:
        // The user's own doing: a cancel, or a duplicate question cancelled.
        return;
    default:
        break;
    }
    if (session.ListingFailed()) {
        // Nothing has been written: the list names a path that cannot be read.
        ShowError(MvSourceFailureText(session));
        return;
    }
    wxMessageDialog message(nullptr, MvCompressFailureText(session), "Morvel", wxOK | wxICON_EXCLAMATION);
    message.SetOKLabel(Text("确定"));
    message.ShowModal();
}

void MvCreateArchiveFrame::ResetList()
{
    m_model->Clear();
    UpdateControls();
}

void MvCreateArchiveFrame::OnBrowse(wxCommandEvent&)
{
    const std::string current = ToBytes(m_pathText->GetValue());
    std::string folder = ParentOf(current);
    // A relative or unusable folder (missing, or one that cannot be examined)
    // opens the dialog in the documents folder instead.
    if (folder.empty() || folder.front() != '/' || !IsFolder(folder)) {
        folder = GetDocumentsDir();
    }
    // One filter per format, at the index of its value.
    wxFileDialog dialog(this, Text("保存为"), FromBytes(folder), FromBytes(NameOf(current)),
                        Text("ZIP 压缩文件（*.zip）|*.zip|7z 压缩文件（*.7z）|*.7z|"
                             "tar.gz 压缩文件（*.tar.gz）|*.tar.gz|tar.xz 压缩文件（*.tar.xz）|*.tar.xz"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    dialog.SetFilterIndex(static_cast<int>(GetFormat()));
    if (dialog.ShowModal() == wxID_OK) {
        ApplyChosenDestination(dialog.GetPath());
    }
}

void MvCreateArchiveFrame::OnFormatChanged(wxCommandEvent&)
{
    SelectFormat(GetFormat());
}

void MvCreateArchiveFrame::OnCharHook(wxKeyEvent& event)
{
    if (!m_mnemonics.Handle(event) && !m_options->HandleMnemonic(event)) {
        event.Skip();
    }
}

void MvCreateArchiveFrame::OpenSitePage(const wxString& page)
{
    if (!g_webSite.empty()) {
        g_urlOpener(g_webSite + page);
    }
}

void MvCreateArchiveFrame::OnFeedback(wxCommandEvent&)
{
    OpenSitePage("/comment/");
}

void MvCreateArchiveFrame::OnHomePage(wxCommandEvent&)
{
    OpenSitePage("/");
}

void MvCreateArchiveFrame::OnColumnSorted(wxDataViewEvent&)
{
    // The list's model orders the screen itself (see its header); the rows
    // handed to Compress stay in the order of adding.
    const wxDataViewColumn* column = m_fileList->GetSortingColumn();
    if (column == nullptr) {
        m_model->SortBy(-1, true);
    } else {
        m_model->SortBy(static_cast<int>(column->GetModelColumn()), column->IsSortOrderAscending());
    }
}
