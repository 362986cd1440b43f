#include "FramePipeline.h"

#include "WorkerThread.h"

#include <algorithm>
#include <new>

FramePipeline::FramePipeline(FrameWriter* writer, int buffers)
    : m_writer(writer)
    , m_buffers(static_cast<std::size_t>(buffers))
{
    for (auto& buffer : m_buffers)
        m_free.push_back(&buffer);
    if (buffers < 2)
        return;
    m_window = static_cast<std::size_t>(std::max(writer->concurrentWrites(), 1));
    for (std::size_t k = 0; k < m_window; ++k)
        m_threads.push_back(StartWorkerThread("velmora-write", &FramePipeline::run, this));
}

FramePipeline::~FramePipeline()
{
    stop();
}

std::vector<std::uint8_t>* FramePipeline::acquire()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_failed || !m_free.empty(); });
    if (m_failed)
        return nullptr;
    std::vector<std::uint8_t>* pixels = m_free.back();
    m_free.pop_back();
    return pixels;
}

void FramePipeline::submit(std::vector<std::uint8_t>* pixels, int index)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::uint64_t order = m_submitted++;
    if (m_threads.empty()) {
        write(pixels, index, lock);
        return;
    }
    m_queue.push_back({pixels, index, order});
    m_changed.notify_all();
}

bool FramePipeline::drain(std::string& error)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_free.size() == m_buffers.size(); });
    if (m_failed)
        error = m_error;
    return !m_failed;
}

void FramePipeline::stop()
{
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_stopping = true;
        for (const Queued& queued : m_queue)
            m_free.push_back(queued.pixels);
        m_queue.clear();
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

void FramePipeline::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || mayStart(); });
        if (m_queue.empty())
            return;
        if (!mayStart())
            continue;
        const Queued queued = m_queue.front();
        m_queue.pop_front();
        m_underWay.push_back(queued.order);
        write(queued.pixels, queued.index, lock);
        m_underWay.erase(std::find(m_underWay.begin(), m_underWay.end(), queued.order));
        m_changed.notify_all();
    }
}

bool FramePipeline::mayStart() const
{
    if (m_queue.empty())
        return false;
    if (m_underWay.empty())
        return true;
    const std::uint64_t oldest = *std::min_element(m_underWay.begin(), m_underWay.end());
    return m_queue.front().order - oldest < m_window;
}

void FramePipeline::write(std::vector<std::uint8_t>* pixels, int index, std::unique_lock<std::mutex>& lock)
{
    // Only this frame's buffer is touched while the lock is open: the
    // drawing thread has handed it over and waits for it in m_free. The
    // failure is recorded in the same hold of the lock that ends the
    // frame, so no frame past the window can start in between.
    if (!m_failed) {
        lock.unlock();
        std::string error;
        bool written = false;
        // Running out of memory is a failed frame like any other, not the
        // end of the program.
        try {
            written = m_writer->write(pixels->data(), index, error);
        } catch (const std::bad_alloc&) {
            error = "out of memory";
        }
        lock.lock();
        if (!written) {
            m_failed = true;
            m_error = error;
        }
    }
    m_free.push_back(pixels);
    m_changed.notify_all();
}
