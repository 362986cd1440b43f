#include "RenderStats.h"

#include <sys/resource.h>

void RenderStats::print(std::FILE* stream, int frames, Clock::duration setUp, Clock::duration wall) const
{
    using Seconds = std::chrono::duration<double>;
    const double seconds = Seconds(wall).count();
    std::fprintf(stream, "velmora render: %d frames in %.2f s, %.1f frames a second\n", frames, seconds,
                 seconds > 0 ? frames / seconds : 0.0);
    // Paid once a render, whatever its length: on a software renderer
    // starting the drawing context is most of it.
    std::fprintf(stream, "  set-up     %8.3f s before the first frame (drawing context, scene, output)\n",
                 Seconds(setUp).count());
    const char* const names[StageCount] = {"draw", "read-back", "convert", "encode", "decode"};
    for (int stage = 0; stage < StageCount; ++stage) {
        const double total = Seconds(m_time[stage]).count();
        std::fprintf(stream, "  %-10s %8.3f s %8.2f ms a frame\n", names[stage], total,
                     frames > 0 ? total * 1000.0 / frames : 0.0);
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux counts the resident set in kilobytes.
    std::fprintf(stream, "  peak memory %.1f MB\n", usage.ru_maxrss / 1024.0);
}
