#include "FrameClock.h"

#include "ClockSource.h"

namespace {
// Enough reads for any working counter to move; a stopped one is given up on.
constexpr int kMaxTickReads = 1 << 20;
}

// Converts a borrowed counter to seconds. Start fixes the origin, Elapsed measures from that
// origin, and Tick spins until the counter moves.
void FrameClock::Start()
{
    // With no source or a zero frequency, each count is taken as 1 ms.
    m_secondsPerCount = 0.001;
    m_startCount = 0;
    std::int64_t frequency = 0;
    if (m_source && m_source->frequency(frequency) && frequency != 0) {
        // A frequency of 10,000,000 gives 1e-7 seconds per count.
        m_secondsPerCount = 1.0 / static_cast<double>(frequency);
        m_startCount = m_source->counter();
    }
    m_lastCount = m_startCount;
    m_deltaSeconds = 0;
}

std::int64_t FrameClock::reading() const
{
    return m_source ? m_source->counter() : m_startCount;
}

float FrameClock::Elapsed() const
{
    return static_cast<float>(static_cast<double>(reading() - m_startCount) * m_secondsPerCount);
}

void FrameClock::Tick()
{
    std::int64_t now = reading();
    // The spin ends after 1 << 20 reads, so a stopped counter gives a delta of 0.
    for (int reads = 1; now == m_lastCount && reads < kMaxTickReads; ++reads)
        now = reading();
    m_deltaSeconds = static_cast<double>(now - m_lastCount) * m_secondsPerCount;
    m_lastCount = now;
}
