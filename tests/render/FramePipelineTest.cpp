#include "FramePipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Records what it is given. Each write waits until as many writes are
// under way as the writer says it takes at once (or no more can come), so
// frames given to it side by side are seen side by side.
class RecordingWriter : public FrameWriter {
public:
    RecordingWriter(int concurrent, int total, int failAt)
        : m_concurrent(concurrent)
        , m_total(total)
        , m_failAt(failAt)
    {
    }

    bool write(const std::uint8_t* rgba, int index, std::string& error) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const int mine = ++m_started;
        ++m_underWay;
        mostUnderWay = std::max(mostUnderWay, m_underWay);
        // Once enough are under way, every write started so far may go on,
        // even if one of them finishes before another wakes.
        if (m_underWay >= m_concurrent)
            m_released = m_started;
        m_changed.notify_all();
        if (index != m_failAt) {
            m_changed.wait_for(lock, std::chrono::seconds(5), [this, mine] {
                return m_released >= mine || m_started == m_total || m_failed;
            });
        }
        written.push_back({index, rgba[0]});
        --m_underWay;
        if (index == m_failAt) {
            m_failed = true;
            m_changed.notify_all();
            error = "frame " + std::to_string(index) + " failed";
            return false;
        }
        return true;
    }
    bool finish(std::string&) override { return true; }
    int concurrentWrites() const override { return m_concurrent; }

    struct Written {
        int index;
        std::uint8_t firstByte;
    };
    std::vector<Written> written;
    int mostUnderWay = 0;

private:
    int m_concurrent;
    int m_total;
    int m_failAt;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_started = 0;
    int m_released = 0;
    int m_underWay = 0;
    bool m_failed = false;
};

// Submits frames 0 to count - 1, each buffer's first byte its index.
bool run(FramePipeline& pipeline, int count, std::string& error)
{
    for (int k = 0; k < count; ++k) {
        std::vector<std::uint8_t>* pixels = pipeline.acquire();
        if (!pixels)
            break;
        pixels->assign(16, static_cast<std::uint8_t>(k));
        pipeline.submit(pixels, k);
    }
    return pipeline.drain(error);
}

}

TEST(FramePipeline, AWriterThatTakesFramesAtOnceGetsThemSideBySideEachOnce)
{
    for (const int concurrent : {1, 2, 3}) {
        SCOPED_TRACE(concurrent);
        RecordingWriter writer(concurrent, 24, -1);
        std::string error;
        {
            FramePipeline pipeline(&writer, 2 + concurrent);
            ASSERT_TRUE(run(pipeline, 24, error)) << error;
        }
        EXPECT_EQ(writer.mostUnderWay, concurrent);
        std::vector<int> times(24, 0);
        for (const RecordingWriter::Written& frame : writer.written) {
            ASSERT_GE(frame.index, 0);
            ASSERT_LT(frame.index, 24);
            ++times[static_cast<std::size_t>(frame.index)];
            // The buffer still held the frame it was submitted with.
            EXPECT_EQ(frame.firstByte, frame.index);
        }
        EXPECT_EQ(times, std::vector<int>(24, 1));
    }
}

TEST(FramePipeline, AFailedFrameStopsTheFramesAfterItAndIsReported)
{
    // Every frame before the failed one is written; after it, only the
    // frames that could be under way beside it, however the threads run.
    for (const int concurrent : {1, 2, 3}) {
        for (int repeat = 0; repeat < 50; ++repeat) {
            SCOPED_TRACE(testing::Message() << concurrent << " at once, run " << repeat);
            RecordingWriter writer(concurrent, 40, 5);
            std::string error;
            FramePipeline pipeline(&writer, 2 + concurrent);
            EXPECT_FALSE(run(pipeline, 40, error));
            EXPECT_EQ(error, "frame 5 failed");
            std::vector<int> indices;
            for (const RecordingWriter::Written& frame : writer.written)
                indices.push_back(frame.index);
            std::sort(indices.begin(), indices.end());
            ASSERT_GE(indices.size(), 6u);
            EXPECT_EQ(std::vector<int>(indices.begin(), indices.begin() + 6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
            EXPECT_LT(indices.back(), 5 + concurrent);
        }
    }
}
