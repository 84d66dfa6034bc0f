// The modal dialog shown while an archive is written: its title names the
// archive, and the progress panel shows the item being read, the gauge, the
// percentage, the speed and the time left. Closing it (the ✕, the title-bar
// box or Escape) only asks the window to cancel; the dialog stays until the
// window ends its modal loop.
#pragma once

#include <wx/dialog.h>

#include "ui/MvProgressPanel.h"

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

    // The run's figures, shown once the queued update is handled.
    void UpdateProgress(const MvProgressPanel::Figures& figures);

    int GetValue() const { return m_figures.percent; }
    MvProgressPanel* Panel() const { return m_panel; }
    wxGauge* Gauge() const { return m_panel->Gauge(); }
    wxStaticText* ItemLabel() const { return m_panel->ItemLabel(); }
    wxStaticText* StatusLabel() const { return m_panel->StatusLabel(); }

private:
    void OnCloseWindow(wxCloseEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnProgressUpdate(wxCommandEvent& event);

    MvProgressPanel* m_panel = nullptr;
    MvProgressPanel::Figures m_figures;
    // User-interface thread only: an update is queued and not yet handled.
    bool m_updatePending = false;

    wxDECLARE_EVENT_TABLE();
};
