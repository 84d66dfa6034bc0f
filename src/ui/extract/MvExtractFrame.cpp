#include "MvExtractFrame.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/MvDesktop.h"
#include "app/MvPreferences.h"
#include "archive/MvArchive.h"
#include "archive/MvArchiveExtractAction.h"
#include "archive/MvArchiveOpenAction.h"
#include "engine/MvBstr.h"
#include "resources/MvResources.h"
#include "MvExtractBackgroundThread.h"
#include "MvExtractDestination.h"
#include "MvGetPasswordDialog.h"
#include "MvOpenBackgroundThread.h"

namespace {

namespace NResult = NArchive::NExtract::NOperationResult;

const wxSize kFrameSize(500, 120);
const wxSize kIconSize(48, 48);

// User-interface thread only.
MvExtractFrame::FolderOpener g_folderOpener = &OpenWithDesktop;

wxString Text(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

wxString FileNameOf(const wxString& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == wxString::npos ? path : path.substr(slash + 1);
}

// Results after which an item's data cannot be trusted. Trailing data after a
// complete item leaves the item itself intact.
bool IsDamagedResult(Int32 result)
{
    return result != NResult::kOK && result != NResult::kDataAfterEnd;
}

}  // namespace

wxBEGIN_EVENT_TABLE(MvExtractFrame, wxFrame)
    EVT_CLOSE(MvExtractFrame::OnClose)
    EVT_BUTTON(wxID_CLOSE, MvExtractFrame::OnCloseButton)
    EVT_THREAD(MvExtractFrame::ID_OPEN_SUCCEEDED, MvExtractFrame::OnOpenSucceeded)
    EVT_THREAD(MvExtractFrame::ID_OPEN_FAILED, MvExtractFrame::OnOpenFailed)
    EVT_THREAD(MvExtractFrame::ID_EXTRACT_SUCCEEDED, MvExtractFrame::OnExtractSucceeded)
    EVT_THREAD(MvExtractFrame::ID_EXTRACT_FAILED, MvExtractFrame::OnExtractFailed)
    EVT_THREAD(MvExtractFrame::ID_EXTRACT_PROGRESS, MvExtractFrame::OnProgress)
    EVT_THREAD(MvExtractFrame::ID_PASSWORD_REQUEST, MvExtractFrame::OnPasswordRequest)
wxEND_EVENT_TABLE()

void MvExtractFrame::SetFolderOpener(FolderOpener opener)
{
    g_folderOpener = opener;
}

MvExtractFrame::MvExtractFrame(const wxString& archivePath)
    : wxFrame(nullptr, wxID_ANY, "Morvel", wxDefaultPosition, kFrameSize, wxCAPTION | wxCLOSE_BOX, "frame"),
      m_archivePath(archivePath),
      m_passwordReady(m_lock),
      m_workerDone(m_workerLock)
{
    SetMinSize(kFrameSize);
    SetMaxSize(kFrameSize);
    SetIcons(MvResources::AppIcons());
    CreateControls();
}

MvExtractFrame::~MvExtractFrame()
{
    // Normally the worker has long ended; this only covers the moment between
    // its end event and its last call.
    m_cancelRequested = true;
    {
        wxMutexLocker lock(m_lock);
        m_passwordRefused = true;
        m_passwordReady.Broadcast();
    }
    WaitForWorker();
    delete m_archive;
    if (MvProgressStatistics::Enabled()) {
        m_statistics.Print();
    }
}

void MvExtractFrame::CreateControls()
{
    m_nameLabel = new wxStaticText(this, wxID_ANY, FileNameOf(m_archivePath), wxDefaultPosition, wxDefaultSize, 0,
                                   "staticText");
    m_nameLabel->Wrap(0);
    m_gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL,
                          wxDefaultValidator, "gauge");
    m_gauge->SetValue(0);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_gauge, 1, wxEXPAND, 0);
    row->Add(wxBitmapButton::NewCloseButton(this, wxID_CLOSE), 0, wxLEFT | wxRIGHT, 10);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(0, 0, 1, wxEXPAND, 5);
    column->Add(m_nameLabel, 0, wxEXPAND | wxALL, 0);
    column->Add(0, 5);
    column->Add(row, 0, wxEXPAND | wxALL, 0);
    column->Add(20, 0, 1, wxEXPAND, 0);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(12, 0, 0, wxEXPAND, 0);
    top->Add(new wxStaticBitmap(this, wxID_ANY, MvResources::Bitmap("AppIcon", kIconSize), wxDefaultPosition,
                                kIconSize, 0, "staticBitmap"),
             0, 0, 0);
    top->Add(12, 0, 0, wxEXPAND, 0);
    top->Add(column, 90, wxEXPAND, 0);
    top->Add(20, 0, 0, 0, 0);

    SetSizer(top);
    Layout();
    Centre(wxBOTH);
}

