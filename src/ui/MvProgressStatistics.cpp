#include "MvProgressStatistics.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

long long Microseconds(MvProgressStatistics::Clock::duration duration)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}

}  // namespace

bool MvProgressStatistics::Enabled()
{
    static const bool enabled = std::getenv("MORVEL_PROGRESS_STATS") != nullptr;
    return enabled;
}

long long MvProgressStatistics::Stamp()
{
    return Enabled() ? Microseconds(Clock::now().time_since_epoch()) : 0;
}

void MvProgressStatistics::Record(long long stamp, Clock::duration handling)
{
    ++m_events;
    m_handlingTotal += handling;
    m_handlingMax = std::max(m_handlingMax, handling);
    m_latencyMaxMicroseconds =
        std::max(m_latencyMaxMicroseconds, Microseconds(Clock::now().time_since_epoch()) - stamp);
}

void MvProgressStatistics::Print() const
{
    std::fprintf(stderr,
                 "morvel progress: events %llu, handling total %lld us, max %lld us, "
                 "queue wait max %lld us\n",
                 static_cast<unsigned long long>(m_events), Microseconds(m_handlingTotal),
                 Microseconds(m_handlingMax), m_latencyMaxMicroseconds);
}
