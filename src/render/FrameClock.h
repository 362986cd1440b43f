#pragma once

#include <cstdint>

class ClockSource;

// Measures the time between frames. The interface is single precision,
// but readings are kept as whole counter steps and differences taken in
// double precision, so Delta keeps microsecond resolution after the
// program has run for days.
class FrameClock {
public:
    // Borrows the counter; with none, the clock never advances.
    explicit FrameClock(ClockSource* source = nullptr) : m_source(source) {}

    void Start();
    // Waits until the counter has visibly advanced, then takes the time
    // since the previous tick as Delta. The wait is bounded: a counter
    // that does not move gives a delta of 0 instead of a hang.
    void Tick();
    float Elapsed() const;
    float Delta() const { return static_cast<float>(m_deltaSeconds); }
    // Delta in double precision: what the clip's time is added up from,
    // so that an exact clock keeps it exact over a long run.
    double DeltaSeconds() const { return m_deltaSeconds; }

private:
    std::int64_t reading() const;

    ClockSource* m_source;
    std::int64_t m_startCount = 0;
    double m_secondsPerCount = 0;
    std::int64_t m_lastCount = 0;
    double m_deltaSeconds = 0;
};
