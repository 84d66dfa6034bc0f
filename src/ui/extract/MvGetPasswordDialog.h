// The modal dialog in which the user types an archive's password. The field
// hides what is typed unless "显示密码" is ticked; ticking swaps the field for
// a plain one (GTK cannot change that style of a live entry) and keeps the text.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class wxBoxSizer;
class wxCheckBox;
class wxCommandEvent;
class wxTextCtrl;

class MvGetPasswordDialog : public wxDialog {
public:
    enum {
        ID_PASSWORD_TEXT = 3000,
        ID_SHOW_PASSWORD = 3001,
    };

    MvGetPasswordDialog(wxWindow* parent, const wxString& prompt, const wxString& caption);

    // Meaningful after ShowModal has returned wxID_OK.
    wxString GetPassword() const { return m_password; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    wxBoxSizer* CreateIconColumn();
    wxBoxSizer* CreateTextColumn(const wxString& prompt);
    wxTextCtrl* CreateField(bool plain);

    void OnOK(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnShowPassword(wxCommandEvent& event);

    wxBoxSizer* m_textColumn = nullptr;
    wxTextCtrl* m_field = nullptr;
    wxCheckBox* m_checkbox = nullptr;
    wxString m_password;

    wxDECLARE_CLASS(MvGetPasswordDialog);
    wxDECLARE_EVENT_TABLE();
};
