// Measures how the extraction window copes with its progress events, for the
// benchmark: how many arrive, how long handling them takes and how long they
// wait in the queue. Off unless MORVEL_PROGRESS_STATS is set, and then printed
// to stderr when the window goes away.
#pragma once

#include <chrono>
#include <cstdint>

class MvProgressStatistics {
public:
    using Clock = std::chrono::steady_clock;

    static bool Enabled();
    // A stamp the worker puts on the event; 0 when measuring is off.
    static long long Stamp();

    void Record(long long stamp, Clock::duration handling);
    void Print() const;

private:
    std::uint64_t m_events = 0;
    Clock::duration m_handlingTotal{};
    Clock::duration m_handlingMax{};
    long long m_latencyMaxMicroseconds = 0;
};
