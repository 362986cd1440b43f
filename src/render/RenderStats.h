#pragma once

#include <array>
#include <chrono>
#include <cstdio>

// Where a render's time goes, stage by stage, for `velmora render
// --stats`. Each thread keeps stats of its own; they are added up once
// the render is over.
class RenderStats {
public:
    enum Stage { Draw, ReadBack, Convert, Encode, Decode, StageCount };
    using Clock = std::chrono::steady_clock;

    void add(Stage stage, Clock::duration time) { m_time[stage] += time; }
    // Takes in the stats another thread kept.
    RenderStats& operator+=(const RenderStats& other)
    {
        for (int stage = 0; stage < StageCount; ++stage)
            m_time[stage] += other.m_time[stage];
        return *this;
    }

    // Frames a second over the frames' wall time, the set-up before the
    // first frame, each stage's total and time a frame, and the process's
    // peak memory.
    void print(std::FILE* stream, int frames, Clock::duration setUp, Clock::duration wall) const;

private:
    std::array<Clock::duration, StageCount> m_time{};
};

// Adds the time from its making to its end to a stage, when there are
// stats to keep.
class StageTime {
public:
    StageTime(RenderStats* stats, RenderStats::Stage stage) : m_stats(stats), m_stage(stage)
    {
        if (m_stats)
            m_start = RenderStats::Clock::now();
    }
    ~StageTime()
    {
        if (m_stats)
            m_stats->add(m_stage, RenderStats::Clock::now() - m_start);
    }
    StageTime(const StageTime&) = delete;
    StageTime& operator=(const StageTime&) = delete;

private:
    RenderStats* m_stats;
    RenderStats::Stage m_stage;
    RenderStats::Clock::time_point m_start;
};
