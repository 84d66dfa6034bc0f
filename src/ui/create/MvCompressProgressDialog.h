// The modal dialog shown while an archive is written: the application icon,
// the archive's file name, a gauge and a small close button. Closing it (the
// button, the title-bar box or Escape) only asks the window to cancel; the
// dialog stays until the window ends its modal loop.
#pragma once

#include <wx/dialog.h>

class wxCloseEvent;
class wxCommandEvent;
class wxGauge;
class wxStaticText;

class MvCompressProgressDialog : public wxDialog {
public:
    enum {
        ID_PROGRESS_UPDATE = 6000,
        // Sent (wxEVT_BUTTON) to the parent when the user closes the dialog.
        ID_COMPRESS_CANCEL = 6013,
    };

    MvCompressProgressDialog(wxWindow* parent, const wxString& fileName);

    // A whole percentage, shown by the gauge once the queued update is handled.
    void UpdateProgress(int percent);

    int GetValue() const { return m_value; }
    wxGauge* Gauge() const { return m_gauge; }
    wxStaticText* Label() const { return m_label; }

private:
    void OnCloseWindow(wxCloseEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnProgressUpdate(wxCommandEvent& event);

    wxGauge* m_gauge = nullptr;
    int m_value = 0;
    wxStaticText* m_label = nullptr;
    wxString m_labelText;

    wxDECLARE_EVENT_TABLE();
};
