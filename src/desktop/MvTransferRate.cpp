#include "MvTransferRate.h"

void MvTransferRate::Add(double seconds, std::uint64_t done)
{
    if (!m_samples.empty() && (done < m_samples.back().done || seconds < m_samples.back().seconds)) {
        m_samples.clear();
    }
    m_samples.push_back({seconds, done});
    // The oldest sample kept is the last one at least kWindow old, so the
    // span never falls below the window once it has been reached.
    while (m_samples.size() > 2 && seconds - m_samples[1].seconds >= kWindow) {
        m_samples.pop_front();
    }
}

std::optional<double> MvTransferRate::PerSecond() const
{
    if (m_samples.size() < 2) {
        return std::nullopt;
    }
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    const double span = last.seconds - first.seconds;
    if (span < kMinimumSpan) {
        return std::nullopt;
    }
    return static_cast<double>(last.done - first.done) / span;
}

std::optional<double> MvTransferRate::SecondsLeft(std::uint64_t total) const
{
    const std::optional<double> speed = PerSecond();
    if (!speed || *speed <= 0.0 || total == 0 || m_samples.back().done >= total) {
        return std::nullopt;
    }
    return static_cast<double>(total - m_samples.back().done) / *speed;
}
