#include "AviPlayer.h"
#include "HeadlessRenderer.h"
#include "Logo.h"
#include "Pixels.h"
#include "SceneFile.h"
#include "SceneRegistry.h"
#include "YuvConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

// A smoothed one-pixel line of grey 0.2 may split over two pixels.
constexpr int kOutline = 15;

Image draw(HeadlessRenderer& renderer, const StageCamera& camera, stage::FrameOptions options = {})
{
    Image image;
    image.width = renderer.width();
    image.height = renderer.height();
    image.rgba = renderer.drawFrame(camera, options);
    return image;
}

std::unique_ptr<HeadlessRenderer> makeRenderer(int width = 720, int height = 576)
{
    std::string error;
    auto renderer = HeadlessRenderer::Create(width, height, 25, error);
    EXPECT_TRUE(renderer) << error;
    return renderer;
}

// The four edges and two diagonals of the stage, in stage units.
const double kGuides[][4] = {
    {0, 0, 720, 0}, {720, 0, 720, 576}, {720, 576, 0, 576}, {0, 576, 0, 0}, {0, 0, 720, 576}, {0, 576, 720, 0},
};

// The wide framing's guides, which the stage framing leaves round the
// frame's edges.
void expectWideGuidesAt(const Image& image, const StageCamera& camera)
{
    for (const auto& g : kGuides) {
        int inside = 0;
        for (int i = 1; i < 40; ++i) {
            const double t = i / 40.0;
            const PixelPoint p = ProjectWideStagePoint(g[0] + (g[2] - g[0]) * t, g[1] + (g[3] - g[1]) * t, 0, camera,
                                                       image.width, image.height);
            if (p.x < 2 || p.y < 2 || p.x > image.width - 3 || p.y > image.height - 3)
                continue;
            ++inside;
            EXPECT_GT(image.brightestNear(p.x, p.y, 1), kOutline)
                << "guide (" << g[0] << "," << g[1] << ")-(" << g[2] << "," << g[3] << ") at " << t;
        }
        EXPECT_GE(inside, 10);
    }
}

// At rest the stage is the frame: its diagonals run corner to corner, a
// stage point (x, y) lands on pixel (x, 576 - y), and the outline lies on
// the frame's edges.
TEST(HeadlessFrame, DefaultCameraFramesTheStageOnTheWholeFrame)
{
    auto renderer = makeRenderer();
    ASSERT_TRUE(renderer);
    const StageCamera camera;
    const Image image = draw(*renderer, camera);
    EXPECT_TRUE(SegmentIsDrawn(image, camera, 0, 0, 720, 576, kOutline));
    EXPECT_TRUE(SegmentIsDrawn(image, camera, 0, 576, 720, 0, kOutline));
    for (const auto& corner : std::vector<std::pair<int, int>>{{1, 1}, {718, 1}, {1, 574}, {718, 574}})
        EXPECT_GT(image.brightestNear(corner.first, corner.second, 1), kOutline) << corner.first << "," << corner.second;
    // The diagonal from (0, 0) to (720, 576) crosses stage x 360 at y 288,
    // pixel row 288; the stage point (180, 144) is on pixel (180, 432).
    const PixelPoint centre = ProjectStagePoint(360, 288, 0, camera, 720, 576);
    EXPECT_NEAR(centre.x, 360, 0.01);
    EXPECT_NEAR(centre.y, 288, 0.01);
    EXPECT_GT(image.brightestNear(180, 432, 1), kOutline);
    // The outline lies on the frame's edges, not inside it.
    EXPECT_EQ(image.brightestNear(360, 100, 4), 0);
    EXPECT_EQ(image.brightestNear(20, 288, 4), 0);
    EXPECT_GT(image.brightestNear(0, 288, 0) + image.brightestNear(360, 575, 0), 0);
}

