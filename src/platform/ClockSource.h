#pragma once

#include <cstdint>

// A monotonic counter for the frame clock: the window reads real time,
// the headless renderer an exact clock that it steps itself.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    // Counter steps per second; false when there is no usable counter.
    virtual bool frequency(std::int64_t& countsPerSecond) const = 0;
    virtual std::int64_t counter() const = 0;
};

// std::chrono::steady_clock in nanoseconds.
class SteadyClockSource : public ClockSource {
public:
    bool frequency(std::int64_t& countsPerSecond) const override;
    std::int64_t counter() const override;
};

// A counter that moves only when told to, in nanoseconds.
class ManualClockSource : public ClockSource {
public:
    bool frequency(std::int64_t& countsPerSecond) const override;
    std::int64_t counter() const override { return m_now; }
    void setSeconds(double seconds);

private:
    std::int64_t m_now = 0;
};
