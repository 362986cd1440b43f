#include "AviPlayer.h"
#include "EglHeadlessSurface.h"
#include "FuzzSupport.h"

#include <cstdlib>

// Clips: opened as "load avi file" opens them, into a small texture, then
// played on for a few frame changes, through the end and round again for
// a short clip.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The players' textures need a current context.
    static const std::unique_ptr<EglHeadlessSurface> surface = [] {
        std::string error;
        auto made = EglHeadlessSurface::Create(16, 16, error);
        if (!made)
            std::abort();
        made->makeCurrent();
        return made;
    }();
    const std::string path = fuzz::WriteScratch("input.clip", data, size);
    if (CAvi::Load(path) != 0) {
        CAvi& player = *g_aviPlayers.back();
        for (int change = 0; change < 8; ++change)
            player.Update(player.framePeriod);
    }
    CAvi::DestroyAll();
    return 0;
}
