/*
 * Builds a modal question with the application's icon, the wrapped text from Message, and two
 * buttons whose IDs become ShowModal's result. 保留完好的文件 is the default, focused, affirmative and
 * escape button, so Enter and Escape both return ID_KEEP_INTACT. 全部删除 returns ID_DELETE_ALL. The
 * window style has a caption but no close box.
 */
#include "MvDamagedItemsDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "resources/MvResources.h"

namespace {

const wxSize kIconSize(48, 48);
const int kTextWidth = 420;

wxString Text(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

}  // namespace

// Registers the class with wxWidgets' run-time type information, so the dialog's type can be
// checked at run time.
wxIMPLEMENT_CLASS(MvDamagedItemsDialog, wxDialog);

MvDamagedItemsDialog::MvDamagedItemsDialog(wxWindow* parent, const wxString& archiveName,
                                           const std::vector<std::string>& damagedItems, bool passwordGiven)
    // parent itself: the dialog's own members cannot be called before it is
    // constructed.
    : wxDialog(parent, wxID_ANY, "Morvel", wxDefaultPosition, wxDefaultSize, wxCAPTION)
{
    // Item names are text, not labels: an "&" in one is shown as it is.
    auto* text = new wxStaticText(this, wxID_ANY,
                                  wxControl::EscapeMnemonics(Message(archiveName, damagedItems, passwordGiven)));
    // Lines wrap at kTextWidth pixels, so long item names do not widen the dialog.
    text->Wrap(kTextWidth);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, MvResources::Bitmap("AppIcon", kIconSize)), 0, wxALL, 15);
    row->Add(text, 1, wxTOP | wxRIGHT | wxBOTTOM, 15);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* deleteAll = new wxButton(this, ID_DELETE_ALL, Text("全部删除(&D)"));
    auto* keep = new wxButton(this, ID_KEEP_INTACT, Text("保留完好的文件(&K)"));
    // The stretch spacer pushes both buttons to the right edge.
    buttons->AddStretchSpacer(1);
    buttons->Add(deleteAll, 0, wxRIGHT, 10);
    buttons->Add(keep, 0, 0, 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 1, wxEXPAND, 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    keep->SetDefault();
    keep->SetFocus();
    // Enter and Escape resolve to ID_KEEP_INTACT through these IDs, so neither key deletes
    // anything.
    SetAffirmativeId(ID_KEEP_INTACT);
    SetEscapeId(ID_KEEP_INTACT);
    Bind(wxEVT_BUTTON, &MvDamagedItemsDialog::OnButton, this, ID_KEEP_INTACT);
    Bind(wxEVT_BUTTON, &MvDamagedItemsDialog::OnButton, this, ID_DELETE_ALL);
    Centre(wxBOTH);
}

wxString MvDamagedItemsDialog::Message(const wxString& archiveName, const std::vector<std::string>& damagedItems,
                                       bool passwordGiven)
{
    // The count is the whole list's size, even when fewer names are listed below it.
    wxString message = wxString::Format(Text("“%s”中有 %zu 个文件已损坏，无法解压："), archiveName,
                                        damagedItems.size());
    // Lists at most kListedNames names, in the list's order.
    for (std::size_t i = 0; i < damagedItems.size() && i < kListedNames; ++i) {
        message += "\n" + wxString::FromUTF8(damagedItems[i]);
    }
    // The total line appears only when some names were left out. Example: 7 items list the first
    // five, then "……（共 7 个）"; exactly 5 items give no total line.
    if (damagedItems.size() > kListedNames) {
        message += "\n" + wxString::Format(Text("……（共 %zu 个）"), damagedItems.size());
    }
    if (passwordGiven) {
        message += "\n\n" + Text("数据错误，可能是密码不正确。");
    }
    message += "\n\n" + Text("其余文件已完好解压。要保留这些完好的文件，还是全部删除？");
    return message;
}

void MvDamagedItemsDialog::OnButton(wxCommandEvent& event)
{
    // The button's ID becomes the modal result, which the caller compares with ID_KEEP_INTACT.
    EndModal(event.GetId());
}