// The wider view from 700 units leaves a black margin all round.
TEST(HeadlessFrame, WideFramingShowsTheStageFromFurtherOff)
{
    auto renderer = makeRenderer();
    ASSERT_TRUE(renderer);
    renderer->setView(stage::Framing::Wide, 1);
    const StageCamera camera;
    const Image image = draw(*renderer, camera);
    expectWideGuidesAt(image, camera);

    // The outline is darker grey than the diagonals, and the rest is black.
    const PixelPoint bottom = ProjectWideStagePoint(200, 0, 0, camera, 720, 576);
    const int edge = image.brightestNear(bottom.x, bottom.y);
    const PixelPoint diagonal = ProjectWideStagePoint(180, 144, 0, camera, 720, 576);
    const int cross = image.brightestNear(diagonal.x, diagonal.y);
    EXPECT_GT(cross, edge);
    EXPECT_LE(edge, 52);
    EXPECT_LE(cross, 77);
    const PixelPoint empty = ProjectWideStagePoint(360, 100, 0, camera, 720, 576);
    EXPECT_EQ(image.brightestNear(empty.x, empty.y, 4), 0);
    EXPECT_EQ(image.brightestNear(5, 5, 4), 0);
    EXPECT_EQ(image.brightestNear(714, 570, 4), 0);
}

TEST(HeadlessFrame, CameraMovesTheStage)
{
    auto renderer = makeRenderer();
    ASSERT_TRUE(renderer);
    renderer->setView(stage::Framing::Wide, 1);
    struct Case {
        const char* name;
        StageCamera camera;
    };
    StageCamera pan;
    pan.m_panX = 60;
    pan.m_panY = -40;
    StageCamera rotate;
    rotate.m_rotX = 8;
    rotate.m_rotY = -10;
    StageCamera zoom;
    zoom.m_zoom = 60;
    for (const Case& c : {Case{"pan", pan}, Case{"rotate", rotate}, Case{"zoom", zoom}}) {
        SCOPED_TRACE(c.name);
        const Image image = draw(*renderer, c.camera);
        expectWideGuidesAt(image, c.camera);
        // Where the default camera shows the left edge is now empty.
        const PixelPoint before = ProjectWideStagePoint(0, 288, 0, StageCamera(), 720, 576);
        const PixelPoint after = ProjectWideStagePoint(0, 288, 0, c.camera, 720, 576);
        ASSERT_GT(std::abs(before.x - after.x), 6);
        EXPECT_EQ(image.brightestNear(before.x, before.y, 1), 0);
    }

    // In the stage framing a pan moves the stage by as many pixels: its
    // left edge and its bottom-left to top-right diagonal come in.
    renderer->setView(stage::Framing::Stage, 1);
    const Image image = draw(*renderer, pan);
    EXPECT_GT(image.brightestNear(60, 300, 1), 0);
    EXPECT_EQ(image.brightestNear(56, 300, 1), 0);
    EXPECT_TRUE(SegmentIsDrawn(image, pan, 0, 0, 720, 576, kOutline));
    EXPECT_NEAR(ProjectStagePoint(0, 0, 0, pan, 720, 576).x, 60, 0.01);
}

// Rows where a column of the image crosses a drawn line: the middle of
// each run of pixels brighter than threshold, top first.
std::vector<double> linesCrossing(const Image& image, int column, int threshold)
{
    std::vector<double> rows;
    int start = -1;
    for (int y = 0; y <= image.height; ++y) {
        const bool lit = y < image.height && std::max({image.at(column, y)[0], image.at(column, y)[1],
                                                       image.at(column, y)[2]}) > threshold;
        if (lit && start < 0)
            start = y;
        if (!lit && start >= 0) {
            rows.push_back((start + y - 1) / 2.0);
            start = -1;
        }
    }
    return rows;
}

