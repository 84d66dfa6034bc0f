#include "MvCompressProgressDialog.h"

#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "resources/MvResources.h"

namespace {

const wxSize kDialogSize(500, 120);
const wxSize kIconSize(48, 48);

// A fixed gap along the sizer's direction.
void AddGap(wxBoxSizer* sizer, int pixels)
{
    const bool horizontal = sizer->GetOrientation() == wxHORIZONTAL;
    sizer->Add(horizontal ? pixels : 0, horizontal ? 0 : pixels, 0, wxEXPAND);
}

}  // namespace

wxBEGIN_EVENT_TABLE(MvCompressProgressDialog, wxDialog)
    EVT_CLOSE(MvCompressProgressDialog::OnCloseWindow)
    EVT_BUTTON(wxID_CLOSE, MvCompressProgressDialog::OnCloseButton)
    EVT_BUTTON(MvCompressProgressDialog::ID_PROGRESS_UPDATE, MvCompressProgressDialog::OnProgressUpdate)
wxEND_EVENT_TABLE()

MvCompressProgressDialog::MvCompressProgressDialog(wxWindow* parent, const wxString& fileName)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("正在压缩"), wxDefaultPosition, kDialogSize,
               wxCAPTION | wxCLOSE_BOX),
      m_labelText(fileName)
{
    auto* icon = new wxStaticBitmap(this, wxID_ANY, MvResources::Bitmap("AppIcon", kIconSize), wxDefaultPosition,
                                    kIconSize);
    m_gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL, wxDefaultValidator,
                          "gauge");
    m_gauge->SetValue(0);
    wxBitmapButton* closeButton = wxBitmapButton::NewCloseButton(this, wxID_CLOSE);
    // The name is shown as it is, on one line: Wrap(0) adds no breaks.
    m_label = new wxStaticText(this, wxID_ANY, m_labelText, wxDefaultPosition, wxDefaultSize,
                               wxST_ELLIPSIZE_MIDDLE, "label");
    m_label->Wrap(0);

    auto* gaugeRow = new wxBoxSizer(wxHORIZONTAL);
    gaugeRow->Add(m_gauge, 1, wxEXPAND);
    gaugeRow->Add(closeButton, 0, wxLEFT | wxRIGHT, 10);

    auto* textColumn = new wxBoxSizer(wxVERTICAL);
    textColumn->Add(m_label, 1, wxEXPAND | wxALL, 0);
    textColumn->AddSpacer(5);
    textColumn->Add(gaugeRow, 1, wxEXPAND);
    textColumn->AddStretchSpacer(1);

    auto* middleRow = new wxBoxSizer(wxHORIZONTAL);
    AddGap(middleRow, 20);
    middleRow->Add(icon, 0, wxALL, 0);
    AddGap(middleRow, 10);
    middleRow->Add(textColumn, 1, wxEXPAND | wxALL, 0);
    AddGap(middleRow, 20);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    AddGap(outer, 20);
    outer->Add(middleRow, 0, wxEXPAND | wxALL, 0);
    outer->AddStretchSpacer(1);

    SetSizer(outer);
    Layout();
    Centre(wxBOTH);
}

void MvCompressProgressDialog::UpdateProgress(int percent)
{
    // The library reports progress hundreds of times per percent (30,000
    // reports on 512 MiB); only a new whole percentage is worth an event and
    // a redraw of the gauge.
    if (percent == m_value) {
        return;
    }
    m_value = percent;
    wxQueueEvent(this, new wxCommandEvent(wxEVT_BUTTON, ID_PROGRESS_UPDATE));
}

void MvCompressProgressDialog::OnProgressUpdate(wxCommandEvent&)
{
    if (m_gauge->GetValue() != m_value) {
        m_gauge->SetValue(m_value);
    }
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
