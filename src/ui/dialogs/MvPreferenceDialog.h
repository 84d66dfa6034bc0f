// The preferences a user may change: reveal after extraction, reveal after
// compression, the format new archives start with, and the character set of
// archive names that are not UTF-8 (自动: guessed, asked when unsure). There is no OK
// or Cancel: whatever the dialog shows when it is closed (close box or
// Escape) is stored at once.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "MvMnemonicKeys.h"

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
    // Entry 0 is 自动; entry i > 0 is NameEncodings()[i - 1].
    wxChoice* NameEncodingChoice() const { return m_nameEncoding; }
    const std::vector<std::string>& NameEncodings() const { return m_nameEncodings; }
    const MvMnemonicKeys& Mnemonics() const { return m_mnemonics; }

    // Stores what the controls show and saves the store.
    void StoreValues();

private:
    void CreateNameEncodingChoice();
    void OnClose(wxCloseEvent& event);

    wxCheckBox* m_extractReveal = nullptr;
    wxCheckBox* m_compressReveal = nullptr;
    wxCheckBox* m_trashAfterExtract = nullptr;
    wxChoice* m_format = nullptr;
    wxChoice* m_nameEncoding = nullptr;
    std::vector<std::string> m_nameEncodings;
    MvMnemonicKeys m_mnemonics;

    wxDECLARE_EVENT_TABLE();
};
