/*
 * Runs one extraction of an archive in a progress window. StartSession creates an MvExtractSession
 * with this frame as its delegate and runs it on a worker thread. The delegate calls arrive on the
 * worker and are turned into thread events queued to this frame. There the password, character-set
 * and damaged-items dialogs are shown and their answers are handed back to the waiting session.
 * Closing while the session runs cancels it and waits for its end event, whose handler joins the
 * worker, shows the verdict and closes the window. m_cancelRequested, m_forceClosing and
 * m_finished decide how each late event is handled.
 */
#include "MvExtractFrame.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "MvDamagedItemsDialog.h"
#include "MvGetPasswordDialog.h"
#include "MvNameEncodingDialog.h"
#include "desktop/MvDesktop.h"
#include "desktop/MvPathText.h"
#include "desktop/MvPreferences.h"
#include "archive/MvExtractSession.h"
#include "resources/MvResources.h"
#include "ui/MvProgressPanel.h"
#include "ui/MvProgressStatistics.h"
#include "ui/dialogs/MvEscapeCloses.h"
#include "ui/MvWorkerThread.h"

namespace {

using Verdict = MvExtractSession::Verdict;

// The fixed client width. The height is the progress panel's minimum.
const int kFrameWidth = 500;

// User-interface thread only.
MvExtractFrame::FolderOpener g_folderOpener = &OpenWithDesktop;
// SetTrasher and SetFolderOpener replace these. The verdict code calls whichever function is set
// when it runs.
MvExtractFrame::Trasher g_trasher = &MoveToTrash;

wxString Text(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

}  // namespace

wxBEGIN_EVENT_TABLE(MvExtractFrame, wxFrame)
    EVT_CLOSE(MvExtractFrame::OnClose)
    EVT_BUTTON(wxID_CLOSE, MvExtractFrame::OnCloseButton)
    EVT_THREAD(MvExtractFrame::ID_SESSION_ENDED, MvExtractFrame::OnSessionEnded)
    EVT_THREAD(MvExtractFrame::ID_EXTRACT_PROGRESS, MvExtractFrame::OnProgress)
    EVT_THREAD(MvExtractFrame::ID_PASSWORD_REQUEST, MvExtractFrame::OnPasswordRequest)
    EVT_THREAD(MvExtractFrame::ID_DAMAGED_ITEMS, MvExtractFrame::OnDamagedItems)
    EVT_THREAD(MvExtractFrame::ID_NAME_ENCODING_REQUEST, MvExtractFrame::OnNameEncodingRequest)
wxEND_EVENT_TABLE()

void MvExtractFrame::SetTrasher(Trasher trasher)
{
    g_trasher = trasher;
}

void MvExtractFrame::SetFolderOpener(FolderOpener opener)
{
    g_folderOpener = opener;
}

MvExtractFrame::MvExtractFrame(std::string archivePath)
    : wxFrame(nullptr, wxID_ANY,
              MvProgressPanel::Title("正在解压“%s”", MvPathText::DisplayFileName(archivePath)),
              wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX, "frame"),
      m_archivePath(std::move(archivePath))
{
    SetIcons(MvResources::AppIcons());
    CreateControls();
}

MvExtractFrame::~MvExtractFrame()
{
    // Normally the worker has long ended; this covers a window destroyed by
    // other means while it runs.
    if (m_session != nullptr) {
        m_session->Cancel();
    }
    JoinWorker();
}

void MvExtractFrame::CreateControls()
{
    m_panel = new MvProgressPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_panel, 1, wxEXPAND);
    SetSizer(sizer);
    // The minimum and maximum equal the size, so the window cannot be resized.
    const wxSize size(kFrameWidth, sizer->GetMinSize().y);
    SetClientSize(size);
    SetMinClientSize(size);
    SetMaxClientSize(size);
    Layout();
    Centre(wxBOTH);
    MvEscapeCloses(*this);
}

void MvExtractFrame::ShowAndStart()
{
    Show(true);
    StartSession();
}

void MvExtractFrame::StartSession()
{
    MvExtractSessionDelegate* delegate = this;
    // A new session for each start. Its delegate is this frame, so its callbacks run on the worker
    // thread.
    m_session = std::make_unique<MvExtractSession>(m_archivePath, delegate);
    // A fresh notice for this run. Ended and Tell are called on it when the session ends.
    m_doneNotice = MvDoneNotice();
    MvNameEncoding fixedEncoding;
    // A stored character set that parses is fixed for the session. An empty or unparsable one
    // leaves the session without a fixed encoding.
    if (MvNameEncoding::Parse(MvPreferences::Instance().GetNameEncoding(), fixedEncoding)) {
        m_session->SetNameEncoding(fixedEncoding);
    }
    m_worker = std::make_unique<MvWorkerThread>([this] {
        m_session->Run();
        // The end event is queued after Run returns, so OnSessionEnded always finds the session
        // finished.
        wxQueueEvent(this, new wxThreadEvent(wxEVT_THREAD, ID_SESSION_ENDED));
    });
    // When the thread cannot start, no end event will come, so the message is shown and Finish
    // closes the window here.
    if (!m_worker->Start()) {
        m_worker.reset();
        ShowMessage(Text("无法开始解压。"));
        Finish();
    }
}

