/*
 * Implements the opt-in progress measurement. Stamp writes the current steady-clock time, in
 * microseconds, into a thread event's extra long. Measure times the handler and records the gap
 * between that stamp and the moment handling began. The counters live on the single Instance under
 * m_lock, and Print writes them out.
 */
#include "MvProgressStatistics.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <wx/event.h>

namespace {

long long Microseconds(MvProgressStatistics::Clock::duration duration)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}

long long NowMicroseconds()
{
    return Microseconds(MvProgressStatistics::Clock::now().time_since_epoch());
}

}  // namespace

bool MvProgressStatistics::Enabled()
{
    // Read once per process, so setting or clearing the variable after the first call has no
    // effect.
    static const bool enabled = std::getenv("MORVEL_PROGRESS_STATS") != nullptr;
    return enabled;
}

MvProgressStatistics& MvProgressStatistics::Instance()
{
    static MvProgressStatistics statistics;
    return statistics;
}

void MvProgressStatistics::Stamp(wxThreadEvent& event)
{
    if (Enabled()) {
        event.SetExtraLong(static_cast<long>(NowMicroseconds()));
    }
}

void MvProgressStatistics::Measure(const wxEvent& event, const std::function<void()>& handle)
{
    const auto* thread = dynamic_cast<const wxThreadEvent*>(&event);
    // A stamp of 0 counts as unstamped. Unstamped or non-thread events still run their handler;
    // they are just not counted.
    if (!Enabled() || thread == nullptr || thread->GetExtraLong() == 0) {
        handle();
        return;
    }
    const long long stamp = thread->GetExtraLong();
    const Clock::time_point started = Clock::now();
    handle();
    const Clock::duration handling = Clock::now() - started;
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_events;
    m_handlingTotal += handling;
    m_handlingMax = std::max(m_handlingMax, handling);
    // The queue wait is the start of handling minus the stamp, both in microseconds since the
    // steady clock's epoch.
    m_latencyMaxMicroseconds = std::max(m_latencyMaxMicroseconds, Microseconds(started.time_since_epoch()) - stamp);
}

void MvProgressStatistics::Print() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!Enabled() || m_events == 0) {
        return;
    }
    std::fprintf(stderr,
                 "morvel progress: events %llu, handling total %lld us, max %lld us, "
                 "queue wait max %lld us\n",
                 static_cast<unsigned long long>(m_events), Microseconds(m_handlingTotal),
                 Microseconds(m_handlingMax), m_latencyMaxMicroseconds);
}
