// The three preferences a user may change: reveal after extraction, reveal
// after compression, and the format new archives start with. There is no OK
// or Cancel: whatever the dialog shows when it is closed (close box or
// Escape) is stored at once.
#pragma once

#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;
class wxCloseEvent;

class MvPreferenceDialog : public wxDialog {
public:
    explicit MvPreferenceDialog(wxWindow* parent);

    wxCheckBox* ExtractRevealBox() const { return m_extractReveal; }
    wxCheckBox* CompressRevealBox() const { return m_compressReveal; }
    wxCheckBox* TrashAfterExtractBox() const { return m_trashAfterExtract; }
    wxChoice* FormatChoice() const { return m_format; }

    // Stores what the controls show and saves the store.
    void StoreValues();

private:
    void OnClose(wxCloseEvent& event);

    wxCheckBox* m_extractReveal = nullptr;
    wxCheckBox* m_compressReveal = nullptr;
    wxCheckBox* m_trashAfterExtract = nullptr;
    wxChoice* m_format = nullptr;

    wxDECLARE_EVENT_TABLE();
};
