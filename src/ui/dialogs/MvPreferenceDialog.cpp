/*
 * Builds the preferences dialog, fills its controls from MvPreferences, and writes them back when
 * the dialog closes. The check boxes and the two choices register their mnemonics in one
 * MvMnemonicKeys table bound to the dialog's char hook. The name-encoding choice lists 自动 first,
 * then the offered character sets, plus a stored one that is not among them. OnClose stores the
 * values and saves them before ending or hiding the dialog, so every way of closing keeps what is
 * shown.
 */
#include "MvPreferenceDialog.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "MvEscapeCloses.h"
#include "MvFormatChoice.h"
#include "archive/MvNameCharsetGuess.h"
#include "desktop/MvPreferences.h"
#include "ui/MvCharsetLabel.h"

namespace {

// Looks up the UTF-8 text in the loaded translation catalogue. Without a match the text itself is
// returned.
wxString Translated(const char* utf8)
{
    return wxGetTranslation(wxString::FromUTF8(utf8));
}

}  // namespace

wxBEGIN_EVENT_TABLE(MvPreferenceDialog, wxDialog)
    EVT_CLOSE(MvPreferenceDialog::OnClose)
wxEND_EVENT_TABLE()

MvPreferenceDialog::MvPreferenceDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Translated("首选项"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    m_extractReveal = new wxCheckBox(this, wxID_ANY, Translated("解压完成后在文件管理器中显示解压后的文件夹(&E)"));
    m_compressReveal = new wxCheckBox(this, wxID_ANY, Translated("压缩完成后在文件管理器中显示压缩包(&C)"));
    m_trashAfterExtract = new wxCheckBox(this, wxID_ANY, Translated("解压成功后将压缩文件移到回收站(&T)"));
    auto* formatLabel = new wxStaticText(this, wxID_ANY, Translated("默认压缩格式(&F)："));
    m_format = MvFormatChoice::Create(this, wxID_ANY);

    auto* nameEncodingLabel = new wxStaticText(this, wxID_ANY, Translated("文件名编码(&N)："));
    CreateNameEncodingChoice();
    // One grid for both rows, so that the two choices start and end alike
    // whatever their labels' widths.
    auto* choices = new wxFlexGridSizer(2, 10, 10);
    // Only the choice column grows, so the label column keeps the width of its widest label.
    choices->AddGrowableCol(1);
    choices->Add(formatLabel, 0, wxALIGN_CENTER_VERTICAL);
    choices->Add(m_format, 1, wxEXPAND);
    choices->Add(nameEncodingLabel, 0, wxALIGN_CENTER_VERTICAL);
    choices->Add(m_nameEncoding, 1, wxEXPAND);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(20);
    column->Add(m_extractReveal, 0, wxEXPAND | wxALL, 5);
    column->Add(m_compressReveal, 0, wxEXPAND | wxALL, 5);
    column->Add(m_trashAfterExtract, 0, wxEXPAND | wxALL, 5);
    column->Add(choices, 0, wxEXPAND | wxALL, 10);
    column->AddSpacer(20);

    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    outer->AddSpacer(40);
    outer->Add(column, 0, 0, 0);
    outer->AddSpacer(40);
    SetSizerAndFit(outer);

    // The controls are set only after they exist and are laid out. Setting their values sends no
    // change events, so nothing is stored here.
    const MvPreferences& preferences = MvPreferences::Instance();
    m_extractReveal->SetValue(preferences.GetExtractRevealFinder());
    m_compressReveal->SetValue(preferences.GetCompressRevealFinder());
    m_trashAfterExtract->SetValue(preferences.GetTrashAfterExtract());
    MvFormatChoice::Select(*m_format, preferences.GetDefaultFormat());
    // GTK leads a label's letter nowhere, and the check boxes are listed
    // with them so that one table answers every Alt key of the dialog.
    for (wxCheckBox* box : {m_extractReveal, m_compressReveal, m_trashAfterExtract}) {
        // Add reads the letter after "&" from each label. A label without one adds nothing.
        m_mnemonics.Add(box->GetLabel(), box);
    }
    m_mnemonics.Add(formatLabel->GetLabel(), m_format);
    m_mnemonics.Add(nameEncodingLabel->GetLabel(), m_nameEncoding);
    // The table is a member of the dialog, so it lives as long as the dialog, as HandleKeysOf
    // requires.
    m_mnemonics.HandleKeysOf(*this);
    MvEscapeCloses(*this);
    Centre(wxBOTH);
}

void MvPreferenceDialog::CreateNameEncodingChoice()
{
    // Choice index i + 1 stands for m_nameEncodings[i]. Index 0 is 自动 and stores an empty string.
    m_nameEncodings = MvNameCharsetGuess::OfferedCharsets();
    const std::string stored = MvPreferences::Instance().GetNameEncoding();
    // A character set stored by hand stays what it is.
    if (!stored.empty() && std::find(m_nameEncodings.begin(), m_nameEncodings.end(), stored) == m_nameEncodings.end()) {
        m_nameEncodings.push_back(stored);
    }
    m_nameEncoding = new wxChoice(this, wxID_ANY);
    m_nameEncoding->Append(Translated("自动"));
    // The selection stays 0 (自动) unless a listed set equals the stored one. Example: a stored set
    // found at m_nameEncodings[2] gives selection 3.
    int selection = 0;
    for (std::size_t i = 0; i < m_nameEncodings.size(); ++i) {
        m_nameEncoding->Append(MvCharsetLabel::Text(m_nameEncodings[i]));
        if (m_nameEncodings[i] == stored) {
            selection = static_cast<int>(i + 1);
        }
    }
    m_nameEncoding->SetSelection(selection);
}

void MvPreferenceDialog::StoreValues()
{
    MvPreferences& preferences = MvPreferences::Instance();
    preferences.SetExtractRevealFinder(m_extractReveal->GetValue());
    preferences.SetCompressRevealFinder(m_compressReveal->GetValue());
    preferences.SetTrashAfterExtract(m_trashAfterExtract->GetValue());
    preferences.SetDefaultFormat(MvFormatChoice::Selected(*m_format));
    const int encoding = m_nameEncoding->GetSelection();
    // Maps back by the same offset: selection 3 stores m_nameEncodings[2], while 0 or wxNOT_FOUND
    // stores an empty string.
    preferences.SetNameEncoding(encoding > 0 ? m_nameEncodings[static_cast<std::size_t>(encoding - 1)] : std::string());
    // Saved once, after every setter has run.
    preferences.Save();
}

void MvPreferenceDialog::OnClose(wxCloseEvent&)
{
    StoreValues();
    // A modal run always ends with wxID_OK, whichever way it was closed. A modeless dialog is
    // hidden, not destroyed.
    if (IsModal()) {
        EndModal(wxID_OK);
    } else {
        Hide();
    }
}