// At 300 by 600 pixels (aspect 0.5) the stage's top and bottom edges cross
// the whole picture and its side edges fall outside it. The diagonals
// slope by 576 / 720 stage units each way; undistorted, the vertical gap
// between them grows by 2 x 0.8 pixels per pixel across, whatever the
// scale. A projection that ignored the aspect would double or halve it.
TEST(HeadlessFrame, TallClientAreaKeepsTheStageUndistorted)
{
    auto renderer = makeRenderer(300, 600);
    ASSERT_TRUE(renderer);
    renderer->setView(stage::Framing::Wide, 1);
    const Image image = draw(*renderer, StageCamera());
    std::map<int, double> gaps;
    for (const int column : {0, 30, 90, 299}) {
        const std::vector<double> rows = linesCrossing(image, column, kOutline);
        // Top edge, the two diagonals, bottom edge: no side edge runs down
        // a border column.
        ASSERT_EQ(rows.size(), 4u) << "column " << column;
        gaps[column] = rows[2] - rows[1];
    }
    EXPECT_NEAR(gaps[30] - gaps[90], 1.6 * 60, 3);
}

TEST(HeadlessFrame, NoGuidesLeavesTheFrameEmpty)
{
    auto renderer = makeRenderer();
    ASSERT_TRUE(renderer);
    stage::FrameOptions options;
    options.guides = false;
    const Image image = draw(*renderer, StageCamera(), options);
    EXPECT_EQ(image.countBrighterThan(0), 0);
}

TEST(HeadlessFrame, AlphaKeepsCoverageAndLeavesTheRestTransparent)
{
    auto renderer = makeRenderer();
    ASSERT_TRUE(renderer);
    stage::FrameOptions options;
    options.alpha = true;
    const StageCamera camera;
    const Image image = draw(*renderer, camera, options);
    EXPECT_EQ(image.at(360, 100)[3], 0);
    // On the line the alpha is its coverage and the colour is the line's
    // own grey, not darkened by the coverage.
    const PixelPoint p = ProjectStagePoint(180, 144, 0, camera, 720, 576);
    int alpha = 0;
    int grey = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const std::uint8_t* px = image.at(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy);
            if (px[3] > alpha) {
                alpha = px[3];
                grey = px[0];
            }
        }
    EXPECT_GT(alpha, 100);
    EXPECT_NEAR(grey, 77, 4);

    const Image opaque = draw(*renderer, camera);
    EXPECT_EQ(opaque.at(360, 100)[3], 255);
}

TEST(HeadlessFrame, TickCountsOnePerFrame)
{
    ResetSceneRegistry();
    auto renderer = makeRenderer(64, 64);
    ASSERT_TRUE(renderer);
    for (int k = 0; k < 3; ++k) {
        renderer->drawFrame(StageCamera(), {});
        renderer->tick();
    }
    EXPECT_EQ(g_sentenceTicks, 3);
    ResetSceneRegistry();
}

TEST(HeadlessFrame, SameSceneGivesSamePixels)
{
    auto first = makeRenderer();
    ASSERT_TRUE(first);
    StageCamera camera;
    camera.m_rotY = 33;
    const auto a = first->drawFrame(camera, {});
    first.reset();
    auto second = makeRenderer();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->drawFrame(camera, {}), a);
}

