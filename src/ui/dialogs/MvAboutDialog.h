// The application's icon, name, version and a one-line notice, centred one
// under the other; closed with the window's close control or Escape.
#pragma once

#include <wx/dialog.h>

class wxStaticText;

class MvAboutDialog : public wxDialog {
public:
    explicit MvAboutDialog(wxWindow* parent);

    wxStaticText* VersionLabel() const { return m_version; }

    // "版本 " and the application's version.
    static wxString VersionText();

private:
    wxStaticText* m_version = nullptr;
};
