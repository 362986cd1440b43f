#include "AviPlayer.h"
#include "EglHeadlessSurface.h"
#include "RenderCommand.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// 1280 by 720 H.264 at 25 frames a second, made at build time.
const std::string kClip = VELMORA_BENCH_CLIP;

// One frame change of a player: decode the next frame, stretch it to
// 512 by 512 and upload it into the texture.
void BM_FrameChange720pH264(benchmark::State& state)
{
    std::string error;
    auto surface = EglHeadlessSurface::Create(16, 16, error);
    if (!surface) {
        state.SkipWithError(error.c_str());
        return;
    }
    surface->makeCurrent();
    std::string reason;
    if (CAvi::Load(kClip, 512, &reason) == 0) {
        state.SkipWithError(reason.c_str());
        return;
    }
    CAvi& player = *g_aviPlayers.back();
    for (auto _ : state) {
        player.Update(player.framePeriod * 1.5f);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
    CAvi::DestroyAll();
}
BENCHMARK(BM_FrameChange720pH264)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// `velmora render` of 250 frames at 720x576 with that clip as the
// background, writing only the last frame: the drawing alone.
void BM_RenderWithBackground(benchmark::State& state)
{
    const std::string scene = "/tmp/velmora-bench-scene.json";
    const std::string output = "/tmp/velmora-bench-last.png";
    std::ofstream(scene) << "{\"background\": \"" << kClip << "\"}\n";
    constexpr int kFrames = 250;
    for (auto _ : state) {
        if (RunRenderCommand({scene, "-o", output, "--frames", std::to_string(kFrames), "--quiet"}) != 0) {
            state.SkipWithError("velmora render failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    std::remove(scene.c_str());
    std::remove(output.c_str());
}
BENCHMARK(BM_RenderWithBackground)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}

BENCHMARK_MAIN();
