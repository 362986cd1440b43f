/*
 * Decodes and converts one frame ahead on a worker thread into its own pixel buffer. start posts
 * the frame to work on, and wait blocks until that frame is done and returns its result. Both
 * threads share the job flags and the result under m_lock and signal through m_changed. The caller
 * must wait before reading a result or starting another job. The destructor lets a running job
 * finish before it stops the thread.
 */
#include "DecodeAhead.h"

#include "FrameDecoder.h"
#include "FrameStretcher.h"
#include "WorkerThread.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <new>

DecodeAhead::DecodeAhead(FrameDecoder& decoder, FrameStretcher& stretcher, int width, int height)
    : m_decoder(decoder)
    , m_stretcher(stretcher)
    , m_width(width)
    , m_height(height)
    , m_pixels(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4])
{
    m_thread = StartWorkerThread("velmora-decode", &DecodeAhead::run, this);
}

DecodeAhead::~DecodeAhead()
{
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Waiting out a running job keeps the thread from using the decoder and stretcher after
        // they have gone.
        m_changed.wait(lock, [this] { return !m_job; });
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void DecodeAhead::start(std::uint32_t n)
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        // Clearing the result keeps the last frame's result from being read; the frame number set
        // here is how run learns which frame to take.
        m_result = Result{};
        m_result.frame = n;
        m_job = true;
        m_done = false;
    }
    // busy stays true until wait collects the result.
    m_busy = true;
    m_changed.notify_all();
}

const DecodeAhead::Result& DecodeAhead::wait()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Also returns at once, with an empty result, when no job was started.
    m_changed.wait(lock, [this] { return m_done || !m_job; });
    m_busy = false;
    return m_result;
}

void DecodeAhead::run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_job; });
        // Woken by stopping with no job pending.
        if (!m_job)
            return;
        const std::uint32_t n = m_result.frame;
        // The frame is decoded outside the lock and built in a local copy. It is then published in
        // one step, so wait never sees a half-filled result.
        lock.unlock();
        // As the player would at the change itself: take the frame and
        // convert it.
        Result result;
        result.frame = n;
        result.decoded = m_decoder.GetFrame(n);
        result.endFound = m_decoder.EndFound();
        result.framesFound = m_decoder.FramesFound();
        result.drawn = result.decoded && m_pixels && m_stretcher.Draw(*result.decoded, m_pixels.get(), m_width, m_height);
        lock.lock();
        m_result = result;
        m_job = false;
        m_done = true;
        m_changed.notify_all();
    }
}
