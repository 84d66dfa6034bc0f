/*
 * Posting under the mutex makes the window's MarkHandled block until the worker is waiting, and
 * the loop rechecks the flag after each wake.
 */
#include "MvCompressEndHandshake.h"

void MvCompressEndHandshake::PostAndWait(const std::function<void()>& post)
{
    wxMutexLocker lock(m_mutex);
    post();
    while (!m_endHandled) {
        m_condition.Wait();
    }
}

void MvCompressEndHandshake::MarkHandled()
{
    wxMutexLocker lock(m_mutex);
    m_endHandled = true;
    m_condition.Signal();
}
