#include "AviPlayer.h"
#include "EglHeadlessSurface.h"
#include "RenderCommand.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

// 1280 by 720 H.264 at 25 frames a second, made at build time.
const std::string kClip = VELMORA_BENCH_CLIP;

// One frame change of a player: decode the next frame, stretch it to
// 512 by 512 and upload it into the texture. The clip has 250 frames, so
// each run loops it a few times. With an argument of 0 the changes follow
// each other at once, the worst case; with 40 they come every 40 ms as on
// the stage, where the decoder's threads work ahead in between.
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
    const auto spacing = std::chrono::milliseconds(state.range(0));
    // The slowest change counts too, and the loop back to frame 0 on its
    // own, as that rewinds the file.
    double slowest = 0;
    double slowestLoop = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool loops = player.frame == 0;
        player.Update(player.framePeriod * 1.5f);
        glFinish();
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        slowest = std::max(slowest, took);
        if (loops)
            slowestLoop = std::max(slowestLoop, took);
        if (spacing.count() > 0) {
            state.PauseTiming();
            std::this_thread::sleep_until(start + spacing);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["slowest_ms"] = slowest;
    state.counters["loop_ms"] = slowestLoop;
    CAvi::DestroyAll();
}
BENCHMARK(BM_FrameChange720pH264)->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(600)->UseRealTime();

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
