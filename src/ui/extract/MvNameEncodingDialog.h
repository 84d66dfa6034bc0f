// "选择文件名编码": asked when an archive's names are not UTF-8 and the guess at
// their character set is unsure. Lists the character sets that decode every
// name, each with its first names as they would come out, the guess selected;
// below, "预览" shows the selected one's names in full. "确定" takes the
// selection, "取消" ends the extraction before anything is written.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "archive/MvNameEncodingQuestion.h"
#include "ui/dialogs/MvMnemonicKeys.h"

class wxCommandEvent;
class wxListBox;
class wxTextCtrl;

class MvNameEncodingDialog : public wxDialog {
public:
    enum {
        ID_CHARSETS = 3100,
        ID_PREVIEW = 3101,
    };

    // archiveName: the archive's file name, as shown to the user.
    MvNameEncodingDialog(wxWindow* parent, const wxString& archiveName, MvNameEncodingQuestion question);

    // The character set selected (the guess until the user picks another).
    std::string GetCharset() const;

    const MvNameEncodingQuestion& Question() const { return m_question; }
    wxListBox* CharsetList() const { return m_charsets; }
    wxTextCtrl* Preview() const { return m_preview; }
    const MvMnemonicKeys& Mnemonics() const { return m_mnemonics; }

private:
    wxString Summary(const std::string& charset) const;
    void ShowPreview();
    void OnSelect(wxCommandEvent& event);

    const MvNameEncodingQuestion m_question;
    wxListBox* m_charsets = nullptr;
    wxTextCtrl* m_preview = nullptr;
    MvMnemonicKeys m_mnemonics;

    wxDECLARE_EVENT_TABLE();
};
