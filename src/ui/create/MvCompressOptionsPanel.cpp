/*
 * Builds, lays out and reads the create window's archive options. The constructor makes the
 * controls in tab order, places them on a grid bag, restores the saved level, and selects ZIP, so
 * SetFormat's enabling runs before the user sees anything. GetOptions reads the controls back into
 * an MvCompressOptions, only for what the shown format supports, and turns the volume text into
 * bytes. OnLevel saves the level preference on each choice, and OnShowPassword swaps the password
 * field for a plain or hidden one.
 */
#include "MvCompressOptionsPanel.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "compress/MvVolumeSize.h"
#include "desktop/MvPreferences.h"
#include "ui/dialogs/MvFormatChoice.h"

namespace {

wxString Text(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

struct LevelEntry {
    int level;
    const char* label;
};

// Table order is the choice's entry order, so LevelAt maps an index straight to a level; for
// example, selection 3 gives 5.
const LevelEntry kLevels[] = {
    {0, "仅存储"}, {1, "最快"}, {3, "快速"}, {5, "标准"}, {7, "最大"}, {9, "极限"},
};

// The volume size entries offered besides typing one; the first means one file.
const char* const kVolumeSizes[] = {"不分卷", "100 MB", "1 GB", "4 GB"};
// A typed number without a unit counts in MiB, as the offered sizes do: nobody
// splits an archive into volumes of a few hundred bytes.
constexpr std::uint64_t kPlainVolumeUnit = 1024 * 1024;

const int kPasswordWidth = 150;
const int kGap = 6;

bool IsTar(MvCompressFormat format)
{
    return format == MvCompressFormat::TarGz || format == MvCompressFormat::TarXz;
}

}  // namespace

MvCompressOptionsPanel::MvCompressOptionsPanel(wxWindow* parent, wxWindowID formatId)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "compressOptions")
{
    CreateControls(formatId);
    LayOut();
    // Must follow CreateControls, since it sets m_level. A saved level missing from kLevels
    // selects nothing.
    SelectLevel(MvPreferences::Instance().GetCompressLevel());
    Bind(wxEVT_CHOICE, &MvCompressOptionsPanel::OnLevel, this, ID_LEVEL);
    Bind(wxEVT_CHECKBOX, &MvCompressOptionsPanel::OnShowPassword, this, ID_SHOW_PASSWORD);
    // Runs last because it enables and disables controls that must already exist.
    SetFormat(MvCompressFormat::Zip);
}

void MvCompressOptionsPanel::CreateControls(wxWindowID formatId)
{
    // Each label is made right before its control, which keeps the tab order
    // the reading order; the label's key is registered once the control exists.
    m_formatLabel = new wxStaticText(this, wxID_ANY, Text("文件格式(&F)"));
    m_format = MvFormatChoice::Create(this, formatId);
    m_mnemonics.Add(m_formatLabel->GetLabel(), m_format);

    m_levelLabel = new wxStaticText(this, wxID_ANY, Text("压缩级别(&E)"));
    wxArrayString levels;
    for (const LevelEntry& entry : kLevels) {
        levels.push_back(Text(entry.label));
    }
    m_level = new wxChoice(this, ID_LEVEL, wxDefaultPosition, wxDefaultSize, levels);
    m_mnemonics.Add(m_levelLabel->GetLabel(), m_level);

    m_volumeLabel = new wxStaticText(this, wxID_ANY, Text("分卷大小(&V)"));
    wxArrayString sizes;
    for (const char* size : kVolumeSizes) {
        sizes.push_back(Text(size));
    }
    // A drop-down rather than a read-only box, so a size can be typed. It starts at the first
    // entry, which GetOptions reads as no split.
    m_volumeSize = new wxComboBox(this, ID_VOLUME_SIZE, sizes[0], wxDefaultPosition, wxSize(130, -1), sizes,
                                  wxCB_DROPDOWN);
    m_mnemonics.Add(m_volumeLabel->GetLabel(), m_volumeSize);

    m_passwordLabel = new wxStaticText(this, wxID_ANY, Text("密码(&P)"));
    m_password = CreatePasswordField(false);
    m_mnemonics.Add(m_passwordLabel->GetLabel(), m_password);
    m_showPassword = new wxCheckBox(this, ID_SHOW_PASSWORD, Text("显示密码(&S)"));
    m_mnemonics.Add(m_showPassword->GetLabel(), m_showPassword);
    m_encryptNames = new wxCheckBox(this, ID_ENCRYPT_NAMES, Text("加密文件名(&N)"));
    m_mnemonics.Add(m_encryptNames->GetLabel(), m_encryptNames);

    m_cipherLabel = new wxStaticText(this, wxID_ANY, Text("加密方式(&M)"));
    wxArrayString ciphers;
    ciphers.push_back("AES-256");
    ciphers.push_back(Text("ZipCrypto（兼容 Windows 资源管理器）"));
    m_zipCipher = new wxChoice(this, ID_ZIP_CIPHER, wxDefaultPosition, wxDefaultSize, ciphers);
    // The cipher entries follow MvZipCipher's order, so an enum value cast to int is its index.
    // This default and GetOptions both depend on that order.
    m_zipCipher->SetSelection(static_cast<int>(MvZipCipher::Aes256));
    m_mnemonics.Add(m_cipherLabel->GetLabel(), m_zipCipher);
}

