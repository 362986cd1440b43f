/*
 * Drives FrameClock from a ManualClockSource whose seconds each test sets by hand, so Delta and
 * Elapsed can be checked exactly. One test uses SteadyClockSource to see that real time moves the
 * clock forward.
 */
#include "ClockSource.h"
#include "FrameClock.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameClock, DeltaIsTheTimeBetweenTicks)
{
    ManualClockSource time;
    time.setSeconds(5);
    FrameClock clock(&time);
    clock.Start();
    // 5.25 minus the start at 5 gives 0.25 for both Delta and Elapsed. The next tick at 5.29 gives
    // a Delta of 0.04 from the previous tick, not from Start.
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
    // Nine days is 777600 seconds, where a 40.001 ms step must still come out to the microsecond.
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

    // A clock made with no source and never started must still answer zero for Delta and Elapsed.
    FrameClock unstarted;
    unstarted.Tick();
    EXPECT_EQ(unstarted.Delta(), 0.0f);
    EXPECT_EQ(unstarted.Elapsed(), 0.0f);
}

TEST(FrameClock, RealTimeMovesForward)
{
    SteadyClockSource time;
    FrameClock clock(&time);
    clock.Start();
    clock.Tick();
    clock.Tick();
    EXPECT_GT(clock.Delta(), 0.0f);
    EXPECT_LT(clock.Delta(), 1.0f);
}

}