void MvExtractFrame::ShowAndStart()
{
    Show(true);
    StartOpen();
}

void MvExtractFrame::StartOpen()
{
    auto* action = new MvArchiveOpenAction(m_archivePath.ToStdWstring(), this);
    StartWorker(new MvOpenBackgroundThread(this, action), ID_OPEN_FAILED);
}

void MvExtractFrame::StartExtract()
{
    {
        wxMutexLocker lock(m_lock);
        m_itemFailed = false;
        m_passwordGiven = false;
    }
    m_total = 0;
    m_completed = 0;
    auto* action = new MvArchiveExtractAction(m_archive, m_destination.ToStdWstring(), this);
    StartWorker(new MvExtractBackgroundThread(this, action), ID_EXTRACT_FAILED);
}

void MvExtractFrame::StartWorker(wxThread* worker, int failedEventId)
{
    {
        wxMutexLocker lock(m_workerLock);
        ++m_workersRunning;
    }
    if (worker->Run() != wxTHREAD_NO_ERROR) {
        // A detached thread that never ran is the starter's to delete; the
        // window still has to reach its end, or it could never be closed.
        delete worker;
        WorkerEnded(failedEventId);
    }
}

void MvExtractFrame::AdoptArchive(MvArchive* archive)
{
    m_archive = archive;
}

void MvExtractFrame::WorkerEnded(int eventId)
{
    wxQueueEvent(this, new wxThreadEvent(wxEVT_THREAD, eventId));
    wxMutexLocker lock(m_workerLock);
    --m_workersRunning;
    m_lastWorkerEvent = eventId;
    m_workerDone.Broadcast();
}

void MvExtractFrame::WaitForWorker()
{
    wxMutexLocker lock(m_workerLock);
    while (m_workersRunning > 0) {
        m_workerDone.Wait();
    }
}

// ---- Open delegate -------------------------------------------------------

HRESULT MvExtractFrame::SetTotal(const UInt64* /*files*/, const UInt64* /*bytes*/)
{
    return S_OK;
}

HRESULT MvExtractFrame::SetCompleted(const UInt64* /*files*/, const UInt64* /*bytes*/)
{
    return S_OK;
}

HRESULT MvExtractFrame::SetSubArchiveName(const wchar_t* /*name*/)
{
    return S_OK;
}

HRESULT MvExtractFrame::CryptoGetTextPassword2(Int32* passwordIsDefined, BSTR* password)
{
    const HRESULT result = CryptoGetTextPassword(password);
    if (result == S_OK) {
        *passwordIsDefined = -1;
    }
    return result;
}

// ---- Extract delegate ----------------------------------------------------

HRESULT MvExtractFrame::SetTotal(UInt64 total)
{
    m_total = total;
    return S_OK;
}

HRESULT MvExtractFrame::SetCompleted(const UInt64* completed)
{
    if (m_cancelRequested) {
        return E_ABORT;
    }
    if (completed != nullptr) {
        m_completed = *completed;
    }
    auto* event = new wxThreadEvent(wxEVT_THREAD, ID_EXTRACT_PROGRESS);
    event->SetExtraLong(static_cast<long>(MvProgressStatistics::Stamp()));
    wxQueueEvent(this, event);
    return S_OK;
}

