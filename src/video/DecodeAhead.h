#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class FrameDecoder;
class FrameStretcher;
struct AVFrame;

// Decodes and stretches the frame a player shows at its next frame change
// on a thread of its own, while the stage draws, one frame ahead at most.
// Between start and wait the decoder and the stretcher belong to the
// thread; the player touches neither.
class DecodeAhead {
public:
    // What the thread made of the frame it was given.
    struct Result {
        std::uint32_t frame = 0;
        // GetFrame's answer, held by the decoder until its next call.
        const AVFrame* decoded = nullptr;
        // The stretched picture is in pixels().
        bool drawn = false;
        // The decoder's count of frames right after this one.
        bool endFound = false;
        std::uint32_t framesFound = 0;
    };

    // Borrows decoder and stretcher, which must outlive this object;
    // pictures are width by height pixels of 4 bytes.
    DecodeAhead(FrameDecoder& decoder, FrameStretcher& stretcher, int width, int height);
    // Waits for the frame in hand.
    ~DecodeAhead();

    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // Starts on frame n; the previous one must have been waited for.
    void start(std::uint32_t n);
    // Whether a frame was started and not yet waited for.
    bool busy() const { return m_busy; }
    // Waits until the started frame is done.
    const Result& wait();
    // The picture of the last frame drawn; the caller may swap it out for
    // another buffer of the same size.
    std::unique_ptr<std::uint8_t[]>& pixels() { return m_pixels; }

private:
    void run();

    FrameDecoder& m_decoder;
    FrameStretcher& m_stretcher;
    int m_width;
    int m_height;
    std::unique_ptr<std::uint8_t[]> m_pixels;
    Result m_result;
    // Guarded by m_lock: a frame to do, a frame done, the end.
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_job = false;
    bool m_done = false;
    bool m_stopping = false;
    // Only the player's thread reads this.
    bool m_busy = false;
    std::thread m_thread;
};
