/*
 * Builds a resizable modal dialog that asks which character set decodes an archive's names: a
 * prompt, a list with one row per candidate from the question, and a read-only preview. Each row
 * shows the set's label and the first few names decoded with it. The list starts on the guess, or
 * on the first candidate, and each selection event rebuilds the preview from GetCharset.
 * GetCharset maps the selected row back to the candidate and falls back to the question's guess
 * when no row is selected. The labels' mnemonic letters are routed to the list and the preview
 * through m_mnemonics.
 */
#include "MvNameEncodingDialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "desktop/MvPathText.h"
#include "ui/MvCharsetLabel.h"
#include "ui/dialogs/MvOkCancelButtons.h"

namespace {

// Names shown beside each character set in the list.
constexpr std::size_t kSummaryNames = 3;
// Names shown in the preview; an archive of thousands needs no more to judge.
constexpr std::size_t kPreviewNames = 1000;
const wxSize kListSize(520, 160);
const wxSize kPreviewSize(520, 180);

wxString Text(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

}  // namespace

wxBEGIN_EVENT_TABLE(MvNameEncodingDialog, wxDialog)
    EVT_LISTBOX(MvNameEncodingDialog::ID_CHARSETS, MvNameEncodingDialog::OnSelect)
wxEND_EVENT_TABLE()

MvNameEncodingDialog::MvNameEncodingDialog(wxWindow* parent, const wxString& archiveName,
                                           MvNameEncodingQuestion question)
    : m_question(std::move(question))
{
    // The parent rule is a member of the dialog, so the dialog exists first
    // and is created afterwards.
    Create(GetParentForModalDialog(parent, wxOK | wxCANCEL | wxCENTRE), wxID_ANY, Text("选择文件名编码"),
           wxDefaultPosition, wxDefaultSize, wxCAPTION | wxRESIZE_BORDER, "nameEncodingDialog");
    const wxString prompt = wxString::Format(Text("无法确定“%s”中文件名的编码。"), archiveName);

    m_charsets = new wxListBox(this, ID_CHARSETS, wxDefaultPosition, kListSize, 0, nullptr, wxLB_SINGLE,
                               wxDefaultValidator, "charsets");
    // Rows are appended in candidate order, so a row's index is its candidate's index; GetCharset
    // relies on this.
    for (const std::string& charset : m_question.Candidates()) {
        m_charsets->Append(Summary(charset));
    }
    const auto& candidates = m_question.Candidates();
    // With candidates {A, B, C} and a guess of B, row 1 is selected. If the guess is not among the
    // candidates, row 0 is selected. With no candidates nothing is selected, and GetCharset then
    // returns the guess.
    const auto guess = std::find(candidates.begin(), candidates.end(), m_question.Guess());
    if (guess != candidates.end()) {
        m_charsets->SetSelection(static_cast<int>(guess - candidates.begin()));
    } else if (!candidates.empty()) {
        m_charsets->SetSelection(0);
    }
    m_preview = new wxTextCtrl(this, ID_PREVIEW, wxEmptyString, wxDefaultPosition, kPreviewSize,
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP, wxDefaultValidator, "preview");

    wxStdDialogButtonSizer* buttons = MvOkCancelButtons(*this);
    // The question's last sentence labels the list below it, and its letter
    // leads there; GTK would underline it but lead nowhere.
    auto* listLabel = new wxStaticText(this, wxID_ANY, Text("请选择文件名显示正确的一项(&S)："));
    auto* previewLabel = new wxStaticText(this, wxID_ANY, Text("预览(&V)"));
    // Each label's marked letter is tied to the control it names, so pressing it moves the focus
    // there.
    m_mnemonics.Add(listLabel->GetLabel(), m_charsets);
    m_mnemonics.Add(previewLabel->GetLabel(), m_preview);
    m_mnemonics.HandleKeysOf(*this);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(CreateTextSizer(prompt), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    column->Add(listLabel, 0, wxALL, 10);
    // The list and the preview both have proportion 1, so they share any extra height when the
    // dialog is resized.
    column->Add(m_charsets, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    column->Add(previewLabel, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    column->Add(m_preview, 1, wxEXPAND | wxALL, 10);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(column);
    // The preview is filled only after a row has been selected, so it shows that row's names from
    // the start.
    ShowPreview();
    Centre(wxBOTH);
    // The focus goes to OK, so Enter accepts the preselected set at once.
    if (wxWindow* ok = FindWindow(wxID_OK)) {
        ok->SetFocus();
    }
}

std::string MvNameEncodingDialog::GetCharset() const
{
    const int selection = m_charsets->GetSelection();
    // A selection outside the candidates, or none at all, gives the guess rather than an
    // out-of-range index.
    if (selection == wxNOT_FOUND || static_cast<std::size_t>(selection) >= m_question.Candidates().size()) {
        return m_question.Guess();
    }
    return m_question.Candidates()[static_cast<std::size_t>(selection)];
}

wxString MvNameEncodingDialog::Summary(const std::string& charset) const
{
    // The names are joined by two spaces. With five names in the archive and three shown, " …" is
    // appended; if Preview returns every name, nothing is added.
    wxString summary = MvCharsetLabel::Text(charset) + Text("：");
    const std::vector<std::string> names = m_question.Preview(charset, kSummaryNames);
    for (std::size_t i = 0; i < names.size(); ++i) {
        summary += (i == 0 ? wxString() : wxString("  ")) + MvPathText::Display(names[i]);
    }
    if (m_question.NameCount() > names.size()) {
        summary += Text(" …");
    }
    return summary;
}

void MvNameEncodingDialog::ShowPreview()
{
    wxString text;
    for (const std::string& name : m_question.Preview(GetCharset(), kPreviewNames)) {
        text += MvPathText::Display(name) + "\n";
    }
    // With 2500 names, the preview lists the first 1000 and ends with a line giving the total of
    // 2500.
    if (m_question.NameCount() > kPreviewNames) {
        text += wxString::Format(Text("……（共 %zu 个）"), m_question.NameCount());
    }
    // ChangeValue sets the text without raising a text event.
    m_preview->ChangeValue(text);
}

void MvNameEncodingDialog::OnSelect(wxCommandEvent& /*event*/)
{
    ShowPreview();
}
