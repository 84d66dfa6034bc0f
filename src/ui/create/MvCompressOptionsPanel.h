// The create window's choices about the new archive itself: its format, the
// compression level, volumes, and encryption (password, encrypted names for
// 7z, the cipher for ZIP). What a format cannot do is disabled, not hidden, so
// that the panel keeps its shape while the format changes. The level is
// remembered as a preference the moment it is chosen.
#pragma once

#include <wx/panel.h>
#include <wx/string.h>

#include "compress/MvCompressFormat.h"
#include "compress/MvCompressOptions.h"
#include "ui/dialogs/MvMnemonicKeys.h"

class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxCommandEvent;
class wxGridBagSizer;
class wxKeyEvent;
class wxStaticText;
class wxTextCtrl;

class MvCompressOptionsPanel : public wxPanel {
public:
    enum {
        ID_LEVEL = 6100,
        ID_VOLUME_SIZE = 6101,
        ID_PASSWORD = 6102,
        ID_SHOW_PASSWORD = 6103,
        ID_ENCRYPT_NAMES = 6104,
        ID_ZIP_CIPHER = 6105,
    };

    // formatId: the id of the format choice, whose events reach the parent.
    MvCompressOptionsPanel(wxWindow* parent, wxWindowID formatId);

    MvCompressFormat GetFormat() const;
    // Selects the format (no choice event) and enables what applies to it.
    void SetFormat(MvCompressFormat format);

    // What the user chose, for the format shown: what the format cannot do
    // keeps its default. False, with a message for the user in problem, when
    // the volume size is no size.
    bool GetOptions(MvCompressOptions& options, wxString& problem) const;

    // The window's key hook: Alt plus the letter of a label here.
    bool HandleMnemonic(const wxKeyEvent& event) const { return m_mnemonics.Handle(event); }
    const MvMnemonicKeys& Mnemonics() const { return m_mnemonics; }

    wxChoice* FormatChoice() const { return m_format; }
    wxChoice* LevelChoice() const { return m_level; }
    wxComboBox* VolumeSizeBox() const { return m_volumeSize; }
    wxTextCtrl* PasswordText() const { return m_password; }
    wxCheckBox* ShowPasswordBox() const { return m_showPassword; }
    wxCheckBox* EncryptNamesBox() const { return m_encryptNames; }
    wxChoice* ZipCipherChoice() const { return m_zipCipher; }

    // The level each entry of the level choice stands for, in its order.
    static int LevelAt(int selection);

private:
    wxTextCtrl* CreatePasswordField(bool plain);
    void CreateControls(wxWindowID formatId);
    void LayOut();
    void SelectLevel(int level);

    void OnLevel(wxCommandEvent& event);
    void OnShowPassword(wxCommandEvent& event);

    wxChoice* m_format = nullptr;
    wxChoice* m_level = nullptr;
    wxComboBox* m_volumeSize = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxCheckBox* m_showPassword = nullptr;
    wxCheckBox* m_encryptNames = nullptr;
    wxChoice* m_zipCipher = nullptr;
    wxStaticText* m_formatLabel = nullptr;
    wxStaticText* m_levelLabel = nullptr;
    wxStaticText* m_volumeLabel = nullptr;
    wxStaticText* m_passwordLabel = nullptr;
    wxStaticText* m_cipherLabel = nullptr;
    wxGridBagSizer* m_grid = nullptr;
    MvMnemonicKeys m_mnemonics;
};
