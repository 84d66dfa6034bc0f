// Helpers for driving the extraction window and its dialogs in a test: running
// the toolkit's events, answering modal dialogs, watching the folder opener.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/string.h>

class MvGuiTestModalHook;
#define wxTEST_DIALOG_HOOK_CLASS MvGuiTestModalHook
#include <wx/testing.h>

#include "MvTestSupport.h"
#include "MvWordingCheck.h"
#include "ui/create/MvCompressProgressDialog.h"
#include "ui/extract/MvGetPasswordDialog.h"

class MvExtractFrame;

// Dialog expectations that are not met fail the running test.
class MvGuiTestModalHook : public wxTestingModalHook {
public:
    using wxTestingModalHook::wxTestingModalHook;

protected:
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_str().data(); }

    // An unexpected dialog is cancelled instead of being shown for real, which
    // would wait for a user who is not there.
    int Enter(wxDialog* dialog) override
    {
        // The compression's progress dialog runs for real: the test watches
        // it through the window's events, and the window ends it.
        if (dynamic_cast<MvCompressProgressDialog*>(dialog) != nullptr) {
            return wxID_NONE;
        }
        // Every message box any test brings up speaks in the house style.
        if (auto* message = dynamic_cast<wxMessageDialog*>(dialog)) {
            for (const std::string& problem : MvWordingCheck::MessageBoxProblems(*message)) {
                ADD_FAILURE() << "message box “" << message->GetMessage().utf8_string() << "”: " << problem;
            }
        }
        const int answer = wxTestingModalHook::Enter(dialog);
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }
};

// Runs code and fails the test if any modal dialog is shown meanwhile.
#define MV_EXPECT_NO_DIALOG(code)                                      \
    {                                                                  \
        MvGuiTestModalHook mvNoDialogHook(__FILE__, __LINE__, __func__); \
        code;                                                          \
        mvNoDialogHook.CheckUnmetExpectations();                       \
    }

namespace mvgui {

namespace fs = boost::filesystem;

wxString Utf8(const char* text);

// Answers the password dialog with password and the button answer; checks the
// prompt names the archive. action, when set, runs while the dialog is up.
class PasswordAnswer : public wxExpectModalBase<MvGetPasswordDialog, PasswordAnswer> {
public:
    PasswordAnswer(const wxString& password, int answer = wxID_OK, std::function<void()> action = {});

protected:
    int OnInvoked(MvGetPasswordDialog* dialog) const override;

private:
    wxString m_password;
    int m_answer;
    std::function<void()> m_action;
};

// Expects a message box with exactly this text and dismisses it.
class MessageAnswer : public wxExpectModalBase<wxMessageDialog, MessageAnswer> {
public:
    explicit MessageAnswer(const wxString& message);

protected:
    int OnInvoked(wxMessageDialog* dialog) const override;

private:
    wxString m_message;
};

// Runs the toolkit's events until done() holds or timeout passes; false on timeout.
bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

bool IsAlive(const wxWindow* window);

// Shows the dialog modally and runs script inside its modal loop, once the
// dialog is up; returns what ShowModal returns.
int ShowModalAndRun(wxDialog& dialog, std::function<void()> script);

// Escape as the toolkit hands it to target, the control that has the focus.
void PressEscape(wxWindow& target);

// What one extraction window did from ShowAndStart to its destruction.
struct FrameRun {
    bool closed = false;
    int finalGauge = -1;
    std::vector<std::string> openedFolders;
};

// Creates the window for archive, starts it and runs events until it is gone.
// watch, when set, is called on every turn while the window lives.
FrameRun RunExtractFrame(const fs::path& archive,
                         const std::function<void(MvExtractFrame*)>& watch = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));
// The same for a window already made (a test's own kind of it).
FrameRun RunExtractFrame(MvExtractFrame* frame, const std::function<void(MvExtractFrame*)>& watch = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Every entry below root, as mvtest::Snapshot, or empty when root is missing.
std::map<std::string, std::string> SnapshotIfPresent(const fs::path& root);

// Names directly in folder.
std::vector<std::string> Entries(const fs::path& folder);


// A small tree of files and folders to pack, below root.
void MakeSampleTree(const fs::path& root);

}  // namespace mvgui
