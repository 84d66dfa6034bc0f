// The end of one compression between its worker and the window: the worker
// posts its end event and waits until the window has read its result; the
// window then lets it go. Both hold it, and whichever finishes last frees it:
// the worker still returns from its wait, under the mutex, after the window
// has signalled, and the window may be destroyed by then.
#pragma once

#include <functional>

#include <wx/thread.h>

class MvCompressEndHandshake {
public:
    MvCompressEndHandshake() = default;
    MvCompressEndHandshake(const MvCompressEndHandshake&) = delete;
    MvCompressEndHandshake& operator=(const MvCompressEndHandshake&) = delete;

    // Worker: runs post (which queues the end event) under the mutex, then
    // waits until MarkHandled. A MarkHandled that comes first is not lost.
    void PostAndWait(const std::function<void()>& post);
    // Window: the result has been read; the worker may end.
    void MarkHandled();

private:
    // Guards m_endHandled.
    wxMutex m_mutex;
    // On m_mutex: signalled when m_endHandled is set.
    wxCondition m_condition{m_mutex};
    bool m_endHandled = false;
};
