#include "AviPlayer.h"
#include "HeadlessRenderer.h"
#include "Pixels.h"
#include "SceneRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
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

void expectGuidesAt(const Image& image, const StageCamera& camera)
{
    for (const auto& g : kGuides)
        EXPECT_TRUE(SegmentIsDrawn(image, camera, g[0], g[1], g[2], g[3], kOutline))
            << "guide (" << g[0] << "," << g[1] << ")-(" << g[2] << "," << g[3] << ")";
}

TEST(HeadlessFrame, DefaultCameraDrawsOutlineAndDiagonalsWhereTheProjectionPutsThem)
{
    auto renderer = makeRenderer();
    ASSERT_TRUE(renderer);
    const StageCamera camera;
    const Image image = draw(*renderer, camera);
    expectGuidesAt(image, camera);

    // The outline is darker grey than the diagonals, and the rest is black.
    const PixelPoint bottom = ProjectStagePoint(200, 0, 0, camera, 720, 576);
    const int edge = image.brightestNear(bottom.x, bottom.y);
    const PixelPoint diagonal = ProjectStagePoint(180, 144, 0, camera, 720, 576);
    const int cross = image.brightestNear(diagonal.x, diagonal.y);
    EXPECT_GT(cross, edge);
    EXPECT_LE(edge, 52);
    EXPECT_LE(cross, 77);
    const PixelPoint empty = ProjectStagePoint(360, 100, 0, camera, 720, 576);
    EXPECT_EQ(image.brightestNear(empty.x, empty.y, 4), 0);
    // Seen from 700 units away with a 55 degree field, the stage leaves a
    // black margin all round.
    EXPECT_EQ(image.brightestNear(5, 5, 4), 0);
    EXPECT_EQ(image.brightestNear(714, 570, 4), 0);
}

TEST(HeadlessFrame, CameraMovesTheStage)
{
    auto renderer = makeRenderer();
    ASSERT_TRUE(renderer);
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
        expectGuidesAt(image, c.camera);
        // Where the default camera shows the left edge is now empty.
        const PixelPoint before = ProjectStagePoint(0, 288, 0, StageCamera(), 720, 576);
        const PixelPoint after = ProjectStagePoint(0, 288, 0, c.camera, 720, 576);
        ASSERT_GT(std::abs(before.x - after.x), 6);
        EXPECT_EQ(image.brightestNear(before.x, before.y, 1), 0);
    }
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
    EXPECT_EQ(image.at(5, 5)[3], 0);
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
    EXPECT_EQ(opaque.at(5, 5)[3], 255);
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

// The background quad covers the stage, behind the guides' plane, with
// the clip's picture: three.avi starts with a solid red frame.
TEST(HeadlessFrame, BackgroundQuadShowsTheClipOverTheWholeStage)
{
    ResetSceneRegistry();
    auto renderer = makeRenderer();
    ASSERT_TRUE(renderer);
    g_backgroundVideo = CAvi::Load(std::string(VELMORA_VIDEO_FIXTURES) + "/three.avi", 512);
    ASSERT_EQ(g_backgroundVideo, 1u);
    const StageCamera camera;
    const Image image = draw(*renderer, camera);
    const auto pixel = [&](double x, double y) {
        const PixelPoint p = ProjectStagePoint(x, y, -5, camera, 720, 576);
        const std::uint8_t* rgba = image.at(static_cast<int>(p.x), static_cast<int>(p.y));
        return std::vector<int>{rgba[0], rgba[1], rgba[2]};
    };
    const std::vector<int> red{255, 0, 0};
    // Corners, centre, and a point of a diagonal: the quad is drawn over it.
    for (const auto& at : std::vector<std::pair<double, double>>{{8, 8}, {712, 8}, {8, 568}, {712, 568}, {360, 288}, {180, 144}})
        EXPECT_EQ(pixel(at.first, at.second), red) << at.first << "," << at.second;
    for (const auto& at : std::vector<std::pair<double, double>>{{-20, 288}, {740, 288}, {360, -20}, {360, 596}})
        EXPECT_EQ(pixel(at.first, at.second), (std::vector<int>{0, 0, 0})) << at.first << "," << at.second;

    // With no background chosen, no quad is drawn though the player plays on.
    g_backgroundVideo = 0;
    const Image bare = draw(*renderer, camera);
    const PixelPoint centre = ProjectStagePoint(360, 100, 0, camera, 720, 576);
    EXPECT_EQ(bare.brightestNear(centre.x, centre.y, 4), 0);

    // The players' textures end with the renderer's context.
    renderer.reset();
    EXPECT_TRUE(g_aviPlayers.empty());
    ResetSceneRegistry();
}

// A clip is a picture behind the stage: one whose frames carry alpha still
// covers the stage, in an output that keeps alpha too.
TEST(HeadlessFrame, ClipWithAlphaIsOpaqueOnTheStage)
{
    ResetSceneRegistry();
    auto renderer = makeRenderer();
    ASSERT_TRUE(renderer);
    g_backgroundVideo = CAvi::Load(std::string(VELMORA_VIDEO_FIXTURES) + "/transparent.avi", 512);
    ASSERT_EQ(g_backgroundVideo, 1u);
    const StageCamera camera;
    stage::FrameOptions options;
    options.guides = false;
    options.alpha = true;
    const Image image = draw(*renderer, camera, options);
    const PixelPoint centre = ProjectStagePoint(360, 288, -5, camera, 720, 576);
    const std::uint8_t* rgba = image.at(static_cast<int>(centre.x), static_cast<int>(centre.y));
    EXPECT_EQ((std::vector<int>{rgba[0], rgba[1], rgba[2], rgba[3]}), (std::vector<int>{255, 0, 0, 255}));
    g_backgroundVideo = 0;
    renderer.reset();
    ResetSceneRegistry();
}

}
