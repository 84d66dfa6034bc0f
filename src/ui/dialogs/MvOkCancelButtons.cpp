#include "MvOkCancelButtons.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

wxStdDialogButtonSizer* MvOkCancelButtons(wxDialog& dialog)
{
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(&dialog, wxID_OK, wxString::FromUTF8("确定")));
    buttons->AddButton(new wxButton(&dialog, wxID_CANCEL, wxString::FromUTF8("取消")));
    buttons->Realize();
    return buttons;
}