// The clip covers exactly the stage's box: the whole frame when the
// frame has the stage's shape, whatever its size, and the middle of a
// frame of another shape, with black bars beside or above and below it.
// three.avi starts with a solid red frame.
TEST(HeadlessFrame, ClipFillsTheFrameOrTheStagesBoxInIt)
{
    struct Case {
        int width;
        int height;
        // The clip's columns and rows, from the top-left, end exclusive.
        int left, top, right, bottom;
    };
    const Case cases[] = {
        {720, 576, 0, 0, 720, 576},   {360, 288, 0, 0, 360, 288},  {1440, 1152, 0, 0, 1440, 1152},
        {1920, 1080, 285, 0, 1635, 1080}, {720, 720, 0, 72, 720, 648},
    };
    const std::vector<int> red{255, 0, 0};
    const std::vector<int> black{0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ResetSceneRegistry();
        auto renderer = makeRenderer(c.width, c.height);
        ASSERT_TRUE(renderer);
        g_backgroundVideo = CAvi::Load(std::string(VELMORA_VIDEO_FIXTURES) + "/three.avi");
        ASSERT_EQ(g_backgroundVideo, 1u);
        const Image image = draw(*renderer, StageCamera());
        const auto pixel = [&](int x, int y) {
            const std::uint8_t* rgba = image.at(x, y);
            return std::vector<int>{rgba[0], rgba[1], rgba[2]};
        };
        // The clip's corner pixels and its middle, drawn over the guides.
        for (const auto& at : std::vector<std::pair<int, int>>{{c.left, c.top}, {c.right - 1, c.top},
                                                               {c.left, c.bottom - 1}, {c.right - 1, c.bottom - 1},
                                                               {(c.left + c.right) / 2, (c.top + c.bottom) / 2}})
            EXPECT_EQ(pixel(at.first, at.second), red) << at.first << "," << at.second;
        // Just outside it, the bars.
        if (c.left > 0) {
            EXPECT_EQ(pixel(c.left - 1, c.height / 2), black);
            EXPECT_EQ(pixel(c.right, c.height / 2), black);
        }
        if (c.top > 0) {
            EXPECT_EQ(pixel(c.width / 2, c.top - 1), black);
            EXPECT_EQ(pixel(c.width / 2, c.bottom), black);
        }
        int redPixels = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                redPixels += pixel(x, y) == red;
        EXPECT_EQ(redPixels, (c.right - c.left) * (c.bottom - c.top));

        // With no background chosen, no quad is drawn though the player plays on.
        g_backgroundVideo = 0;
        stage::FrameOptions options;
        options.guides = false;
        EXPECT_EQ(draw(*renderer, StageCamera(), options).countBrighterThan(0), 0);

        // The players' textures end with the renderer's context.
        renderer.reset();
        EXPECT_TRUE(g_aviPlayers.empty());
    }
    ResetSceneRegistry();
}

// A clip the frame's size, with the camera at rest, is the frame pixel for
// pixel; turned, it is still drawn, filtered.
TEST(HeadlessFrame, ClipAtTheFramesSizeIsDrawnPixelForPixel)
{
    ResetSceneRegistry();
    g_stageWidth = 320;
    g_stageHeight = 240;
    auto renderer = makeRenderer(320, 240);
    ASSERT_TRUE(renderer);
    g_backgroundVideo = CAvi::Load(std::string(VELMORA_VIDEO_FIXTURES) + "/lossless.mkv");
    ASSERT_EQ(g_backgroundVideo, 1u);
    const CAvi& player = *g_aviPlayers.front();
    ASSERT_EQ(player.textureWidth, 320);
    stage::FrameOptions options;
    options.guides = false;
    const Image image = draw(*renderer, StageCamera(), options);
    int differing = 0;
    for (int y = 0; y < 240; ++y) {
        // The texture holds its rows bottom first.
        const std::uint8_t* texel = player.dibBits.get() + static_cast<std::size_t>(239 - y) * 320 * 4;
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t* pixel = image.at(x, y);
            differing += pixel[0] != texel[x * 4] || pixel[1] != texel[x * 4 + 1] || pixel[2] != texel[x * 4 + 2];
        }
    }
    EXPECT_EQ(differing, 0);
    StageCamera turned;
    turned.m_rotY = 10;
    const Image seen = draw(*renderer, turned, options);
    EXPECT_GT(seen.countBrighterThan(40), 320 * 240 / 2);
    g_backgroundVideo = 0;
    renderer.reset();
    ResetSceneRegistry();
}