wxTextCtrl* MvCompressOptionsPanel::CreatePasswordField(bool plain)
{
    // The id and name are the same for either style, so lookups by id or name also find a rebuilt
    // field.
    return new wxTextCtrl(this, ID_PASSWORD, wxEmptyString, wxDefaultPosition, wxSize(kPasswordWidth, -1),
                          plain ? 0 : wxTE_PASSWORD, wxDefaultValidator, "password");
}

void MvCompressOptionsPanel::LayOut()
{
    // Three rows of label and control pairs:
    //   格式 [ ]   级别 [ ]        分卷 [ ]
    //   密码 [ ]   [显示密码]       [加密文件名]
    //   加密方式 [ZIP cipher, wide]
    m_grid = new wxGridBagSizer(kGap, kGap);
    const int label = wxALIGN_CENTER_VERTICAL;
    const int control = wxALIGN_CENTER_VERTICAL | wxEXPAND;
    m_grid->Add(m_formatLabel, wxGBPosition(0, 0), wxDefaultSpan, label);
    m_grid->Add(m_format, wxGBPosition(0, 1), wxDefaultSpan, control);
    m_grid->Add(m_levelLabel, wxGBPosition(0, 2), wxDefaultSpan, label | wxLEFT, kGap);
    m_grid->Add(m_level, wxGBPosition(0, 3), wxDefaultSpan, control);
    m_grid->Add(m_volumeLabel, wxGBPosition(0, 4), wxDefaultSpan, label | wxLEFT, kGap);
    m_grid->Add(m_volumeSize, wxGBPosition(0, 5), wxDefaultSpan, control);
    m_grid->Add(m_passwordLabel, wxGBPosition(1, 0), wxDefaultSpan, label);
    m_grid->Add(m_password, wxGBPosition(1, 1), wxDefaultSpan, control);
    // Both check boxes span two columns so that they line up under the level and volume pairs.
    m_grid->Add(m_showPassword, wxGBPosition(1, 2), wxGBSpan(1, 2), label | wxLEFT, kGap);
    m_grid->Add(m_encryptNames, wxGBPosition(1, 4), wxGBSpan(1, 2), label | wxLEFT, kGap);
    m_grid->Add(m_cipherLabel, wxGBPosition(2, 0), wxDefaultSpan, label);
    // Spans columns 1 to 3 without wxEXPAND, so the choice keeps its natural width.
    m_grid->Add(m_zipCipher, wxGBPosition(2, 1), wxGBSpan(1, 3), label);
    SetSizer(m_grid);
}

int MvCompressOptionsPanel::LevelAt(int selection)
{
    const int count = static_cast<int>(sizeof(kLevels) / sizeof(kLevels[0]));
    // Out-of-range selections, such as wxNOT_FOUND (-1) when no level is selected, give
    // MvCompressOptions' default level.
    return selection >= 0 && selection < count ? kLevels[selection].level : MvCompressOptions().level;
}

void MvCompressOptionsPanel::SelectLevel(int level)
{
    int index = 0;
    for (const LevelEntry& entry : kLevels) {
        if (entry.level == level) {
            // Only the first entry with that level is selected; with no match, the choice's
            // selection is left as it was.
            m_level->SetSelection(index);
            return;
        }
        ++index;
    }
}

