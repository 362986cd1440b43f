/*
 * Times the glyph work of a logo step by step, from opening the face file, sizing it at 90 points
 * and 96 dpi and loading its glyph table, to vectorizing and tessellating the 20 characters of
 * kText, then all of it at once each iteration; the same is done for the raster text of 30 lines
 * at 20 points. Sized chains the objects: the sized face keeps a pointer to the face file and the
 * table to the sized face, so each is built only after the one before succeeded. Benches that
 * touch GL first make a headless EGL surface and skip with its error when none can be made.
 */
#include "EglHeadlessSurface.h"
#include "FTFaceFile.h"
#include "FTGlyphTable.h"
#include "FTGlyphVectorizer.h"
#include "FTSizedFace.h"
#include "GlyphTessellator.h"
#include "PixmapFont.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

// The glyph work of one logo frame, step by step, at 90 points and 96 dpi
// in the default face: what a frame pays when nothing is cached.
namespace {

// Sized::make fails, and the benches using it skip, when this file cannot be opened.
const char* const kFace = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
// 20 characters, the item count reported per iteration by the vectorizing and tessellating
// benches.
const std::string kText = "Velmora titles, 2026";

// faceFile is declared first so it is destroyed last, after the table and sized face that point
// into it.
struct Sized {
    FTFaceFile faceFile;
    std::unique_ptr<FTSizedFace> sizedFace;
    std::unique_ptr<FTGlyphTable> table;

    // Returns false at the first failing step, leaving the later members null.
    bool make()
    {
        if (!faceFile.open(kFace))
            return false;
        sizedFace = std::make_unique<FTSizedFace>(&faceFile);
        if (!sizedFace->create() || !sizedFace->setResolutions(96, 96) || !sizedFace->setPointSize(90))
            return false;
        table = std::make_unique<FTGlyphTable>(sizedFace.get());
        return table->create();
    }
};

void vectorizeText(const FTGlyphTable& table, std::vector<std::unique_ptr<FTGlyphVectorizer>>& glyphs)
{
    // Resize keeps vectorizers from an earlier call and creates only missing ones, but each is
    // reset to precision 4.0 and initialised again, and is vectorized only when init succeeds.
    glyphs.resize(kText.size());
    for (std::size_t i = 0; i < kText.size(); ++i) {
        if (!glyphs[i])
            glyphs[i] = std::make_unique<FTGlyphVectorizer>();
        glyphs[i]->setPrecision(4.0);
        // The cast keeps characters above 127 from becoming negative glyph indices.
        if (glyphs[i]->init(table.glyph(static_cast<unsigned char>(kText[i]))))
            glyphs[i]->vectorize();
    }
}

void tessellateText(std::vector<std::unique_ptr<FTGlyphVectorizer>>& glyphs)
{
    for (auto& glyph : glyphs) {
        // A fresh tessellator per glyph on every call, so no result carries over between
        // iterations.
        GlyphTessellator tessellator(glyph.get());
        tessellator.setPrecision(4.0);
        tessellator.tessellate();
    }
}

std::unique_ptr<EglHeadlessSurface> makeSurface(benchmark::State& state)
{
    std::string error;
    auto surface = EglHeadlessSurface::Create(720, 576, error);
    if (!surface) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    glViewport(0, 0, 720, 576);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Y runs from −100 to 476, 576 units like the viewport's height, with x matching its 720
    // pixels.
    glOrtho(0, 720, -100, 476, -1, 1);
    return surface;
}

void BM_OpenFace(benchmark::State& state)
{
    for (auto _ : state) {
        FTFaceFile faceFile;
        benchmark::DoNotOptimize(faceFile.open(kFace));
    }
}
BENCHMARK(BM_OpenFace)->Unit(benchmark::kMicrosecond);

void BM_SizeFaceAt90Points(benchmark::State& state)
{
    // The file is opened once outside the loop, so only sizing is timed.
    FTFaceFile faceFile;
    faceFile.open(kFace);
    for (auto _ : state) {
        FTSizedFace sized(&faceFile);
        benchmark::DoNotOptimize(sized.create() && sized.setResolutions(96, 96) && sized.setPointSize(90));
    }
}
BENCHMARK(BM_SizeFaceAt90Points)->Unit(benchmark::kMicrosecond);

void BM_LoadGlyphTable(benchmark::State& state)
{
    Sized sized;
    if (!sized.make()) {
        state.SkipWithError("cannot load the face");
        return;
    }
    for (auto _ : state) {
        FTGlyphTable table(sized.sizedFace.get());
        benchmark::DoNotOptimize(table.create());
    }
    // Counted as 256 glyphs per table loaded.
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_LoadGlyphTable)->Unit(benchmark::kMillisecond);

void BM_Vectorize20Characters(benchmark::State& state)
{
    Sized sized;
    if (!sized.make()) {
        state.SkipWithError("cannot load the face");
        return;
    }
    std::vector<std::unique_ptr<FTGlyphVectorizer>> glyphs;
    for (auto _ : state)
        vectorizeText(*sized.table, glyphs);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kText.size()));
}
BENCHMARK(BM_Vectorize20Characters)->Unit(benchmark::kMicrosecond);