// A clip is a picture behind the stage: one whose frames carry alpha still
// covers the stage, in an output that keeps alpha too.
TEST(HeadlessFrame, ClipWithAlphaIsOpaqueOnTheStage)
{
    ResetSceneRegistry();
    auto renderer = makeRenderer();
    ASSERT_TRUE(renderer);
    g_backgroundVideo = CAvi::Load(std::string(VELMORA_VIDEO_FIXTURES) + "/transparent.avi");
    ASSERT_EQ(g_backgroundVideo, 1u);
    const StageCamera camera;
    stage::FrameOptions options;
    options.guides = false;
    options.alpha = true;
    const Image image = draw(*renderer, camera, options);
    const PixelPoint centre = ProjectStagePoint(360, 288, 0, camera, 720, 576);
    const std::uint8_t* rgba = image.at(static_cast<int>(centre.x), static_cast<int>(centre.y));
    EXPECT_EQ((std::vector<int>{rgba[0], rgba[1], rgba[2], rgba[3]}), (std::vector<int>{255, 0, 0, 255}));
    g_backgroundVideo = 0;
    renderer.reset();
    ResetSceneRegistry();
}

// Outputs of other than square pixels get logos drawn for their pixels'
// shape: at 16:15 (PAL shown at 4:3) and 64:45 (anamorphic 16:9) a logo
// is that many times narrower in the frame's pixels, as tall, and still
// on the stage's centre, so that it is round where the frame is shown.
TEST(HeadlessFrame, LogosAreDrawnForThePixelsShape)
{
    const auto filled = [](const Image& image) { return RedExtent(image, 150); };
    stage::ResetScene();
    auto renderer = makeRenderer();
    ASSERT_TRUE(renderer);
    createLogo();
    g_logoList.back()->text = "OO";
    stage::FrameOptions options;
    options.guides = false;
    const PixelExtent square = filled(draw(*renderer, StageCamera(), options));
    ASSERT_GT(square.right - square.left, 100);
    EXPECT_NEAR((square.left + square.right) / 2.0, 360, 1.5);
    for (const double aspect : {16.0 / 15, 64.0 / 45}) {
        SCOPED_TRACE(aspect);
        renderer->setView(stage::Framing::Stage, aspect);
        const PixelExtent narrow = filled(draw(*renderer, StageCamera(), options));
        EXPECT_NEAR((narrow.right - narrow.left + 1) * aspect, square.right - square.left + 1, 2.5);
        EXPECT_NEAR(narrow.bottom - narrow.top, square.bottom - square.top, 1);
        EXPECT_NEAR((narrow.left + narrow.right) / 2.0, 360, 1.5);
        EXPECT_NEAR(narrow.top, square.top, 1);
    }
    renderer.reset();
    stage::ResetScene();
}

}

namespace {

// The frames of scene, as YUV planes: composed in YUV for a writer that
// takes it, or, with VELMORA_COMPOSITE=0, drawn with OpenGL and converted.
std::vector<std::vector<std::uint8_t>> yuvFrames(const std::string& scene, bool composed, int count)
{
    if (!composed)
        setenv("VELMORA_COMPOSITE", "0", 1);
    auto renderer = makeRenderer();
    unsetenv("VELMORA_COMPOSITE");
    stage::ResetScene();
    StageCamera camera;
    std::string error;
    EXPECT_TRUE(SceneFile::Load("scene.json", scene, camera, error)) << error;
    stage::FrameOptions options;
    options.guides = false;
    const YuvConverter converter(YuvConverter::Matrix::BT601);
    EXPECT_EQ(renderer->outputYuv(&converter, camera, options), composed);
    std::vector<std::vector<std::uint8_t>> frames;
    for (int k = 0; k < count; ++k) {
        std::vector<std::uint8_t> pixels;
        renderer->drawFrame(camera, options, pixels);
        if (!composed) {
            std::vector<std::uint8_t> planes(720 * 576 * 3 / 2);
            std::uint8_t* const to[3] = {planes.data(), planes.data() + 720 * 576, planes.data() + 720 * 576 * 5 / 4};
            const int linesizes[3] = {720, 360, 360};
            converter.convert(pixels.data(), 720 * 4, 720, 576, to, linesizes);
            pixels = std::move(planes);
        }
        frames.push_back(std::move(pixels));
        renderer->tick();
    }
    renderer.reset();
    stage::ResetScene();
    return frames;
}

}

