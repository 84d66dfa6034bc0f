/*
 * Builds the modal password prompt: an icon column on the left, then a column with the prompt, the
 * password field and the show-password checkbox, and under them a separator and the OK and Cancel
 * buttons. The typed text moves between the field and m_password through the two TransferData
 * overrides, and OnOK copies it before the dialog ends. Ticking the checkbox destroys the field
 * and creates one with or without wxTE_PASSWORD in the same place, carrying the text across in
 * m_password. Each text event enables OK only while the field is non-empty.
 */
#include "MvGetPasswordDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "resources/MvResources.h"
#include "ui/dialogs/MvOkCancelButtons.h"

namespace {

const int kFieldWidth = 300;
const wxSize kIconSize(48, 48);

}  // namespace

wxIMPLEMENT_CLASS(MvGetPasswordDialog, wxDialog);

wxBEGIN_EVENT_TABLE(MvGetPasswordDialog, wxDialog)
    EVT_BUTTON(wxID_OK, MvGetPasswordDialog::OnOK)
    EVT_TEXT(MvGetPasswordDialog::ID_PASSWORD_TEXT, MvGetPasswordDialog::OnTextChanged)
    EVT_CHECKBOX(MvGetPasswordDialog::ID_SHOW_PASSWORD, MvGetPasswordDialog::OnShowPassword)
wxEND_EVENT_TABLE()

MvGetPasswordDialog::MvGetPasswordDialog(wxWindow* parent, const wxString& prompt, const wxString& caption)
{
    // The parent rule is a member of the dialog, so the dialog exists first
    // and is created afterwards.
    Create(GetParentForModalDialog(parent, wxOK | wxCANCEL | wxCENTRE), wxID_ANY, caption, wxDefaultPosition,
           wxDefaultSize, wxCAPTION, "dialog");
    // The busy cursor covers only the building of the controls and is ended before the constructor
    // returns, so ShowModal runs without it.
    wxBeginBusyCursor();

    auto* mainRow = new wxBoxSizer(wxHORIZONTAL);
    // The icon column is centred against the taller text column beside it and gets a 15-pixel left
    // margin.
    mainRow->Add(CreateIconColumn(), 0, wxALIGN_CENTER | wxLEFT, 15);
    mainRow->Add(CreateTextColumn(prompt), 0, 0, 0);

    auto* topSizer = new wxBoxSizer(wxVERTICAL);
    topSizer->Add(mainRow, 0, 0, 0);
    topSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    topSizer->Add(MvOkCancelButtons(*this), 0, wxEXPAND | wxALL, 10);

    SetAutoLayout(true);
    SetSizer(topSizer);
    topSizer->SetSizeHints(this);
    topSizer->Fit(this);
    Centre(wxBOTH);
    // Selecting everything before focusing means the first key typed replaces whatever
    // TransferDataToWindow put in the field.
    m_field->SelectAll();
    m_field->SetFocus();

    wxEndBusyCursor();
}

wxBoxSizer* MvGetPasswordDialog::CreateIconColumn()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddStretchSpacer(1);
    auto* icon = new wxStaticBitmap(this, wxID_ANY, MvResources::Bitmap("AppIcon", kIconSize),
                                    wxDefaultPosition, kIconSize, 0, "staticBitmap");
    column->Add(icon, 0, wxEXPAND, 0);
    column->AddStretchSpacer(1);
    return column;
}

wxBoxSizer* MvGetPasswordDialog::CreateTextColumn(const wxString& prompt)
{
    // The column is kept in a member because OnShowPassword swaps the field inside this same
    // sizer.
    m_textColumn = new wxBoxSizer(wxVERTICAL);
    m_textColumn->Add(CreateTextSizer(prompt), 0, wxALL, 10);
    // The field starts masked; the checkbox starts unticked, which matches it.
    m_field = CreateField(false);
    m_textColumn->Add(m_field, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 15);
    m_checkbox = new wxCheckBox(this, ID_SHOW_PASSWORD, wxString::FromUTF8("显示密码(&S)"), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "check");
    m_textColumn->Add(m_checkbox, 0, wxEXPAND | wxLEFT | wxRIGHT, 15);
    return m_textColumn;
}

wxTextCtrl* MvGetPasswordDialog::CreateField(bool plain)
{
    // Both kinds of field carry ID_PASSWORD_TEXT, so the event table's text handler keeps working
    // after a swap.
    return new wxTextCtrl(this, ID_PASSWORD_TEXT, wxEmptyString, wxDefaultPosition, wxSize(kFieldWidth, -1),
                          plain ? 0 : wxTE_PASSWORD, wxDefaultValidator, "text");
}

bool MvGetPasswordDialog::TransferDataToWindow()
{
    m_field->SetValue(m_password);
    return wxDialog::TransferDataToWindow();
}

bool MvGetPasswordDialog::TransferDataFromWindow()
{
    m_password = m_field->GetValue();
    return wxDialog::TransferDataFromWindow();
}

void MvGetPasswordDialog::OnOK(wxCommandEvent& /*event*/)
{
    // EndModal runs only when validation and the copy into m_password both succeed; otherwise the
    // dialog stays open.
    if (Validate() && TransferDataFromWindow()) {
        EndModal(wxID_OK);
    }
}

void MvGetPasswordDialog::OnTextChanged(wxCommandEvent& /*event*/)
{
    // FindWindow returns null if no child has wxID_OK, and then nothing is enabled or disabled.
    if (wxWindow* ok = FindWindow(wxID_OK)) {
        ok->Enable(!m_field->GetValue().empty());
    }
}

void MvGetPasswordDialog::OnShowPassword(wxCommandEvent& /*event*/)
{
    const bool show = m_checkbox->GetValue();
    // The text is saved before the old field is destroyed, since it is the only place that holds
    // it.
    m_password = m_field->GetValue();

    wxTextCtrl* replacement = CreateField(show);
    // The last argument is false because m_field sits directly in m_textColumn, so no nested
    // sizers need searching.
    m_textColumn->Replace(m_field, replacement, false);
    // The old field is destroyed only after the sizer has let go of it, so the sizer never holds a
    // dead window.
    m_field->Destroy();
    m_field = replacement;
    // A new child goes last in the tab order; the field stays before the checkbox.
    m_field->MoveBeforeInTabOrder(m_checkbox);

    // SetValue, unlike ChangeValue, raises a text event, so the OK button's state is worked out
    // again from the new field.
    m_field->SetValue(m_password);
    m_textColumn->Layout();
    m_field->SetFocus();
    // The caret goes to the end so that typing carries on after the existing text.
    m_field->SetInsertionPointEnd();
    Refresh();
}