void BM_Tessellate20Characters(benchmark::State& state)
{
    auto surface = makeSurface(state);
    if (!surface)
        return;
    Sized sized;
    if (!sized.make()) {
        state.SkipWithError("cannot load the face");
        return;
    }
    std::vector<std::unique_ptr<FTGlyphVectorizer>> glyphs;
    // Vectorized once before timing, so the loop measures only tessellation; glFinish makes the GL
    // work finish inside each iteration.
    vectorizeText(*sized.table, glyphs);
    for (auto _ : state) {
        tessellateText(glyphs);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kText.size()));
}
BENCHMARK(BM_Tessellate20Characters)->Unit(benchmark::kMicrosecond);

// Everything a frame does for one logo's glyphs, from opening the file.
void BM_WholeFrameUncached(benchmark::State& state)
{
    auto surface = makeSurface(state);
    if (!surface)
        return;
    std::vector<std::unique_ptr<FTGlyphVectorizer>> glyphs;
    for (auto _ : state) {
        // Sized is built inside the loop, so every iteration opens, sizes and loads the face
        // again.
        Sized sized;
        sized.make();
        vectorizeText(*sized.table, glyphs);
        tessellateText(glyphs);
        glFinish();
    }
}
BENCHMARK(BM_WholeFrameUncached)->Unit(benchmark::kMillisecond);

// The raster text of a credits page: 30 lines at 20 points.
std::vector<std::string> creditLines()
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i)
        lines.push_back("Line " + std::to_string(i) + ": The quick brown fox jumps");
    return lines;
}

void drawLines(PixmapFont& font, const std::vector<std::string>& lines)
{
    glColor4f(1, 1, 1, 1);
    // Lines are 20 units apart, from y = 450 for the first down to y = −130 for the thirtieth.
    for (std::size_t i = 0; i < lines.size(); ++i)
        font.output(50, 450 - static_cast<int>(i) * 20, lines[i]);
    // glFinish keeps the drawing's GL work inside the caller's timing.
    glFinish();
}

// Opening, sizing and loading the 256 glyphs of a text font at 20 points.
void BM_TextFontAt20Points(benchmark::State& state)
{
    for (auto _ : state) {
        FTFaceFile faceFile;
        faceFile.open(kFace);
        PixmapFont font;
        font.setFace(&faceFile);
        benchmark::DoNotOptimize(font.create(20));
    }
}
BENCHMARK(BM_TextFontAt20Points)->Unit(benchmark::kMillisecond);

// Drawing the 30 lines with a font whose pixmaps are already rendered.
void BM_Draw30TextLines(benchmark::State& state)
{
    auto surface = makeSurface(state);
    if (!surface)
        return;
    FTFaceFile faceFile;
    faceFile.open(kFace);
    PixmapFont font;
    font.setFace(&faceFile);
    font.create(20);
    const std::vector<std::string> lines = creditLines();
    // One draw before timing, so work done on a font's first use is not in the loop.
    drawLines(font, lines);
    for (auto _ : state)
        drawLines(font, lines);
}
BENCHMARK(BM_Draw30TextLines)->Unit(benchmark::kMillisecond);

// Everything a frame does for the 30 lines, from opening the file.
void BM_TextLinesUncached(benchmark::State& state)
{
    auto surface = makeSurface(state);
    if (!surface)
        return;
    const std::vector<std::string> lines = creditLines();
    for (auto _ : state) {
        FTFaceFile faceFile;
        faceFile.open(kFace);
        PixmapFont font;
        font.setFace(&faceFile);
        font.create(20);
        drawLines(font, lines);
    }
}
BENCHMARK(BM_TextLinesUncached)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