MvCompressFormat MvCompressOptionsPanel::GetFormat() const
{
    return MvFormatChoice::Selected(*m_format);
}

void MvCompressOptionsPanel::SetFormat(MvCompressFormat format)
{
    MvFormatChoice::Select(*m_format, format);
    // Neither tar format encrypts or splits; only 7z hides names; only ZIP
    // has a choice of cipher.
    const bool encrypts = !IsTar(format);
    for (wxWindow* window : {static_cast<wxWindow*>(m_passwordLabel), static_cast<wxWindow*>(m_password),
                             static_cast<wxWindow*>(m_showPassword), static_cast<wxWindow*>(m_volumeLabel),
                             static_cast<wxWindow*>(m_volumeSize)}) {
        window->Enable(encrypts);
    }
    // GetOptions checks the format again, so a box left checked under another format has no
    // effect.
    m_encryptNames->Enable(format == MvCompressFormat::SevenZip);
    m_cipherLabel->Enable(format == MvCompressFormat::Zip);
    m_zipCipher->Enable(format == MvCompressFormat::Zip);
}

bool MvCompressOptionsPanel::GetOptions(MvCompressOptions& options, wxString& problem) const
{
    // Filled on a fresh default and copied out only on success, so options is untouched when the
    // volume size is rejected.
    MvCompressOptions chosen;
    chosen.level = LevelAt(m_level->GetSelection());
    const MvCompressFormat format = GetFormat();
    if (!IsTar(format)) {
        chosen.password = m_password->GetValue().utf8_string();
        // Encrypting names needs a password: with an empty one the box is ignored even when
        // checked.
        chosen.encryptNames = format == MvCompressFormat::SevenZip && !chosen.password.empty() &&
                              m_encryptNames->GetValue();
        // Any selection other than ZipCrypto, including none, keeps the default cipher.
        if (format == MvCompressFormat::Zip && m_zipCipher->GetSelection() == static_cast<int>(MvZipCipher::ZipCrypto)) {
            chosen.zipCipher = MvZipCipher::ZipCrypto;
        }
        const wxString size = m_volumeSize->GetValue().Strip(wxString::both);
        // Blank text or the no-split entry leaves volumeSize at its default; anything else must
        // parse. A bare "700" counts in MiB: 700 × 1,048,576 = 734,003,200 bytes.
        if (!size.empty() && size != Text(kVolumeSizes[0])) {
            const auto bytes = MvVolumeSize::Parse(size.utf8_string(), kPlainVolumeUnit);
            if (!bytes) {
                problem = wxString::Format(Text("分卷大小“%s”无效：请填写大小，例如 700 MB 或 1.5 GB。"), size);
                return false;
            }
            chosen.volumeSize = *bytes;
        }
    }
    options = chosen;
    return true;
}

void MvCompressOptionsPanel::OnLevel(wxCommandEvent& event)
{
    MvPreferences& preferences = MvPreferences::Instance();
    // Saved at each choice event, before anything is compressed.
    preferences.SetCompressLevel(LevelAt(m_level->GetSelection()));
    preferences.Save();
    // Skip lets the event also reach handlers further up, such as the parent's.
    event.Skip();
}

void MvCompressOptionsPanel::OnShowPassword(wxCommandEvent&)
{
    // GTK cannot change whether a live entry hides its text, so the field is
    // rebuilt with the text it held, in the same place and tab position.
    const wxString text = m_password->GetValue();
    wxTextCtrl* replacement = CreatePasswordField(m_showPassword->GetValue());
    // Carries the enabled state over, so the swap cannot enable a field the format had disabled.
    replacement->Enable(m_password->IsEnabled());
    // The sizer and the mnemonic table both switch to the new field before the old one is
    // destroyed, so neither keeps a pointer to a destroyed window.
    m_grid->Replace(m_password, replacement, false);
    m_mnemonics.Replace(m_password, replacement);
    m_password->Destroy();
    m_password = replacement;
    // A new window joins the tab order last; moving it before the show-password box puts it back
    // right after its label.
    m_password->MoveBeforeInTabOrder(m_showPassword);
    // ChangeValue, unlike SetValue, sends no text event.
    m_password->ChangeValue(text);
    m_grid->Layout();
    // Focus returns to the field with the caret at the end, so typing goes on where it left off.
    m_password->SetFocus();
    m_password->SetInsertionPointEnd();
}
