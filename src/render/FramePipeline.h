#pragma once

#include "FrameWriter.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Hands drawn frames to a writer on a thread of its own, so that drawing
// the next frame overlaps converting and encoding this one; a writer that
// takes frames at once gets a thread for each. The frames share a fixed
// set of buffers: drawing waits for a free one when the writer falls
// behind, so memory does not grow with the frame count.
//
// Frames go to the writer in the order they were submitted, and a frame
// starts only while fewer than concurrentWrites() frames before it are
// unfinished. So when a frame fails, every frame before it was written,
// and the only frames after it the writer may have seen are the
// concurrentWrites() - 1 that follow it, whatever the threads' timing.
class FramePipeline {
public:
    // Borrows writer for its lifetime. With one buffer there is no thread:
    // each frame is written before submit returns. Otherwise there are as
    // many threads as the writer takes frames at once, and buffers should
    // be two more than that: one drawn, one waiting.
    FramePipeline(FrameWriter* writer, int buffers);
    // Drops frames not yet written; the writer keeps what it wrote.
    ~FramePipeline();

    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // A buffer to draw the next frame into, waiting while all are in use;
    // null once the writer has failed.
    std::vector<std::uint8_t>* acquire();
    // Queues a buffer from acquire as frame index.
    void submit(std::vector<std::uint8_t>* pixels, int index);
    // Waits until every submitted frame is written; false with the
    // writer's first error.
    bool drain(std::string& error);
    // Drops frames not yet written and ends the threads.
    void stop();

private:
    void run();
    // Writes one frame, keeping the first failure.
    void write(std::vector<std::uint8_t>* pixels, int index, std::unique_lock<std::mutex>& lock);

    FrameWriter* m_writer;
    std::vector<std::vector<std::uint8_t>> m_buffers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::vector<std::uint8_t>*> m_free;
    struct Queued {
        std::vector<std::uint8_t>* pixels;
        int index;
        std::uint64_t order;
    };
    // The window a frame must be in to start.
    bool mayStart() const;

    std::deque<Queued> m_queue;
    // Submission order of the next frame, and the orders of frames being
    // written; frames finish out of order when several are under way.
    std::uint64_t m_submitted = 0;
    std::vector<std::uint64_t> m_underWay;
    std::size_t m_window = 1;
    bool m_stopping = false;
    bool m_failed = false;
    std::string m_error;
    std::vector<std::thread> m_threads;
};
