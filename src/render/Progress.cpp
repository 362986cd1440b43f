/*
 * Draws the progress line on the given stream only when it is enabled and the stream is a
 * terminal. update redraws the line at most ten times a second, though the first draw and the last
 * frame are always shown, and end closes the line.
 */
#include "Progress.h"

#include <unistd.h>

Progress::Progress(std::FILE* stream, int total, bool enabled)
    : m_stream(stream)
    , m_total(total)
    , m_enabled(enabled && isatty(fileno(stream)))
    , m_start(std::chrono::steady_clock::now())
    , m_lastDraw(m_start)
{
}

void Progress::update(int done)
{
    if (!m_enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Redrawing a terminal line costs more than a frame; ten times a second is plenty.
    if (done < m_total && m_drawn && now - m_lastDraw < std::chrono::milliseconds(100))
        return;
    m_lastDraw = now;
    m_drawn = true;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    const double fps = seconds > 0 ? done / seconds : 0;
    // Seconds left, rounded: 50 of 125 frames done in 2 s gives 25 fps and (75 / 25 + 0.5) = 3.5,
    // so 3 s.
    const int left = fps > 0 ? static_cast<int>((m_total - done) / fps + 0.5) : 0;
    constexpr int kBarWidth = 30;
    char bar[kBarWidth + 1];
    // With a total of zero the bar is shown full rather than dividing by zero.
    const int filled = m_total > 0 ? done * kBarWidth / m_total : kBarWidth;
    for (int i = 0; i < kBarWidth; ++i)
        bar[i] = i < filled ? '#' : '-';
    bar[kBarWidth] = '\0';
    std::fprintf(m_stream, "\r[%s] %d/%d frames  %.1f fps  %d:%02d left ", bar, done, m_total, fps, left / 60,
                 left % 60);
    std::fflush(m_stream);
}

void Progress::end()
{
    if (m_enabled && m_drawn)
        std::fputc('\n', m_stream);
    m_drawn = false;
}
