#include "HeadlessRenderer.h"
#include "Pixels.h"
#include "RecordingServices.h"
#include "SceneRegistry.h"
#include "StageFrame.h"
#include "TextBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// advances.ttf at 72 points: 'C' a solid box 100 by 64 pixels, advancing
// 100; '1' one pixel; a space 10. At p points everything is p / 72 of that.
const std::string kAdvances = VELMORA_TEST_DATA "/fonts/advances.ttf";

class TextFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        stage::ResetScene();
        std::string error;
        m_renderer = HeadlessRenderer::Create(720, 576, 25, error);
        ASSERT_TRUE(m_renderer) << error;
    }
    void TearDown() override { stage::ResetScene(); }

    TextBlock& addBlock(std::vector<std::string> lines, int points = 72)
    {
        g_textList.push_back(std::make_unique<TextBlock>());
        TextBlock& block = *g_textList.back();
        block.fontFile = kAdvances;
        block.pointSize = points;
        block.lines = std::move(lines);
        block.active = 1;
        return block;
    }

    // One timer tick's frame: drawn, read back, then the tick counted.
    Image frame(const StageCamera& camera = StageCamera())
    {
        stage::FrameOptions options;
        options.guides = false;
        Image image;
        image.width = 720;
        image.height = 576;
        image.rgba = m_renderer->drawFrame(camera, options);
        m_renderer->tick();
        return image;
    }

    // The window position of the stage origin with the model-view matrix
    // reset, as Print All Lines and Print Single Lines draw: the camera's
    // fixed offset undone.
    static PixelPoint fixedOrigin()
    {
        StageCamera identity;
        identity.m_panY = 0.5f;
        identity.m_zoom = 20;
        identity.m_rotX = 0;
        identity.m_rotY = 0;
        return ProjectStagePoint(0, 0, 0, identity, 720, 576);
    }

    // Red of the pixel at text offset (x, y) from origin, y up.
    static int red(const Image& image, PixelPoint origin, double x, double y)
    {
        const int column = static_cast<int>(std::floor(origin.x + x));
        const int row = static_cast<int>(std::floor(origin.y - y));
        if (column < 0 || row < 0 || column >= image.width || row >= image.height)
            return -1;
        return image.at(column, row)[0];
    }

    RecordingServices m_services;
    std::unique_ptr<HeadlessRenderer> m_renderer;
};

// The alpha a line shows at each tick t of its life, and at t = 1 of the
// line after it (t = 127 here).
double alphaWithBothFades(int t)
{
    if (t <= 25)
        return 0.04 * (t - 1);
    if (t <= 101)
        return 1;
    if (t <= 126)
        return 1 - 0.04 * (t - 101);
    return 0;
}