HRESULT MvExtractFrame::PrepareOperation(Int32 /*askExtractMode*/)
{
    return S_OK;
}

HRESULT MvExtractFrame::SetOperationResult(Int32 operationResult)
{
    wxMutexLocker lock(m_lock);
    if (operationResult == NResult::kWrongPassword) {
        m_wrongPassword = true;
        m_password.clear();
        return E_FAIL;
    }
    if (IsDamagedResult(operationResult)) {
        // A damaged item must not let the extraction pass for a success.
        m_itemFailed = true;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT MvExtractFrame::ReportExtractResult(UInt32 /*indexType*/, UInt32 /*index*/, Int32 operationResult)
{
    if (IsDamagedResult(operationResult)) {
        wxMutexLocker lock(m_lock);
        m_itemFailed = true;
    }
    return S_OK;
}

// ---- Password hand-over --------------------------------------------------

HRESULT MvExtractFrame::CryptoGetTextPassword(BSTR* password)
{
    wxMutexLocker lock(m_lock);
    if (m_password.empty() && !m_passwordRefused) {
        wxQueueEvent(this, new wxThreadEvent(wxEVT_THREAD, ID_PASSWORD_REQUEST));
        while (m_password.empty() && !m_passwordRefused) {
            m_passwordReady.Wait();
        }
    }
    if (m_passwordRefused) {
        return E_ABORT;
    }
    *password = mvcom::SysAllocString(m_password.wc_str());
    if (*password == nullptr) {
        return E_OUTOFMEMORY;
    }
    m_passwordGiven = true;
    return S_OK;
}

void MvExtractFrame::OnPasswordRequest(wxThreadEvent& /*event*/)
{
    if (IsDone()) {
        return;
    }
    {
        wxMutexLocker lock(m_lock);
        const wxString prompt = wxString::Format(Text("请输入“%s”的密码"), FileNameOf(m_archivePath));
        while (m_password.empty() && !m_passwordRefused) {
            MvGetPasswordDialog dialog(this, prompt, "Morvel");
            m_passwordDialog = &dialog;
            const int answer = dialog.ShowModal();
            m_passwordDialog = nullptr;
            if (answer != wxID_OK || m_forceClosing) {
                m_passwordRefused = true;
                break;
            }
            m_password = dialog.GetPassword();
        }
        m_passwordReady.Broadcast();
    }
    if (m_forceClosing) {
        TearDownUnderWorker();
    }
}

// ---- Closing -------------------------------------------------------------

void MvExtractFrame::OnClose(wxCloseEvent& event)
{
    if (m_finished) {
        Destroy();
        return;
    }
    if (!event.CanVeto()) {
        TearDownUnderWorker();
        return;
    }
    m_cancelRequested = true;
    event.Veto();
}

void MvExtractFrame::OnCloseButton(wxCommandEvent& /*event*/)
{
    Close(false);
}

void MvExtractFrame::TearDownUnderWorker()
{
    m_cancelRequested = true;
    m_forceClosing = true;
    if (m_passwordDialog != nullptr) {
        // The dialog's handler holds m_lock; it finishes the tear-down once
        // the dialog is gone.
        if (m_passwordDialog->IsModal()) {
            m_passwordDialog->EndModal(wxID_CANCEL);
        }
        return;
    }
    {
        wxMutexLocker lock(m_lock);
        m_passwordRefused = true;
        m_passwordReady.Broadcast();
    }
    WaitForWorker();
    // The worker's end event will not be handled any more; only a complete
    // extraction keeps its folder.
    bool itemFailed;
    {
        wxMutexLocker lock(m_lock);
        itemFailed = m_itemFailed;
    }
    if (m_lastWorkerEvent != ID_EXTRACT_SUCCEEDED || itemFailed) {
        RemoveCreatedDestination();
    }
    m_finished = true;
    Destroy();
}

bool MvExtractFrame::IsDone() const
{
    return m_finished;
}

void MvExtractFrame::Finish()
{
    m_finished = true;
    Close(false);
}

void MvExtractFrame::RemoveCreatedDestination()
{
    if (m_destinationCreated) {
        MvExtractDestination::Remove(m_destination);
        m_destinationCreated = false;
    }
}

void MvExtractFrame::ShowMessage(const wxString& message)
{
    wxMessageBox(message, "Morvel", wxOK | wxICON_EXCLAMATION, nullptr);
}

// ---- Worker results ------------------------------------------------------

void MvExtractFrame::OnOpenSucceeded(wxThreadEvent& /*event*/)
{
    if (IsDone()) {
        return;
    }
    wxString folder;
    if (MvExtractDestination::Create(m_archivePath, folder) != 0) {
        ShowMessage(wxString::Format(Text("无法创建文件夹“%s”。"), folder));
        Finish();
        return;
    }
    m_destination = folder;
    m_destinationCreated = true;
    StartExtract();
}

void MvExtractFrame::OnOpenFailed(wxThreadEvent& /*event*/)
{
    if (IsDone()) {
        return;
    }
    bool refused;
    {
        wxMutexLocker lock(m_lock);
        refused = m_passwordRefused;
    }
    if (!refused) {
        ShowMessage(Text("文件损坏,或不被支持的格式！"));
    }
    Finish();
}

void MvExtractFrame::OnExtractSucceeded(wxThreadEvent& /*event*/)
{
    if (IsDone()) {
        return;
    }
    bool itemFailed;
    {
        wxMutexLocker lock(m_lock);
        itemFailed = m_itemFailed;
    }
    if (itemFailed) {
        ExtractionFailed();
        return;
    }
    if (!m_cancelRequested && MvPreferences::Instance().GetExtractRevealFinder()) {
        g_folderOpener(m_destination);
    }
    Finish();
}

void MvExtractFrame::OnExtractFailed(wxThreadEvent& /*event*/)
{
    if (IsDone()) {
        return;
    }
    bool retry;
    {
        wxMutexLocker lock(m_lock);
        retry = m_wrongPassword && !m_passwordRefused && !m_cancelRequested;
        m_wrongPassword = false;
    }
    if (retry) {
        StartExtract();
        return;
    }
    ExtractionFailed();
}

void MvExtractFrame::ExtractionFailed()
{
    RemoveCreatedDestination();
    bool refused, itemFailed, passwordGiven;
    {
        wxMutexLocker lock(m_lock);
        refused = m_passwordRefused;
        itemFailed = m_itemFailed;
        passwordGiven = m_passwordGiven;
    }
    // Cancelling and refusing a password are the user's own doing; any other
    // failure must not look like the silent close of a success.
    if (!m_cancelRequested && !refused) {
        if (itemFailed) {
            ShowMessage(passwordGiven ? Text("数据错误，可能是密码不正确。") : Text("文件损坏,或不被支持的格式！"));
        } else {
            ShowMessage(wxString::Format(Text("无法解压到文件夹“%s”。"), m_destination));
        }
    }
    Finish();
}

void MvExtractFrame::OnProgress(wxThreadEvent& event)
{
    const auto started = MvProgressStatistics::Clock::now();
    const std::uint64_t total = m_total;
    const std::uint64_t completed = m_completed;
    int value = 0;
    if (total != 0) {
        const float percent = static_cast<float>(completed) * 100.0f / static_cast<float>(total);
        value = std::clamp(static_cast<int>(percent), 0, 100);
    }
    if (m_gauge->GetValue() != value) {
        m_gauge->SetValue(value);
    }
    if (MvProgressStatistics::Enabled()) {
        m_statistics.Record(event.GetExtraLong(), MvProgressStatistics::Clock::now() - started);
    }
}
