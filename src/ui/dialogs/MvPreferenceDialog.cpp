#include "MvPreferenceDialog.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "MvEscapeCloses.h"
#include "MvFormatChoice.h"
#include "desktop/MvPreferences.h"

namespace {

wxString Translated(const char* utf8)
{
    return wxGetTranslation(wxString::FromUTF8(utf8));
}

}  // namespace

wxBEGIN_EVENT_TABLE(MvPreferenceDialog, wxDialog)
    EVT_CLOSE(MvPreferenceDialog::OnClose)
wxEND_EVENT_TABLE()

MvPreferenceDialog::MvPreferenceDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Translated("Morvel首选项"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    m_extractReveal = new wxCheckBox(this, wxID_ANY, Translated("&解压完成后在文件管理器中显示解压后的文件夹"));
    m_compressReveal = new wxCheckBox(this, wxID_ANY, Translated("&压缩完成后在文件管理器中显示压缩包"));
    m_trashAfterExtract = new wxCheckBox(this, wxID_ANY, Translated("解压成功后将压缩文件移到回收站(&T)"));
    auto* formatLabel = new wxStaticText(this, wxID_ANY, Translated("&默认压缩格式:"));
    m_format = MvFormatChoice::Create(this, wxID_ANY);

    auto* formatRow = new wxBoxSizer(wxHORIZONTAL);
    formatRow->Add(formatLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    formatRow->Add(m_format, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(20);
    column->Add(m_extractReveal, 0, wxEXPAND | wxALL, 5);
    column->Add(m_compressReveal, 0, wxEXPAND | wxALL, 5);
    column->Add(m_trashAfterExtract, 0, wxEXPAND | wxALL, 5);
    column->Add(formatRow, 0, wxEXPAND | wxALL, 5);
    column->AddSpacer(20);

    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    outer->AddSpacer(40);
    outer->Add(column, 0, 0, 0);
    outer->AddSpacer(40);
    SetSizerAndFit(outer);

    const MvPreferences& preferences = MvPreferences::Instance();
    m_extractReveal->SetValue(preferences.GetExtractRevealFinder());
    m_compressReveal->SetValue(preferences.GetCompressRevealFinder());
    m_trashAfterExtract->SetValue(preferences.GetTrashAfterExtract());
    MvFormatChoice::Select(*m_format, preferences.GetDefaultFormat());
    MvEscapeCloses(*this);
    Centre(wxBOTH);
}

void MvPreferenceDialog::StoreValues()
{
    MvPreferences& preferences = MvPreferences::Instance();
    preferences.SetExtractRevealFinder(m_extractReveal->GetValue());
    preferences.SetCompressRevealFinder(m_compressReveal->GetValue());
    preferences.SetTrashAfterExtract(m_trashAfterExtract->GetValue());
    preferences.SetDefaultFormat(MvFormatChoice::Selected(*m_format));
    preferences.Save();
}

void MvPreferenceDialog::OnClose(wxCloseEvent&)
{
    StoreValues();
    if (IsModal()) {
        EndModal(wxID_OK);
    } else {
        Hide();
    }
}