void MvExtractFrame::JoinWorker()
{
    if (m_worker != nullptr) {
        // Join waits for the worker's function to return; reset then releases the thread object.
        m_worker->Join();
        m_worker.reset();
    }
}

// ---- Session delegate (worker) ---------------------------------------------

void MvExtractFrame::PasswordNeeded(MvExtractSession& /*session*/, bool /*afterWrongPassword*/)
{
    // Only signals the user-interface thread, which answers with GivePassword or RefusePassword.
    wxQueueEvent(this, new wxThreadEvent(wxEVT_THREAD, ID_PASSWORD_REQUEST));
}

void MvExtractFrame::ProgressChanged(MvExtractSession& /*session*/)
{
    // At most one progress event is queued at a time: exchange returns true while one is pending.
    // OnProgress clears the flag before it reads the figures, so a later change posts a new event.
    if (m_progressPending.exchange(true)) {
        return;
    }
    auto* event = new wxThreadEvent(wxEVT_THREAD, ID_EXTRACT_PROGRESS);
    MvProgressStatistics::Stamp(*event);
    wxQueueEvent(this, event);
}

void MvExtractFrame::DamagedItemsFound(MvExtractSession& /*session*/)
{
    wxQueueEvent(this, new wxThreadEvent(wxEVT_THREAD, ID_DAMAGED_ITEMS));
}

// ---- Damaged items ---------------------------------------------------------

void MvExtractFrame::OnDamagedItems(wxThreadEvent& /*event*/)
{
    // A late event that arrives after the end, or without a session, is dropped.
    if (m_finished || m_session == nullptr) {
        return;
    }
    if (m_cancelRequested) {
        // A close came first: nothing of the run stays.
        m_session->KeepIntactItems(false);
        return;
    }
    // The session waits with the damaged run's files still in place; the
    // list is complete and no longer changes while it waits.
    MvDamagedItemsDialog dialog(this, MvPathText::DisplayFileName(m_archivePath), m_session->DamagedItems(),
                                m_session->PasswordWasGiven());
    // TearDownUnderWorker uses this pointer to end the dialog. The pointer is cleared before the
    // dialog goes out of scope.
    m_damagedDialog = &dialog;
    // ShowModal runs a nested event loop, so a close or another thread event can arrive while the
    // dialog is up. That is why m_forceClosing is checked after it returns.
    const int answer = dialog.ShowModal();
    m_damagedDialog = nullptr;
    m_damageShown = true;
    // A forced close turns any answer into deletion, matching the ID_DELETE_ALL that
    // TearDownUnderWorker ends the dialog with.
    m_session->KeepIntactItems(answer == MvDamagedItemsDialog::ID_KEEP_INTACT && !m_forceClosing);
    if (m_forceClosing) {
        // The tear-down that ended the dialog returned early. It is finished here, now that the
        // dialog is gone.
        TearDownUnderWorker();
    }
}

void MvExtractFrame::NameEncodingNeeded(MvExtractSession& /*session*/, const MvNameEncodingQuestion& question)
{
    auto* event = new wxThreadEvent(wxEVT_THREAD, ID_NAME_ENCODING_REQUEST);
    // The question is copied into a shared payload, so the handler on the user-interface thread
    // does not read the caller's object.
    event->SetPayload(std::make_shared<const MvNameEncodingQuestion>(question));
    wxQueueEvent(this, event);
}

// ---- Name encoding dialog --------------------------------------------------

void MvExtractFrame::OnNameEncodingRequest(wxThreadEvent& event)
{
    if (m_finished || m_session == nullptr) {
        return;
    }
    if (m_cancelRequested) {
        m_session->RefuseNameEncoding();
        return;
    }
    const auto question = event.GetPayload<std::shared_ptr<const MvNameEncodingQuestion>>();
    MvNameEncodingDialog dialog(this, MvPathText::DisplayFileName(m_archivePath), *question);
    m_nameEncodingDialog = &dialog;
    const int answer = dialog.ShowModal();
    m_nameEncodingDialog = nullptr;
    // Only an OK answer given without a forced close chooses a character set. Cancel, closing the
    // dialog and a forced close all refuse.
    if (answer == wxID_OK && !m_forceClosing) {
        m_session->ChooseNameEncoding(dialog.GetCharset());
    } else {
        m_session->RefuseNameEncoding();
    }
    if (m_forceClosing) {
        TearDownUnderWorker();
    }
}

