/*
 * Times headless frames at 720x576 and 25 frames a second: an empty stage, one spinning
 * 20-character logo, that logo under a 30-line text block, and 250 empty frames encoded to an MP4
 * file. The scene lives in globals (g_logoList, g_textList), so benches that add to it call
 * stage::ResetScene before and after to start and leave it empty. Each drawn frame is followed by
 * tick so animation advances from frame to frame.
 */
#include "FrameWriter.h"
#include "HeadlessRenderer.h"
#include "Logo.h"
#include "OutputPath.h"
#include "TextBlock.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// One empty-stage frame drawn headless and read back, at 720x576.
void BM_EmptyStageFrame(benchmark::State& state)
{
    std::string error;
    auto renderer = HeadlessRenderer::Create(720, 576, 25, error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        // DoNotOptimize on the read-back pixels keeps the frame's result from being discarded.
        benchmark::DoNotOptimize(renderer->drawFrame(StageCamera(), {}).data());
        renderer->tick();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyStageFrame)->Unit(benchmark::kMillisecond);

// One frame with a 20-character logo spinning at the default size: what
// the window draws every 40 ms.
void BM_LogoFrame(benchmark::State& state)
{
    std::string error;
    auto renderer = HeadlessRenderer::Create(720, 576, 25, error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Reset first, since another bench may have left logos or text behind.
    stage::ResetScene();
    createLogo();
    Logo& logo = *g_logoList.back();
    logo.text = "Velmora Titles 2026!";
    logo.spinSpeedY = 3;
    logo.spinSpeedZ = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderer->drawFrame(StageCamera(), {}).data());
        renderer->tick();
    }
    stage::ResetScene();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogoFrame)->Unit(benchmark::kMillisecond);

// One frame of 30 lines printed at 20 points under the same spinning
// logo: a credits page over a title.
void BM_TextAndLogoFrame(benchmark::State& state)
{
    std::string error;
    auto renderer = HeadlessRenderer::Create(720, 576, 25, error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    stage::ResetScene();
    createLogo();
    Logo& logo = *g_logoList.back();
    logo.text = "Velmora Titles 2026!";
    logo.spinSpeedY = 3;
    logo.spinSpeedZ = 1;
    // One block holds all 30 lines, set active before timing.
    g_textList.push_back(std::make_unique<TextBlock>());
    TextBlock& block = *g_textList.back();
    for (int i = 1; i <= 30; ++i)
        block.lines.push_back("Line " + std::to_string(i) + ": The quick brown fox jumps");
    block.active = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderer->drawFrame(StageCamera(), {}).data());
        renderer->tick();
    }
    stage::ResetScene();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextAndLogoFrame)->Unit(benchmark::kMillisecond);

// The same frames encoded to H.264, as `velmora render -o out.mp4` does.
void BM_EmptyStageToMp4(benchmark::State& state)
{
    std::string error;
    auto renderer = HeadlessRenderer::Create(720, 576, 25, error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string path = "/tmp/velmora-bench.mp4";
    FrameFormat format;
    format.width = 720;
    format.height = 576;
    for (auto _ : state) {
        // A new writer each iteration, so opening, encoding 250 frames and finishing the file are
        // all timed; fixed at 3 iterations.
        auto writer = FrameWriter::Create(OutputPath::Parse(path), format, error);
        for (int k = 0; k < 250; ++k) {
            writer->write(renderer->drawFrame(StageCamera(), {}).data(), k, error);
            renderer->tick();
        }
        writer->finish(error);
    }
    // The file is removed once after all iterations, since each writer writes to the same path.
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * 250);
}
BENCHMARK(BM_EmptyStageToMp4)->Unit(benchmark::kMillisecond)->Iterations(3);

}

BENCHMARK_MAIN();
