#include "MvAboutDialog.h"

#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "MvEscapeCloses.h"
#include "desktop/MvDesktop.h"
#include "resources/MvResources.h"

namespace {

const wxSize kDialogSize(400, 200);
const wxSize kIconSize(48, 48);

wxFont FontOf(const wxWindow* window, int pointSize, wxFontWeight weight)
{
    wxFont font = window->GetFont();
    font.SetPointSize(pointSize);
    font.SetWeight(weight);
    return font;
}

// The control between two stretch spacers, so that it stands in the middle.
wxSizer* Centred(wxWindow* control)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(0, 0, 1, wxEXPAND);
    row->Add(control, 0, wxALL, 0);
    row->Add(0, 0, 1, wxEXPAND);
    return row;
}

const wxString& Notice()
{
    static const wxString notice = wxString::FromUTF8("© 2026 Morvel 项目");
    return notice;
}

}  // namespace

wxString MvAboutDialog::VersionText()
{
    return wxString::Format(wxString::FromUTF8("版本 %s"), GetAppVersion());
}

MvAboutDialog::MvAboutDialog(wxWindow* parent)
    // GTK draws no close control for a dialog without a caption, so the
    // caption stays, empty; the close box is the only way out.
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, kDialogSize, wxCAPTION | wxCLOSE_BOX)
{
    Centre(wxBOTH);
    auto* icon = new wxStaticBitmap(this, wxID_ANY, MvResources::Bundle("AppIcon", kIconSize), wxDefaultPosition,
                                    kIconSize);
    auto* name = new wxStaticText(this, wxID_ANY, wxString::FromUTF8("Morvel Linux版"), wxDefaultPosition,
                                  wxSize(-1, 25));
    name->SetFont(FontOf(this, 14, wxFONTWEIGHT_BOLD));
    m_version = new wxStaticText(this, wxID_ANY, VersionText(), wxDefaultPosition, wxSize(-1, 22));
    m_version->SetFont(FontOf(this, 12, wxFONTWEIGHT_LIGHT));
    auto* notice = new wxStaticText(this, wxID_ANY, Notice(), wxDefaultPosition, wxSize(-1, 30));
    notice->SetFont(FontOf(this, 12, wxFONTWEIGHT_LIGHT));

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(0, 20, 0, wxEXPAND);
    outer->Add(Centred(icon), 1, wxEXPAND);
    outer->Add(0, 5, 0, wxEXPAND);
    outer->Add(Centred(name), 1, wxEXPAND);
    outer->Add(Centred(m_version), 1, wxEXPAND);
    outer->Add(0, 0, 1, wxEXPAND);
    outer->Add(Centred(notice), 1, wxEXPAND);
    outer->Add(0, 15, 0, wxEXPAND);
    SetSizer(outer);
    Layout();
    MvEscapeCloses(*this);
    Centre(wxBOTH);
}
