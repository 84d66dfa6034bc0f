/*
 * Lets a test drive the extraction window and its dialogs with no user present. RunEventsUntil
 * spins a nested event loop that a 2 ms timer polls, and ShowModalAndRun and RunExtractFrame are
 * built on it. For the span of one run, RunExtractFrame points the window's folder opener at
 * RecordOpenedFolder, which appends to that run's FrameRun through g_openedFolders. It also reads
 * the gauge's last value as the gauge is destroyed. PasswordAnswer and MessageAnswer check the
 * dialog they are handed and return the button that closes it.
 */
#include "MvGuiTestSupport.h"

#include <algorithm>

#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "ui/extract/MvExtractFrame.h"

namespace mvgui {

namespace {

// User-interface thread only: the folders the window under test asked to open.
std::vector<std::string>* g_openedFolders = nullptr;

void RecordOpenedFolder(const std::string& path)
{
    // Outside RunExtractFrame the pointer is null, so a folder opened then is dropped instead of
    // being written into a FrameRun that no longer exists.
    if (g_openedFolders != nullptr) {
        g_openedFolders->push_back(path);
    }
}

bool PromptMentions(wxWindow* dialog, const wxString& text)
{
    // Only direct children are searched, so the prompt's label must sit right under the dialog and
    // not inside a panel.
    for (wxWindow* child : dialog->GetChildren()) {
        auto* label = dynamic_cast<wxStaticText*>(child);
        if (label != nullptr && label->GetLabel().Contains(text)) {
            return true;
        }
    }
    return false;
}

}  // namespace

wxString Utf8(const char* text)
{
    return wxString::FromUTF8(text);
}

PasswordAnswer::PasswordAnswer(const wxString& password, int answer, std::function<void()> action)
    : m_password(password), m_answer(answer), m_action(std::move(action))
{
}

int PasswordAnswer::OnInvoked(MvGetPasswordDialog* dialog) const
{
    EXPECT_EQ(dialog->GetTitle(), "Morvel");
    EXPECT_TRUE(PromptMentions(dialog, Utf8("的密码"))) << "no password prompt";
    // If the field is missing, the failure is recorded and the dialog is cancelled, so no null
    // pointer is dereferenced.
    auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(MvGetPasswordDialog::ID_PASSWORD_TEXT));
    if (field == nullptr) {
        ADD_FAILURE() << "password field missing";
        return wxID_CANCEL;
    }
    field->SetValue(m_password);
    // Copies the typed password out through the dialog's validators, as an OK press would, before
    // the answer is returned in place of a real showing.
    dialog->TransferDataFromWindow();
    if (m_action) {
        m_action();
    }
    return m_answer;
}

MessageAnswer::MessageAnswer(const wxString& message) : m_message(message) {}

int MessageAnswer::OnInvoked(wxMessageDialog* dialog) const
{
    EXPECT_EQ(dialog->GetMessage(), m_message);
    EXPECT_EQ(dialog->GetTitle(), "Morvel");
    return wxID_OK;
}

int ShowModalAndRun(wxDialog& dialog, std::function<void()> script)
{
    // CallAfter runs this once ShowModal's own loop is handling events. The script waits up to 5
    // seconds for the dialog to be on screen, then runs even if it never got there.
    dialog.CallAfter([&dialog, script] {
        RunEventsUntil([&dialog] { return dialog.IsShownOnScreen(); }, std::chrono::seconds(5));
        script();
    });
    return dialog.ShowModal();
}

void PressEscape(wxWindow& target)
{
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(&target);
    target.ProcessWindowEvent(escape);
}

bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Checked once before any loop, so a condition that already holds returns at once without
    // creating an event loop.
    bool reached = done();
    if (reached) {
        return true;
    }
    wxGUIEventLoop loop;
    wxTimer timer;
    // Each 2 ms tick evaluates done again. The loop exits on success or once the deadline has
    // passed, so a timeout overshoots by at most one tick plus the time done takes.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        reached = done();
        if (reached || std::chrono::steady_clock::now() > deadline) {
            loop.Exit();
        }
    });
    timer.Start(2);
    loop.Run();
    // The timer is stopped before the loop and flag its handler captures go out of scope.
    timer.Stop();
    return reached;
}

bool IsAlive(const wxWindow* window)
{
    // A destroyed top-level window leaves wxTopLevelWindows, so membership tells whether the
    // pointer still names a live window. The pointer is only compared, never dereferenced.
    return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), window) != wxTopLevelWindows.end();
}

FrameRun RunExtractFrame(const fs::path& archive, const std::function<void(MvExtractFrame*)>& watch,
                         std::chrono::milliseconds timeout)
{
    return RunExtractFrame(new MvExtractFrame(archive.string()), watch, timeout);
}

FrameRun RunExtractFrame(MvExtractFrame* frame, const std::function<void(MvExtractFrame*)>& watch,
                         std::chrono::milliseconds timeout)
{
    FrameRun run;
    // Set before ShowAndStart and cleared before returning, because run is a local that is handed
    // back by value.
    g_openedFolders = &run.openedFolders;
    MvExtractFrame::SetFolderOpener(&RecordOpenedFolder);

    auto* gauge = dynamic_cast<wxGauge*>(wxWindow::FindWindowByName("gauge", frame));
    EXPECT_NE(gauge, nullptr);
    if (gauge != nullptr) {
        // The gauge's value is read in its destroy handler, the last moment it exists. finalGauge
        // stays -1 if the gauge is not found or never destroyed.
        gauge->Bind(wxEVT_DESTROY, [&run, gauge](wxWindowDestroyEvent& event) {
            if (event.GetEventObject() == gauge) {
                run.finalGauge = gauge->GetValue();
            }
            event.Skip();
        });
    }
    frame->ShowAndStart();
    run.closed = RunEventsUntil(
        [&] {
            // Being gone ends the wait, so watch is only ever called on a frame that is still
            // alive.
            if (!IsAlive(frame)) {
                return true;
            }
            if (watch) {
                watch(frame);
            }
            return false;
        },
        timeout);
    EXPECT_TRUE(run.closed) << "the window did not close";
    g_openedFolders = nullptr;
    return run;
}

std::map<std::string, std::string> SnapshotIfPresent(const fs::path& root)
{
    // With symlink_status, a dangling link at root counts as present and not missing.
    if (!fs::exists(fs::symlink_status(root))) {
        return {};
    }
    return mvtest::Snapshot(root);
}

std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted, because directory_iterator yields entries in no set order.
    std::sort(names.begin(), names.end());
    return names;
}

void MakeSampleTree(const fs::path& root)
{
    mvtest::WriteFile(root / "readme.txt", "hello\n");
    mvtest::WriteFile(root / "docs" / "notes.txt", std::string(5000, 'n'));
    mvtest::WriteFile(root / "docs" / "deep" / "data.bin", std::string("\x01\x02\x00\x03", 4));
    mvtest::WriteFile(root / "文档.txt", "chinese name\n");
    // Created on its own so the tree holds a folder with no entries at all.
    fs::create_directories(root / "empty");
}

}  // namespace mvgui
