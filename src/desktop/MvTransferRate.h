// The speed of a run and the time it still needs, from the amounts done at
// the moments the window looked. The speed is that of the last few seconds,
// so a slow start or a pause does not weigh on it for the rest of the run;
// nothing is estimated before the run has gone on long enough to tell.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

class MvTransferRate {
public:
    // seconds: any clock that only grows; done: the amount done by then. An
    // amount smaller than the last (a new attempt) starts the count afresh.
    void Add(double seconds, std::uint64_t done);
    // Amount per second, once samples span kMinimumSpan.
    std::optional<double> PerSecond() const;
    // Seconds until total is done at the current speed; none while the speed
    // is unknown or zero, or when total is unknown (0) or already reached.
    std::optional<double> SecondsLeft(std::uint64_t total) const;

    // The speed is measured over about this many seconds.
    static constexpr double kWindow = 5.0;
    // Nothing is said before samples span this many seconds.
    static constexpr double kMinimumSpan = 1.5;

private:
    struct Sample {
        double seconds;
        std::uint64_t done;
    };
    std::deque<Sample> m_samples;
};
