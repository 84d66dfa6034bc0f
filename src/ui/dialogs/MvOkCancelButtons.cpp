/*
 * Builds the 确定 and 取消 buttons. Realize arranges them in the platform's order, and their standard
 * IDs let wxDialog end its modal loop on either one.
 */
#include "MvOkCancelButtons.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

wxStdDialogButtonSizer* MvOkCancelButtons(wxDialog& dialog)
{
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(&dialog, wxID_OK, wxString::FromUTF8("确定"));
    // Enter in a field of the dialog answers 确定.
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(&dialog, wxID_CANCEL, wxString::FromUTF8("取消")));
    buttons->Realize();
    return buttons;
}