TEST_F(TextFrame, SingleLineFadesInHoldsAndFadesOutTickByTick)
{
    struct Case {
        const char* name;
        int fadeIn;
        int fadeOut;
        std::function<double(int)> alpha;
    };
    const Case cases[] = {
        {"both fades", 1, 1, alphaWithBothFades},
        {"no fade-in", 0, 1, [](int t) { return t > 101 && t <= 126 ? alphaWithBothFades(t) : 1.0; }},
        {"no fade-out", 1, 0, [](int t) { return t <= 25 || t == 127 ? alphaWithBothFades(t) : 1.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stage::ResetScene();
        // 'C' at 36 points: a 50 by 32 box, sampled in its middle.
        TextBlock& block = addBlock({"C", "C", "C"}, 36);
        block.printMethod = TextBlock::PrintSingleLines;
        block.fadeIn = c.fadeIn;
        block.fadeOut = c.fadeOut;
        // As after a line that has faded out: the first frame begins the next.
        block.fadeLevel = 0;
        g_sentenceTicks = block.sentenceTime + 1;
        frame();
        ASSERT_EQ(block.lineIndex, 1);
        ASSERT_EQ(g_sentenceTicks, 1);

        for (int t = 1; t <= 127; ++t) {
            const Image image = frame();
            const int expected = static_cast<int>(c.alpha(t) * 255 + 1e-6);
            ASSERT_NEAR(red(image, fixedOrigin(), 50 + 25, 450 + 16), expected, 1) << "t = " << t;
            // The frame with t = 126 draws the line for the last time.
            ASSERT_EQ(block.lineIndex, t < 126 ? 1 : 2) << "t = " << t;
        }
    }
}

TEST_F(TextFrame, ColourAlphaOfHalfCapsSingleLinesAtAQuarter)
{
    TextBlock& block = addBlock({"C"}, 36);
    block.colour.alpha = 0.5f;
    EXPECT_NEAR(red(frame(), fixedOrigin(), 75, 466), 127, 1) << "all lines";

    block.printMethod = TextBlock::SingleLinePan;
    block.text = "C";
    block.panSpeed = 0;
    block.panOffset = 400;
    const PixelPoint panOrigin = ProjectStagePoint(0, 0, 0, StageCamera(), 720, 576);
    EXPECT_NEAR(red(frame(), panOrigin, 375, 466), 127, 1) << "pan";

    // A whole fade-in from nothing: the factor stops at the colour's alpha.
    block.printMethod = TextBlock::PrintSingleLines;
    block.fadeLevel = 0;
    g_sentenceTicks = 1;
    Image image;
    for (int t = 1; t <= 40; ++t)
        image = frame();
    EXPECT_NEAR(red(image, fixedOrigin(), 75, 466), 63, 1) << "single lines";
    EXPECT_EQ(block.fadeLevel, 0.5f);
}

TEST_F(TextFrame, PrintAllLinesStepsDownByThePointSizeWhateverTheCamera)
{
    // 'C' at 20 points is 27.8 by 17.8 pixels: a gap of 2.2 pixels between
    // lines 20 apart.
    std::vector<std::string> lines(30, "C");
    addBlock(lines, 20);
    StageCamera turned;
    turned.m_panX = 40;
    turned.m_rotY = 20;
    turned.m_zoom = -100;
    const Image image = frame(turned);
    const PixelPoint origin = fixedOrigin();
    int checked = 0;
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        const int offset = 450 - 20 * i;
        const int inside = red(image, origin, 60, offset + 2);
        if (inside < 0)
            continue;
        ++checked;
        EXPECT_EQ(inside, 255);
        EXPECT_EQ(red(image, origin, 60, offset + 16), 255);
        EXPECT_EQ(red(image, origin, 60, offset - 1), 0);
        EXPECT_EQ(red(image, origin, 40, offset + 8), 0) << "left of posX";
    }
    // From 450 down to about -60 the lines are on the surface.
    EXPECT_GE(checked, 26);
}

TEST_F(TextFrame, MiddleAndRightAnchorsPlaceEachSingleLineByItsWidth)
{
    struct Case {
        int location;
        std::string line;
        int posX;
    };
    const Case cases[] = {
        {2, "C", 310},  {2, "C1", 309}, {2, "CCCCCCCCCC1", -140}, {3, "C", 570},
        {5, "C1", 309}, {6, "C", 570},  {8, "C", 310},            {9, "C1", 569},
        {1, "C", 50},   {4, "C1", 50},  {7, "CCCCCCCCCC1", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TextBlock::kLocationLabels[static_cast<std::size_t>(c.location - 1)] + (" " + c.line));
        stage::ResetScene();
        TextBlock& block = addBlock({c.line});
        block.printMethod = TextBlock::PrintSingleLines;
        block.chooseLocation(c.location);
        const Image image = frame();
        EXPECT_EQ(block.posX, c.posX);
        // The line's first column is at posX, its row's offset above.
        if (c.posX >= 0) {
            EXPECT_GT(red(image, fixedOrigin(), c.posX + 1, block.posY + 32), 0);
            EXPECT_EQ(red(image, fixedOrigin(), c.posX - 2, block.posY + 32), 0);
        }
    }
}

TEST_F(TextFrame, MiddleAnchorKeepsTheStoredOffsetWhenPrintingAllLines)
{
    TextBlock& block = addBlock({"C"});
    block.posX = 123;
    block.chooseLocation(2);
    const Image image = frame();
    EXPECT_EQ(block.posX, 123);
    EXPECT_EQ(red(image, fixedOrigin(), 124, 450 + 32), 255);
    EXPECT_EQ(red(image, fixedOrigin(), 121, 450 + 32), 0);
}

TEST_F(TextFrame, PanLineMovesBySpeedAndStartsAgainPastItsWidthAnd720)
{
    TextBlock& block = addBlock({});
    block.text = "CC";
    block.printMethod = TextBlock::SingleLinePan;
    block.posY = 80;
    std::vector<int> drawnAt;
    for (int i = 0; i < 96; ++i) {
        drawnAt.push_back(block.panOffset);
        const Image image = frame();
        if (block.panOffset == 410) {
            // Drawn at 750 - 400 = 350 pixels right of the origin, through
            // the camera.
            const PixelPoint origin = ProjectStagePoint(0, 0, 0, StageCamera(), 720, 576);
            EXPECT_EQ(red(image, origin, 352, 80 + 32), 255);
            EXPECT_EQ(red(image, origin, 347, 80 + 32), 0);
        }
    }
    std::vector<int> expected;
    for (int offset = 0; offset <= 930; offset += 10)
        expected.push_back(offset);
    expected.push_back(0);
    expected.push_back(10);
    EXPECT_EQ(drawnAt, expected);
}

TEST_F(TextFrame, PanLineFollowsTheCamera)
{
    TextBlock& block = addBlock({});
    block.text = "C";
    block.printMethod = TextBlock::SingleLinePan;
    block.panSpeed = 0;
    block.panOffset = 400;
    StageCamera moved;
    moved.m_panX = 60;
    moved.m_panY = -30;
    const Image image = frame(moved);
    const PixelPoint origin = ProjectStagePoint(0, 0, 0, moved, 720, 576);
    EXPECT_EQ(red(image, origin, 352, 450 + 32), 255);
    EXPECT_EQ(red(image, origin, 347, 450 + 32), 0);
}

TEST_F(TextFrame, FontThatWillNotOpenIsToldOnceAndTheTimingGoesOn)
{
    TextBlock& block = addBlock({"one", "two"});
    block.fontFile = "/nonexistent/fonts/gone.ttf";
    block.printMethod = TextBlock::PrintSingleLines;
    block.chooseLocation(3);
    g_sentenceTicks = 200;
    const Image first = frame();
    EXPECT_EQ(block.lineIndex, 1) << "lines change without a font";
    EXPECT_EQ(block.posX, 670) << "a line without glyphs is 0 wide";
    block.chooseLocation(5);
    frame();
    EXPECT_EQ(block.posX, 360);
    ASSERT_EQ(m_services.messages.size(), 1u);
    EXPECT_EQ(m_services.messages[0].text, "/nonexistent/fonts/gone.ttf: no such file or directory");
    EXPECT_EQ(first.countBrighterThan(0), 0);

    block.printMethod = TextBlock::SingleLinePan;
    block.panSpeed = 30;
    std::vector<int> offsets;
    for (int i = 0; i < 26; ++i) {
        frame();
        offsets.push_back(block.panOffset);
    }
    EXPECT_EQ(offsets[23], 720);
    EXPECT_EQ(offsets[24], 750);
    EXPECT_EQ(offsets[25], 0);
    EXPECT_EQ(m_services.messages.size(), 1u);
}

// The font is kept from frame to frame, but a new point size, another
// file, or the same file changed on disk shows on the very next frame.
TEST_F(TextFrame, AnyChangeToTheFontShowsOnTheNextFrame)
{
    // Another run of the suite may be under way on the same machine.
    const std::filesystem::path folder
        = std::filesystem::path(::testing::TempDir()) / ("velmora-font-change-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string face = (folder / "face.ttf").string();
    std::filesystem::remove(face);

    TextBlock& block = addBlock({"C"});
    block.fontFile = face;
    const PixelPoint origin = fixedOrigin();
    // Inside the box at 72 points, outside it at 36, inside a .notdef box
    // only along its rim.
    const auto middle = [&](const Image& image) { return red(image, origin, 50 + 45, 450 + 40); };
    EXPECT_EQ(middle(frame()), 0) << "no file yet";
    ASSERT_EQ(m_services.messages.size(), 1u);

    std::filesystem::copy_file(kAdvances, face);
    EXPECT_EQ(middle(frame()), 255) << "the file has come";
    block.pointSize = 36;
    EXPECT_EQ(middle(frame()), 0) << "smaller";
    block.pointSize = 72;
    EXPECT_EQ(middle(frame()), 255);

    // Another face under the same name: 'C' is not in it, so the face's
    // hollow missing-glyph box shows instead.
    std::filesystem::copy_file(VELMORA_TEST_DATA "/fonts/missing-glyph.ttf", face,
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(middle(frame()), 0);
    EXPECT_EQ(m_services.messages.size(), 1u);
    std::filesystem::remove_all(folder);
}

TEST_F(TextFrame, OnlyTheFirstBlockIsDrawnAndOnlyOnceActive)
{
    TextBlock& first = addBlock({"C"});
    first.active = 0;
    addBlock({"CCC"});
    EXPECT_EQ(frame().countBrighterThan(0), 0);
    first.active = 1;
    const Image image = frame();
    EXPECT_EQ(red(image, fixedOrigin(), 60, 450 + 32), 255);
    EXPECT_EQ(red(image, fixedOrigin(), 160, 450 + 32), 0) << "the second block's longer line";
}

TEST_F(TextFrame, UnknownPrintMethodOrNoLinesDrawNothing)
{
    TextBlock& block = addBlock({"C"});
    block.printMethod = 3;
    EXPECT_EQ(frame().countBrighterThan(0), 0);
    block.lines.clear();
    for (const int method : {TextBlock::PrintAllLines, TextBlock::PrintSingleLines}) {
        block.printMethod = method;
        EXPECT_EQ(frame().countBrighterThan(0), 0) << method;
    }
    // The default word is the pan line's text.
    const TextBlock defaults;
    block.text = defaults.text;
    block.fontDir = defaults.fontDir;
    block.fontFile = defaults.fontFile;
    block.printMethod = TextBlock::SingleLinePan;
    block.panOffset = 400;
    EXPECT_GT(frame().countBrighterThan(100), 50);
}

}