// ---- Password dialog -------------------------------------------------------

void MvExtractFrame::OnPasswordRequest(wxThreadEvent& /*event*/)
{
    if (m_finished || m_session == nullptr) {
        return;
    }
    if (m_cancelRequested) {
        // A close came first; the question is moot.
        m_session->RefusePassword();
        return;
    }
    // The item that needs the password is shown behind the dialog.
    ShowProgress();
    // The session waits on its own; nothing here is locked while the dialog runs.
    const wxString prompt =
        wxString::Format(Text("请输入“%s”的密码"), MvPathText::DisplayFileName(m_archivePath));
    // An empty password counts as none, so an OK with an empty field shows the dialog again.
    // Cancel or a forced close ends the loop with an empty password, which refuses.
    wxString password;
    while (password.empty() && !m_forceClosing) {
        MvGetPasswordDialog dialog(this, prompt, "Morvel");
        m_passwordDialog = &dialog;
        const int answer = dialog.ShowModal();
        m_passwordDialog = nullptr;
        if (answer != wxID_OK || m_forceClosing) {
            password.clear();
            break;
        }
        password = dialog.GetPassword();
    }
    if (password.empty()) {
        m_session->RefusePassword();
    } else {
        // The session receives the password as UTF-8 bytes.
        m_session->GivePassword(password.utf8_string());
    }
    if (m_forceClosing) {
        TearDownUnderWorker();
    }
}

// ---- Closing ---------------------------------------------------------------

void MvExtractFrame::OnClose(wxCloseEvent& event)
{
    // After Finish, a close destroys the window.
    if (m_finished) {
        Destroy();
        return;
    }
    // A close that may not be vetoed cannot wait for the session's end event, so the session is
    // torn down right away.
    if (!event.CanVeto()) {
        TearDownUnderWorker();
        return;
    }
    // The session stops at the library's next progress call and takes back
    // what it made; its end closes the window.
    m_cancelRequested = true;
    if (m_session != nullptr) {
        m_session->Cancel();
    }
    // The window stays open until the session's end event calls Finish.
    event.Veto();
}

void MvExtractFrame::OnCloseButton(wxCommandEvent& /*event*/)
{
    // Close(false) gives a vetoable close, so this button cancels the same way the close box does.
    Close(false);
}

void MvExtractFrame::TearDownUnderWorker()
{
    // Both flags are set before any dialog is ended, so that dialog's handler sees the forced
    // close when ShowModal returns.
    m_cancelRequested = true;
    m_forceClosing = true;
    if (m_session != nullptr) {
        m_session->Cancel();
    }
    if (m_passwordDialog != nullptr) {
        // The dialog's handler is still on the stack; it finishes the
        // tear-down once the dialog is gone.
        if (m_passwordDialog->IsModal()) {
            m_passwordDialog->EndModal(wxID_CANCEL);
        }
        return;
    }
    if (m_damagedDialog != nullptr) {
        if (m_damagedDialog->IsModal()) {
            // A forced close keeps nothing of the run.
            m_damagedDialog->EndModal(MvDamagedItemsDialog::ID_DELETE_ALL);
        }
        return;
    }
    if (m_nameEncodingDialog != nullptr) {
        // As with the password dialog.
        if (m_nameEncodingDialog->IsModal()) {
            m_nameEncodingDialog->EndModal(wxID_CANCEL);
        }
        return;
    }
    // The cancelled session has removed what it made by the time it returns.
    JoinWorker();
    // With m_finished set, a late end event is ignored. The destructor's JoinWorker then finds no
    // worker to join.
    m_finished = true;
    Destroy();
}

void MvExtractFrame::Finish()
{
    // Set before Close, so OnClose destroys the window instead of cancelling.
    m_finished = true;
    Close(false);
}

void MvExtractFrame::ShowMessage(const wxString& message)
{
    wxMessageDialog dialog(nullptr, message, "Morvel", wxOK | wxICON_EXCLAMATION);
    // Replaces the toolkit's stock OK label with 确定.
    dialog.SetOKLabel(Text("确定"));
    dialog.ShowModal();
}

// ---- The session's end -----------------------------------------------------

void MvExtractFrame::OnSessionEnded(wxThreadEvent& /*event*/)
{
    // A forced tear-down has already finished the window, so the end event is ignored.
    if (m_finished) {
        return;
    }
    // The end event was queued as the worker's last step, so the join only waits for the thread to
    // exit. From here on the session is read with no worker running.
    JoinWorker();
    m_doneNotice.Ended(*this);
    ShowVerdict();
    Finish();
}

