// Measures how the windows cope with their workers' progress events, for the
// benchmark: how many arrive, how long handling them takes and how long they
// wait in the queue. Off unless MORVEL_PROGRESS_STATS is set; then a worker
// stamps each progress event it queues (Stamp), the application runs every
// handler of a stamped event through Measure, and the figures go to stderr
// when the application ends. The windows themselves hold nothing of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

class wxEvent;
class wxThreadEvent;

class MvProgressStatistics {
public:
    using Clock = std::chrono::steady_clock;

    static bool Enabled();
    // The process's figures.
    static MvProgressStatistics& Instance();
    // Worker: marks event as a progress event to measure (nothing while off).
    static void Stamp(wxThreadEvent& event);

    // Runs handle, the handler of event, and counts it when event is stamped.
    void Measure(const wxEvent& event, const std::function<void()>& handle);
    // The figures so far on stderr, when measuring is on and any event came.
    void Print() const;

private:
    // Guards the figures below; handlers run on the user-interface thread,
    // but Print may come from whichever thread ends the application.
    mutable std::mutex m_lock;
    std::uint64_t m_events = 0;
    Clock::duration m_handlingTotal{};
    Clock::duration m_handlingMax{};
    long long m_latencyMaxMicroseconds = 0;
};