// Frames for an H.264 writer are composed in its own YUV: they are the
// frames OpenGL draws, converted as the writer converts them, within 2
// levels in every luma and chroma sample, over black and over clips of
// one colour, with text printed and fading and a logo spinning.
TEST(HeadlessFrame, YuvFramesAreTheDrawnFramesConverted)
{
    const std::string fixtures = std::string(VELMORA_VIDEO_FIXTURES) + "/";
    const std::string titles = R"("texts": [{"lines": ["Over the frame", "in YUV"], "printMethod": "all",
                                             "colour": [1, 0.8, 0.3, 0.9], "pointSize": 30},
                                            {"lines": ["Fading"], "printMethod": "single", "location": "BC",
                                             "fadeStep": 0.3, "colour": [0.2, 0.9, 1, 1]}],
                                  "logos": [{"text": "YUV", "spinSpeed": [0, 9, 0], "outlineWidth": 2,
                                             "fillColour": [0.2, 0.9, 0.3, 0.8]}])";
    const struct {
        const char* what;
        std::string scene;
    } cases[] = {
        {"over black", "{" + titles + "}"},
        // Full range, scaled from 64x48 into the frame's limited range.
        {"over a clip", "{" + titles + R"(, "background": ")" + fixtures + R"(solid-full.mkv"})"},
        // Coded in another matrix: drawn and converted.
        {"over a BT.709 clip", "{" + titles + R"(, "background": ")" + fixtures + R"(solid-709.mkv"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto composed = yuvFrames(c.scene, true, 4);
        const auto drawn = yuvFrames(c.scene, false, 4);
        for (std::size_t k = 0; k < composed.size(); ++k) {
            ASSERT_EQ(composed[k].size(), drawn[k].size());
            int largest = 0;
            for (std::size_t i = 0; i < composed[k].size(); ++i)
                largest = std::max(largest, std::abs(int(composed[k][i]) - int(drawn[k][i])));
            EXPECT_LE(largest, 2) << "frame " << k;
        }
    }
}

// Frames are composed on the processor only where the stage is the frame
// at rest; a moved or turned camera, the wide framing and the guides are
// drawn with OpenGL, and YUV frames need the stage to be the whole frame
// in whole chroma samples.
TEST(HeadlessFrame, ComposedOnlyWhereTheStageIsTheFrameAtRest)
{
    StageCamera turned;
    turned.m_rotY = 10;
    StageCamera panned;
    panned.m_panX = 5;
    StageCamera zoomed;
    zoomed.m_zoom = -30;
    stage::FrameOptions plain;
    plain.guides = false;
    stage::FrameOptions guides;
    guides.guides = true;
    const struct {
        const char* what;
        int width;
        int height;
        stage::Framing framing;
        StageCamera camera;
        stage::FrameOptions options;
        bool rgba;
        bool yuv;
    } cases[] = {
        {"at rest", 720, 576, stage::Framing::Stage, StageCamera(), plain, true, true},
        {"turned", 720, 576, stage::Framing::Stage, turned, plain, false, false},
        {"panned", 720, 576, stage::Framing::Stage, panned, plain, false, false},
        {"zoomed", 720, 576, stage::Framing::Stage, zoomed, plain, false, false},
        {"wide", 720, 576, stage::Framing::Wide, StageCamera(), plain, false, false},
        {"guides", 720, 576, stage::Framing::Stage, StageCamera(), guides, false, false},
        {"bars round the stage", 800, 576, stage::Framing::Stage, StageCamera(), plain, true, false},
        {"odd height", 720, 575, stage::Framing::Stage, StageCamera(), plain, true, false},
    };
    ResetSceneRegistry();
    g_stageWidth = 720;
    g_stageHeight = 576;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto renderer = makeRenderer(c.width, c.height);
        ASSERT_TRUE(renderer);
        renderer->setView(c.framing, 1);
        EXPECT_EQ(stage::CanCompose(c.camera, c.options, false), c.rgba);
        EXPECT_EQ(stage::CanCompose(c.camera, c.options, true), c.yuv);
    }
    ResetSceneRegistry();
}
