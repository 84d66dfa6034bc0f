/*
 * Builds the progress panel's controls and turns each batch of figures into what they show. The
 * constructor puts the icon beside a column holding the item label, a gauge row with the close
 * button, and the status line. ShowFigures clamps the percentage, elides the item again only when
 * the item changes, and rebuilds the status line through StatusText. StatusText feeds every call
 * into the transfer rate, so the speed and time left appear once the rate can tell them. Each
 * control is touched only when its value differs, so repeated identical figures cause no relabel.
 */
#include "MvProgressPanel.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "desktop/MvDesktop.h"
#include "desktop/MvMiddleElision.h"
#include "desktop/MvTimeLeftText.h"
#include "resources/MvResources.h"

namespace {

const wxSize kIconSize(48, 48);
// A title bar holds about this many columns beside its buttons.
constexpr std::size_t kTitleColumns = 40;
// Used until the label has been laid out and knows its width.
constexpr std::size_t kFallbackItemColumns = 48;

wxString Text(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

}  // namespace

MvProgressPanel::MvProgressPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    auto* icon = new wxStaticBitmap(this, wxID_ANY, MvResources::Bitmap("AppIcon", kIconSize), wxDefaultPosition,
                                    kIconSize, 0, "staticBitmap");
    // Elided here, keeping the extension; the toolkit's own ellipsis would
    // cut it off.
    m_itemLabel = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxST_NO_AUTORESIZE, "itemLabel");
    // A range of 100 lets the clamped percentage go into the gauge unchanged.
    m_gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL, wxDefaultValidator,
                          "gauge");
    m_gauge->SetValue(0);
    // Keep the id wxID_CLOSE: the progress dialog's event table sends button events with that id
    // to its close handler.
    m_cancelButton = wxBitmapButton::NewCloseButton(this, wxID_CLOSE);
    m_cancelButton->SetToolTip(Text("取消"));
    m_statusLabel = new wxStaticText(this, wxID_ANY, "0%", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE,
                                     "statusLabel");

    auto* gaugeRow = new wxBoxSizer(wxHORIZONTAL);
    gaugeRow->Add(m_gauge, 1, wxALIGN_CENTER_VERTICAL);
    gaugeRow->Add(m_cancelButton, 0, wxLEFT, 10);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_itemLabel, 0, wxEXPAND);
    column->AddSpacer(5);
    column->Add(gaugeRow, 0, wxEXPAND);
    column->AddSpacer(5);
    column->Add(m_statusLabel, 0, wxEXPAND);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(icon, 0, wxALIGN_TOP | wxRIGHT, 12);
    row->Add(column, 1, wxEXPAND);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(row, 1, wxEXPAND | wxALL, 16);
    SetSizer(outer);
}

wxString MvProgressPanel::Title(const char* format, const wxString& archiveName)
{
    // Elision works on UTF-8 and a column count rather than on the wxString, so the name goes
    // through UTF-8 both ways.
    const std::string name = MvMiddleElision::Elide(archiveName.utf8_string(), kTitleColumns);
    return wxString::Format(Text(format), wxString::FromUTF8(name));
}

std::size_t MvProgressPanel::ItemColumns() const
{
    // Columns are the label's client width divided by its character width; for example, 480 px at
    // 8 px per character gives 60. Before layout the width is zero or tiny, so any width not above
    // one character falls back to 48. The max(1, …) keeps the division away from a zero character
    // width.
    const int width = m_itemLabel->GetClientSize().x;
    const int character = std::max(1, m_itemLabel->GetCharWidth());
    return width > character ? static_cast<std::size_t>(width / character) : kFallbackItemColumns;
}

void MvProgressPanel::ShowFigures(const Figures& figures)
{
    // Out-of-range values are clamped here and again in StatusText, so the gauge and the text
    // agree.
    const int percent = std::clamp(figures.percent, 0, 100);
    if (m_gauge->GetValue() != percent) {
        m_gauge->SetValue(percent);
    }
    // The raw item is compared, not the label text, so eliding happens only when the item changes;
    // resizing the label alone does not shorten or lengthen an unchanged item.
    if (figures.item != m_shownItem) {
        m_shownItem = figures.item;
        m_itemLabel->SetLabelText(wxString::FromUTF8(MvMiddleElision::Elide(m_shownItem, ItemColumns())));
    }
    const wxString status = StatusText(figures);
    if (m_statusLabel->GetLabel() != status) {
        m_statusLabel->SetLabelText(status);
    }
}

wxString MvProgressPanel::StatusText(const Figures& figures)
{
    // Elapsed time counts from the panel's construction (m_start), so each sample pairs seconds
    // since then with the bytes completed.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    // Every ShowFigures call adds a sample. When PerSecond or SecondsLeft returns nothing, that
    // part is left out, so a status of "37%" alone means neither could be told yet.
    m_rate.Add(seconds, figures.completed);
    wxString text = wxString::Format("%d%%", std::clamp(figures.percent, 0, 100));
    if (const auto speed = m_rate.PerSecond()) {
        text += Text("  ·  ") + FormatByteCount(static_cast<long long>(*speed)) + "/s";
    }
    // The total is 0 while it is unknown, as Figures documents.
    if (const auto left = m_rate.SecondsLeft(figures.total)) {
        text += Text("  ·  ") + wxString::FromUTF8(MvTimeLeftText::Wording(*left));
    }
    return text;
}
