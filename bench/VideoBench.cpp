#include "AviPlayer.h"
#include "EglHeadlessSurface.h"
#include "HeadlessRenderer.h"
#include "Logo.h"
#include "LogoLayer.h"
#include "RenderCommand.h"
#include "SceneRegistry.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

// 1280 by 720 H.264 at 25 frames a second, made at build time.
const std::string kClip = VELMORA_BENCH_CLIP;

// One frame change of a player: decode the next frame, convert it at
// its own size and upload it into the texture. The clip has 250 frames, so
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
    if (CAvi::Load(kClip, &reason) == 0) {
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
        player.Update(player.framePeriod);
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

// A titled frame, a spinning logo over that clip, drawn and read back
// into memory. With an argument of 0 the read-back waits for the frame,
// as velmora render does; with 1 it goes into one of two pixel buffer
// objects, and the frame before it is copied out of the other, so that
// the renderer's threads finish one frame while the next is drawn: what
// asynchronous read-back could gain on this machine's renderer.
void BM_TitledFrameReadBack(benchmark::State& state)
{
    std::string error;
    auto renderer = HeadlessRenderer::Create(720, 576, 25, error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::string reason;
    stage::ResetScene();
    g_backgroundVideo = CAvi::Load(kClip, &reason);
    if (g_backgroundVideo == 0) {
        state.SkipWithError(reason.c_str());
        return;
    }
    createLogo();
    g_logoList.back()->text = "Velmora";
    g_logoList.back()->spinSpeedY = 3;
    const bool buffered = state.range(0) != 0;
    constexpr std::size_t kBytes = 720 * 576 * 4;
    std::vector<std::uint8_t> pixels(kBytes);
    std::array<GLuint, 2> buffers{};
    glGenBuffers(2, buffers.data());
    for (GLuint buffer : buffers) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, kBytes, nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The logo smoothed in its layer, as in velmora render.
    LogoLayer layer;
    stage::FrameOptions options;
    options.logoLayer = &layer;
    long long frame = 0;
    for (auto _ : state) {
        stage::Draw(StageCamera(), options);
        if (!buffered) {
            glReadPixels(0, 0, 720, 576, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        } else {
            glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[frame % 2]);
            glReadPixels(0, 0, 720, 576, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            if (frame > 0) {
                glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[(frame + 1) % 2]);
                if (const void* mapped = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)) {
                    std::memcpy(pixels.data(), mapped, kBytes);
                    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
                }
            }
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        }
        benchmark::DoNotOptimize(pixels.data());
        renderer->tick();
        ++frame;
    }
    glDeleteBuffers(2, buffers.data());
    stage::ResetScene();
    CAvi::DestroyAll();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TitledFrameReadBack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(500)->UseRealTime();

}

BENCHMARK_MAIN();
