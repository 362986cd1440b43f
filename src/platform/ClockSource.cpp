/*
 * Both clocks count nanoseconds, so frequency always reports a billion counts per second and
 * returns true. The steady clock reads std::chrono, and the manual one returns whatever time was
 * last set.
 */
#include "ClockSource.h"

#include <chrono>
#include <cmath>

namespace {
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
}

bool SteadyClockSource::frequency(std::int64_t& countsPerSecond) const
{
    countsPerSecond = kNanosecondsPerSecond;
    return true;
}

std::int64_t SteadyClockSource::counter() const
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

bool ManualClockSource::frequency(std::int64_t& countsPerSecond) const
{
    countsPerSecond = kNanosecondsPerSecond;
    return true;
}

void ManualClockSource::setSeconds(double seconds)
{
    // Rounded to the nearest count, so 1.5 seconds gives 1500000000.
    m_now = std::llround(seconds * static_cast<double>(kNanosecondsPerSecond));
}
