#include "MvCompressProgressDialog.h"

#include <wx/sizer.h>

#include "ui/dialogs/MvEscapeCloses.h"

namespace {

const wxSize kDialogSize(500, -1);

}  // namespace

wxBEGIN_EVENT_TABLE(MvCompressProgressDialog, wxDialog)
    EVT_CLOSE(MvCompressProgressDialog::OnCloseWindow)
    EVT_BUTTON(wxID_CLOSE, MvCompressProgressDialog::OnCloseButton)
    EVT_BUTTON(MvCompressProgressDialog::ID_PROGRESS_UPDATE, MvCompressProgressDialog::OnProgressUpdate)
wxEND_EVENT_TABLE()

MvCompressProgressDialog::MvCompressProgressDialog(wxWindow* parent, const wxString& fileName)
    : wxDialog(parent, wxID_ANY, MvProgressPanel::Title("正在压缩“%s”", fileName), wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxCLOSE_BOX)
{
    m_panel = new MvProgressPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_panel, 1, wxEXPAND);
    SetSizer(sizer);
    SetClientSize(wxSize(kDialogSize.x, sizer->GetMinSize().y));
    Layout();
    Centre(wxBOTH);
    MvEscapeCloses(*this);
}

void MvCompressProgressDialog::UpdateProgress(const MvProgressPanel::Figures& figures)
{
    m_figures = figures;
    // However many updates come meanwhile, one queued event shows the last.
    if (m_updatePending) {
        return;
    }
    m_updatePending = true;
    wxQueueEvent(this, new wxCommandEvent(wxEVT_BUTTON, ID_PROGRESS_UPDATE));
}

void MvCompressProgressDialog::OnProgressUpdate(wxCommandEvent&)
{
    m_updatePending = false;
    m_panel->ShowFigures(m_figures);
}

void MvCompressProgressDialog::OnCloseButton(wxCommandEvent&)
{
    Close(false);
}

void MvCompressProgressDialog::OnCloseWindow(wxCloseEvent& event)
{
    // Only the window ends the dialog, once the worker has stopped; a close
    // that cannot be refused is ignored for the same reason.
    if (!event.CanVeto()) {
        return;
    }
    if (GetParent() != nullptr) {
        wxQueueEvent(GetParent(), new wxCommandEvent(wxEVT_BUTTON, ID_COMPRESS_CANCEL));
    }
    event.Veto();
}
