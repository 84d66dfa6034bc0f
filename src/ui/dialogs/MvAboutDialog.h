// The application's icon, name, version, the libraries it runs on with their
// licences and versions, and a one-line notice, centred one under the other;
// closed with its 关闭 button, the window's close control or Escape.
#pragma once

#include <wx/dialog.h>

class wxStaticText;

class MvAboutDialog : public wxDialog {
public:
    explicit MvAboutDialog(wxWindow* parent);

    wxStaticText* VersionLabel() const { return m_version; }

    wxStaticText* CreditsLabel() const { return m_credits; }

    // "版本 " and the application's version.
    static wxString VersionText();
    // The archive libraries in use, their licences and versions.
    static wxString CreditsText();

private:
    wxStaticText* m_version = nullptr;
    wxStaticText* m_credits = nullptr;
};
