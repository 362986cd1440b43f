#include "ClockSource.h"
#include "FrameClock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(FrameClock, DeltaIsTheTimeBetweenTicks)
{
    ManualClockSource time;
    time.setSeconds(5);
    FrameClock clock(&time);
    clock.Start();
    time.setSeconds(5.25);
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.Delta(), 0.25f);
    EXPECT_FLOAT_EQ(clock.Elapsed(), 0.25f);
    time.setSeconds(5.29);
    clock.Tick();
    EXPECT_NEAR(clock.Delta(), 0.04f, 1e-7f);
}

TEST(FrameClock, KeepsMicrosecondsAfterDaysOfRunning)
{
    ManualClockSource time;
    FrameClock clock(&time);
    clock.Start();
    const double days = 9 * 24 * 3600.0;
    time.setSeconds(days);
    clock.Tick();
    time.setSeconds(days + 0.040001);
    clock.Tick();
    // A single-precision elapsed time would step by about 60 ms here.
    EXPECT_NEAR(clock.Delta(), 0.040001f, 1e-7f);
}

TEST(FrameClock, StoppedCounterDoesNotHang)
{
    ManualClockSource time;
    FrameClock clock(&time);
    clock.Start();
    clock.Tick();
    EXPECT_EQ(clock.Delta(), 0.0f);

    FrameClock unstarted;
    unstarted.Tick();
    EXPECT_EQ(unstarted.Delta(), 0.0f);
    EXPECT_EQ(unstarted.Elapsed(), 0.0f);
}

// On the real clock each tick waits until time has moved, and a delta is
// never more than the time that passed around it, however busy the machine.
TEST(FrameClock, RealTimeMovesForwardByWhatPassed)
{
    SteadyClockSource time;
    FrameClock clock(&time);
    const auto before = std::chrono::steady_clock::now();
    clock.Start();
    clock.Tick();
    const float first = clock.Delta();
    clock.Tick();
    const float second = clock.Delta();
    const double passed = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_GT(first, 0.0f);
    EXPECT_GT(second, 0.0f);
    EXPECT_LE(first + second, passed * (1 + 1e-6) + 1e-7);
    // Elapsed, read after both ticks, covers them.
    EXPECT_GE(clock.Elapsed(), (first + second) * (1 - 1e-6f));
}

}
