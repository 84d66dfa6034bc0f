/*
 * Decides whether to send a desktop notice when a long task ends while the user looks elsewhere. A
 * notice object records its start when constructed. Ended freezes the elapsed time and whether the
 * window was attended at that moment. Tell uses those frozen values after Ended and the time so
 * far before it. The notifier and the minimum duration are process-wide and can be replaced.
 */
#include "MvDoneNotice.h"

#include <wx/toplevel.h>

#include "desktop/MvDesktop.h"

namespace {

// User-interface thread only, as every window that reads them.
MvDoneNotice::Notifier g_notifier = &NotifyDesktop;
std::chrono::milliseconds g_minimumDuration(2000);

// The window or one of the dialogs it owns (a progress dialog, say) is the
// one the user is looking at.
bool IsAttended(wxTopLevelWindow& window)
{
    if (window.IsActive()) {
        return true;
    }
    // Dialogs are separate top-level windows, so an active one is looked for among those whose
    // parent is this window; only direct children count.
    for (wxWindow* other : wxTopLevelWindows) {
        auto* topLevel = dynamic_cast<wxTopLevelWindow*>(other);
        if (topLevel != nullptr && topLevel->GetParent() == &window && topLevel->IsActive()) {
            return true;
        }
    }
    return false;
}

}  // namespace

void MvDoneNotice::SetNotifier(Notifier notifier)
{
    g_notifier = notifier;
}

void MvDoneNotice::SetMinimumDuration(std::chrono::milliseconds duration)
{
    g_minimumDuration = duration;
}

MvDoneNotice::MvDoneNotice() : m_start(std::chrono::steady_clock::now()) {}

bool MvDoneNotice::ShouldTell(std::chrono::milliseconds elapsed, bool windowActive)
{
    // With the default 2000 ms, a task of 1999 ms never notifies, and one of 2000 ms notifies only
    // when the window is not attended.
    return elapsed >= g_minimumDuration && !windowActive;
}

void MvDoneNotice::Ended(wxTopLevelWindow& window)
{
    m_ended = true;
    m_elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
    m_attendedAtEnd = IsAttended(window);
}

bool MvDoneNotice::Tell(wxTopLevelWindow& window, const wxString& summary, const wxString& body) const
{
    const auto elapsed = m_ended ? m_elapsed
                                 : std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - m_start);
    // Being attended at the end or being attended now both suppress the notice, so a user who came
    // back after the end is not told.
    if (!ShouldTell(elapsed, m_attendedAtEnd || IsAttended(window))) {
        return false;
    }
    g_notifier(summary, body);
    return true;
}
