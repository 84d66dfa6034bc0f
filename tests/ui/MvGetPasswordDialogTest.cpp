// The password dialog by itself, shown modally for real and driven from
// inside its own modal loop.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "MvGuiTestSupport.h"
#include "ui/extract/MvGetPasswordDialog.h"

namespace {

// Returns null when no window has the id or when that window is not a text control, so the
// callers' checks fail instead of crashing.
wxTextCtrl* Field(wxDialog& dialog)
{
    return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(MvGetPasswordDialog::ID_PASSWORD_TEXT));
}

wxCheckBox* ShowSwitch(wxDialog& dialog)
{
    return dynamic_cast<wxCheckBox*>(dialog.FindWindow(MvGetPasswordDialog::ID_SHOW_PASSWORD));
}

// A missing OK button counts as disabled, so the expectations below fail in either case.
bool OkEnabled(wxDialog& dialog)
{
    wxWindow* ok = dialog.FindWindow(wxID_OK);
    return ok != nullptr && ok->IsEnabled();
}

// Types text the way a user's key presses change the field.
void Type(wxDialog& dialog, const wxString& text)
{
    // SetValue, unlike ChangeValue, sends the text-changed event that the dialog reacts to when it
    // enables or disables OK.
    Field(dialog)->SetValue(text);
}

// A checkbox's SetValue sends no event, so the click's event is built by hand, carrying the new
// state in its int, and passed through the checkbox so the dialog's own handler runs.
void Toggle(wxDialog& dialog, bool show)
{
    ShowSwitch(dialog)->SetValue(show);
    wxCommandEvent event(wxEVT_CHECKBOX, MvGetPasswordDialog::ID_SHOW_PASSWORD);
    event.SetEventObject(ShowSwitch(dialog));
    event.SetInt(show ? 1 : 0);
    ShowSwitch(dialog)->ProcessWindowEvent(event);
}

// ASSERT_NE only returns from this helper, so a missing button fails the test but the caller goes
// on.
void Click(wxDialog& dialog, int id)
{
    wxWindow* button = dialog.FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// Focus can arrive a few events after the toggle, so events run for up to two seconds before focus
// is checked; the caret is expected at the end of the text.
void ExpectFieldState(wxDialog& dialog, const wxString& text, bool hidden)
{
    wxTextCtrl* field = Field(dialog);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetValue(), text);
    EXPECT_EQ(field->HasFlag(wxTE_PASSWORD), hidden);
    EXPECT_EQ(field->GetInsertionPoint(), static_cast<long>(text.length()));
    mvgui::RunEventsUntil([field] { return wxWindow::FindFocus() == field; }, std::chrono::seconds(2));
    EXPECT_EQ(wxWindow::FindFocus(), field);
}

TEST(GetPasswordDialog, OkIsEnabledOnlyWhileTheFieldHasText)
{
    MvGetPasswordDialog dialog(nullptr, "prompt", "Morvel");
    const int answer = mvgui::ShowModalAndRun(dialog, [&] {
        EXPECT_FALSE(OkEnabled(dialog));
        Type(dialog, "x");
        EXPECT_TRUE(OkEnabled(dialog));
        Type(dialog, "");
        EXPECT_FALSE(OkEnabled(dialog));
        Type(dialog, "secret");
        Click(dialog, wxID_OK);
    });
    EXPECT_EQ(answer, wxID_OK);
    EXPECT_EQ(dialog.GetPassword(), "secret");
}

TEST(GetPasswordDialog, ShowPasswordKeepsTextFocusAndInsertionPoint)
{
    MvGetPasswordDialog dialog(nullptr, "prompt", "Morvel");
    // Spaces, an accented Latin letter and Chinese must all come through each toggle unchanged,
    // and the caret position is counted in wxString characters.
    const wxString typed = mvgui::Utf8("pä ss 密码");
    const int answer = mvgui::ShowModalAndRun(dialog, [&] {
        Type(dialog, typed);
        EXPECT_TRUE(Field(dialog)->HasFlag(wxTE_PASSWORD));
        Toggle(dialog, true);
        ExpectFieldState(dialog, typed, false);
        EXPECT_TRUE(OkEnabled(dialog));
        Toggle(dialog, false);
        ExpectFieldState(dialog, typed, true);
        Click(dialog, wxID_OK);
    });
    EXPECT_EQ(answer, wxID_OK);
    EXPECT_EQ(dialog.GetPassword(), typed);
}

TEST(GetPasswordDialog, CancelWorksWithAnEmptyField)
{
    MvGetPasswordDialog dialog(nullptr, "prompt", "Morvel");
    const int answer = mvgui::ShowModalAndRun(dialog, [&] {
        EXPECT_FALSE(OkEnabled(dialog));
        Click(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(answer, wxID_CANCEL);
}

TEST(GetPasswordDialog, EscapeCancels)
{
    MvGetPasswordDialog dialog(nullptr, "prompt", "Morvel");
    const int answer = mvgui::ShowModalAndRun(dialog, [&] {
        // Escape is pressed on the text field, not on a button, and still ends the dialog with
        // wxID_CANCEL.
        mvgui::PressEscape(*Field(dialog));
    });
    EXPECT_EQ(answer, wxID_CANCEL);
}

TEST(GetPasswordDialog, PromptWithLineBreaksShowsOneLinePerPart)
{
    // The dialog is never shown: its labels are read right after it is built, and the two parts
    // must be its only static texts, in order.
    MvGetPasswordDialog dialog(nullptr, "first line\nsecond line", "Morvel");
    std::vector<wxString> labels;
    for (wxWindow* child : dialog.GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            labels.push_back(text->GetLabel());
        }
    }
    EXPECT_EQ(labels, (std::vector<wxString>{"first line", "second line"}));
    EXPECT_EQ(dialog.GetTitle(), "Morvel");
}

}  // namespace
