// What both progress windows show of a run: the application icon, the item
// being written, a gauge with the ✕ that cancels, and a line with the
// percentage, the speed and the time left once they can be told. The window
// feeds it the run's figures whenever its coalesced progress event arrives;
// the ✕ reaches the window as a wxID_CLOSE button event.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <wx/panel.h>

#include "desktop/MvTransferRate.h"

class wxBitmapButton;
class wxGauge;
class wxStaticText;

class MvProgressPanel : public wxPanel {
public:
    struct Figures {
        int percent = 0;
        // Bytes; total 0 while unknown.
        std::uint64_t completed = 0;
        std::uint64_t total = 0;
        // UTF-8; empty while none has begun.
        std::string item;
    };

    explicit MvProgressPanel(wxWindow* parent);

    void ShowFigures(const Figures& figures);

    // The title of a progress window: format (UTF-8, one %s) around the
    // archive's name, shortened in its middle when long.
    static wxString Title(const char* format, const wxString& archiveName);

    wxGauge* Gauge() const { return m_gauge; }
    wxStaticText* ItemLabel() const { return m_itemLabel; }
    wxStaticText* StatusLabel() const { return m_statusLabel; }
    wxBitmapButton* CancelButton() const { return m_cancelButton; }

private:
    wxString StatusText(const Figures& figures);
    // The columns the item label has room for.
    std::size_t ItemColumns() const;

    wxGauge* m_gauge = nullptr;
    wxStaticText* m_itemLabel = nullptr;
    wxStaticText* m_statusLabel = nullptr;
    wxBitmapButton* m_cancelButton = nullptr;
    std::string m_shownItem;
    MvTransferRate m_rate;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};
