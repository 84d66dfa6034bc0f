// The desktop notification at the end of a long task: a compression or an
// extraction that took long enough for the user to turn to something else
// says what it made, on the desktop, when its window is not the one in front
// at the end. A window starts one when its task starts and tells it the end.
// User-interface thread only.
#pragma once

#include <chrono>

#include <wx/string.h>

class wxTopLevelWindow;

class MvDoneNotice {
public:
    // How the notification reaches the desktop; NotifyDesktop unless a test
    // watches the calls.
    using Notifier = void (*)(const wxString& summary, const wxString& body);
    static void SetNotifier(Notifier notifier);
    // Tasks that end sooner are not notified (about two seconds; tests
    // shorten it).
    static void SetMinimumDuration(std::chrono::milliseconds duration);

    // The task starts now.
    MvDoneNotice();

    // The task that window shows has just ended, while its progress is still
    // up: whether the user was looking at it is taken now, as closing a
    // progress dialog hands the focus back to its window only later.
    void Ended(wxTopLevelWindow& window);

    // Notifies when the task ran long enough and neither window nor a dialog
    // of its own was active, at its end nor now; true when it did.
    bool Tell(wxTopLevelWindow& window, const wxString& summary, const wxString& body) const;

    // The rule itself.
    static bool ShouldTell(std::chrono::milliseconds elapsed, bool windowActive);

private:
    std::chrono::steady_clock::time_point m_start;
    // Set by Ended; a task told without it ends at Tell.
    bool m_ended = false;
    std::chrono::milliseconds m_elapsed{0};
    bool m_attendedAtEnd = false;
};