void MvExtractFrame::TrashArchive(const MvExtractSession& session)
{
    // Every volume goes, or the first that cannot is named; the extracted
    // folder stays either way.
    for (const std::string& path : session.ArchiveFiles()) {
        wxString reason;
        // On failure g_trasher fills reason. The first failure stops the loop, and any later
        // volumes stay where they are.
        if (!g_trasher(path, reason)) {
            ShowMessage(wxString::Format(Text("无法把“%s”移到回收站：%s"), MvPathText::DisplayFileName(path), reason));
            return;
        }
    }
}

void MvExtractFrame::ShowVerdict()
{
    const MvExtractSession& session = *m_session;
    const wxString destination = MvPathText::Display(session.Destination());
    switch (session.GetVerdict()) {
    case Verdict::Succeeded:
        ShowLeftOutLinks();
        // Trashing and revealing are skipped when a close was requested, even though the run still
        // succeeded.
        if (!m_cancelRequested && MvPreferences::Instance().GetTrashAfterExtract()) {
            TrashArchive(session);
        }
        if (!m_cancelRequested && MvPreferences::Instance().GetExtractRevealFinder()) {
            g_folderOpener(session.Destination());
        }
        m_doneNotice.Tell(*this,
                          wxString::Format(Text("已解压到“%s”"), MvPathText::DisplayFileName(session.Destination())),
                          destination);
        return;
    case Verdict::NotRun:
    case Verdict::Cancelled:
    case Verdict::WrongPassword:
        // The user's own doing: a cancel, or a password dialog turned away.
        return;
    default:
        break;
    }
    // Any other failure must not look like the silent close of a success; a
    // close the user asked for explains itself, though.
    if (m_cancelRequested) {
        return;
    }
    switch (session.GetVerdict()) {
    case Verdict::NotOpened:
        ShowMessage(Text("文件损坏，或不被支持的格式！"));
        break;
    case Verdict::FileNotFound:
        ShowMessage(wxString::Format(Text("找不到文件“%s”。"), MvPathText::DisplayFileName(m_archivePath)));
        break;
    case Verdict::NotAnArchive:
        ShowMessage(wxString::Format(Text("“%s”不是压缩文件，或者格式不受支持。"),
                                     MvPathText::DisplayFileName(m_archivePath)));
        break;
    case Verdict::DestinationNotCreated:
        ShowMessage(wxString::Format(Text("无法创建文件夹“%s”。"), destination));
        break;
    case Verdict::DamagedItems:
        // The damaged-items dialog has already told the user, so no second message is shown.
        if (m_damageShown) {
            break;
        }
        ShowMessage(session.PasswordWasGiven() ? Text("数据错误，可能是密码不正确。")
                                               : Text("文件损坏，或不被支持的格式！"));
        break;
    case Verdict::VolumeMissing:
        ShowMessage(
            wxString::Format(Text("缺少分卷“%s”，无法解压。"), MvPathText::Display(session.MissingVolume())));
        break;
    case Verdict::NeedsRarCodecModule:
        ShowMessage(Text("这个 RAR 压缩文件已加密，需要 RAR 解码模块才能解压。"));
        break;
    case Verdict::VolumeCutShort:
        ShowMessage(
            wxString::Format(Text("分卷“%s”不完整，无法解压。"), MvPathText::Display(session.CutVolume())));
        break;
    default:
        ShowMessage(wxString::Format(Text("无法解压到文件夹“%s”。"), destination));
        break;
    }
}

void MvExtractFrame::ShowLeftOutLinks()
{
    // One message for the whole run, naming the first: the rest of the
    // archive is there, so it is a notice, not a failure.
    const auto& links = m_session->LeftOutLinks();
    if (links.empty()) {
        return;
    }
    // Example: three links left outside the folder give the count 3 and the path of the first one.
    ShowMessage(wxString::Format(Text("有 %zu 个链接指向目标文件夹之外，未创建：“%s”"), links.size(),
                                 MvPathText::Display(links.front().path)));
}

void MvExtractFrame::OnProgress(wxThreadEvent& /*event*/)
{
    // Cleared before the figures are read, so a change made during the read posts a new event.
    m_progressPending = false;
    ShowProgress();
}

void MvExtractFrame::ShowProgress()
{
    MvProgressPanel::Figures figures;
    figures.total = m_session->Total();
    figures.completed = m_session->Completed();
    // A zero total leaves percent at the Figures default instead of dividing by zero. Example: 250
    // of 1000 gives 25, and the clamp holds a completed count above the total at 100.
    if (figures.total != 0) {
        const double percent = static_cast<double>(figures.completed) * 100.0 / static_cast<double>(figures.total);
        figures.percent = std::clamp(static_cast<int>(percent), 0, 100);
    }
    figures.item = m_session->CurrentItem();
    m_panel->ShowFigures(figures);
}
