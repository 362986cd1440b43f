#include "AviPlayer.h"
#include "HeadlessRenderer.h"
#include "Pixels.h"
#include "RecordingServices.h"
#include "SceneFile.h"
#include "SceneWriter.h"
#include "SceneRegistry.h"
#include "StageFrame.h"
#include "TextBlock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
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
    // reset, as Print All Lines and Print Single Lines draw: the camera at
    // rest, where the stage is the frame and its origin the bottom-left
    // corner.
    static PixelPoint fixedOrigin()
    {
        StageCamera identity;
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

// The lit columns and rows of a frame: where the text is.
PixelExtent litExtent(const Image& image)
{
    return RedExtent(image, 128);
}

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
        block.sentenceTicks = block.sentenceTime + 1;
        frame();
        ASSERT_EQ(block.lineIndex, 1);
        ASSERT_EQ(block.sentenceTicks, 0);

        for (int t = 1; t <= 127; ++t) {
            const Image image = frame();
            const int expected = static_cast<int>(c.alpha(t) * 255 + 1e-6);
            ASSERT_NEAR(red(image, fixedOrigin(), 50 + 25, 450 + 16), expected, 1) << "t = " << t;
            // The frame with t = 126 draws the line for the last time.
            ASSERT_EQ(block.lineIndex, t < 126 ? 1 : 2) << "t = " << t;
        }
    }
}

// Edges in the colour of the text, only less of it: over a clip no pixel
// comes out darker than the clip, and in an alpha key the colour stays
// the text's own while the alpha takes the edge's many shades.
TEST_F(TextFrame, GlyphEdgesBlendCleanlyOverAClipAndInAlphaKeys)
{
    const std::string liberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    struct Case {
        const char* name;
        bool clip;
        bool alpha;
    };
    for (const Case c : {Case{"over a red clip", true, false}, Case{"alpha key", false, true}}) {
        SCOPED_TRACE(c.name);
        stage::ResetScene();
        if (c.clip) {
            // three.avi starts with a solid red frame.
            g_backgroundVideo = CAvi::Load(std::string(VELMORA_VIDEO_FIXTURES) + "/three.avi");
            ASSERT_EQ(g_backgroundVideo, 1u);
        }
        TextBlock& block = addBlock({"Smooth edges: Wg@&"}, 30);
        block.fontFile = liberation;
        stage::FrameOptions options;
        options.guides = false;
        options.alpha = c.alpha;
        Image image;
        image.width = 720;
        image.height = 576;
        image.rgba = m_renderer->drawFrame(StageCamera(), options);

        std::array<bool, 256> shades{};
        int darker = 0, inked = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const std::uint8_t* px = image.at(x, y);
                if (c.clip) {
                    darker += px[0] < 254;
                    inked += px[1] > 0;
                    shades[px[1]] = true;
                } else if (px[3] > 0) {
                    darker += px[0] < 254 || px[1] < 254 || px[2] < 254;
                    inked += 1;
                    shades[px[3]] = true;
                }
            }
        }
        EXPECT_GT(inked, 500);
        EXPECT_EQ(darker, 0);
        EXPECT_GT(std::count(shades.begin(), shades.end(), true), 100) << "edges in many shades";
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
    block.sentenceTicks = 1;
    Image image;
    for (int t = 1; t <= 40; ++t)
        image = frame();
    EXPECT_NEAR(red(image, fixedOrigin(), 75, 466), 63, 1) << "single lines";
    EXPECT_EQ(block.fadeLevel, 0.5f);
}

// advances.ttf's line height is 96 units of its em of 96: at 20 points
// 26.7 pixels, which the hinted face gives as 27, so one baseline is 27
// pixels below the last; 'C' is 17.8 pixels high.
TEST_F(TextFrame, PrintAllLinesStepsDownByTheFacesLineHeightWhateverTheCamera)
{
    EXPECT_EQ(fixedOrigin().x, 0);
    EXPECT_EQ(fixedOrigin().y, 576);
    std::vector<std::string> lines(30, "C");
    addBlock(lines, 20);
    StageCamera turned;
    turned.m_panX = 40;
    turned.m_rotY = 20;
    turned.m_zoom = -100;
    const Image image = frame(turned);
    // The lines' top and bottom rows down the column at x 60.
    std::vector<int> tops;
    std::vector<int> bottoms;
    for (int y = 0; y < image.height; ++y) {
        const bool lit = image.at(60, y)[0] == 255;
        const bool above = y > 0 && image.at(60, y - 1)[0] == 255;
        const bool below = y + 1 < image.height && image.at(60, y + 1)[0] == 255;
        if (lit && !above)
            tops.push_back(y);
        if (lit && !below)
            bottoms.push_back(y);
        EXPECT_EQ(image.at(40, y)[0], 0) << "left of posX, row " << y;
    }
    // From stage y 450 down to the bottom of the frame, each line apart.
    ASSERT_EQ(tops.size(), bottoms.size());
    ASSERT_GE(tops.size(), 17u);
    EXPECT_EQ(bottoms[0], 576 - 450 - 1);
    for (std::size_t i = 0; i < tops.size(); ++i) {
        SCOPED_TRACE(i);
        // The last line may be cut by the frame's bottom edge.
        if (bottoms[i] < image.height - 1) {
            EXPECT_EQ(bottoms[i] - bottoms[0], 27 * static_cast<int>(i));
            EXPECT_NEAR(bottoms[i] - tops[i] + 1, 17.8, 1.0);
        }
        if (i > 0) {
            EXPECT_GE(tops[i] - bottoms[i - 1], 8) << "a clear gap between lines";
        }
    }
}

// A centred line is centred on the stage and a right-anchored one ends at
// the right margin, 50 units in from the edge, whatever its width; the
// place is worked out for each line and posX keeps what was set.
TEST_F(TextFrame, MiddleAndRightAnchorsPlaceEachSingleLineByItsWidth)
{
    struct Case {
        int location;
        std::string line;
        // The line's first and last lit columns.
        int first;
        int last;
    };
    const Case cases[] = {
        {2, "C", 310, 409},  {2, "C1", 309, 409}, {2, "CCCCCCCCCC1", -1, -1}, {3, "C", 570, 669},
        {5, "C1", 309, 409}, {6, "C", 570, 669},  {8, "C", 310, 409},         {9, "C1", 569, 669},
        {1, "C", 50, 149},   {4, "C1", 50, 150},  {7, "CCCCCCCCCC1", 50, 719},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TextBlock::kLocationLabels[static_cast<std::size_t>(c.location - 1)] + (" " + c.line));
        stage::ResetScene();
        TextBlock& block = addBlock({c.line});
        block.printMethod = TextBlock::PrintSingleLines;
        // A line shown in full.
        block.fadeLevel = 1;
        block.displayAlpha = 1;
        block.posX = 50;
        block.chooseLocation(c.location);
        const Image image = frame();
        EXPECT_EQ(block.posX, 50);
        const int row = static_cast<int>(576 - block.posY - 32);
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, row)[0] > 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (c.first < 0) {
            // Wider than the stage and centred: it overhangs both edges.
            EXPECT_EQ(first, 0);
            EXPECT_EQ(last, 719);
            continue;
        }
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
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

// The pan enters 30 units beyond the stage's right edge and runs until its
// last glyph has left on the left; then it enters again from the right.
TEST_F(TextFrame, PanLineRunsUntilItsLastGlyphHasLeftThenEntersAgain)
{
    TextBlock& block = addBlock({});
    block.text = "CC";
    block.printMethod = TextBlock::SingleLinePan;
    block.posY = 80;
    std::vector<int> drawnAt;
    const int row = 576 - 80 - 32;
    for (int i = 0; i < 98; ++i) {
        const int offset = block.panOffset;
        drawnAt.push_back(offset);
        const Image image = frame();
        // The line's left end is at 750 - offset.
        const int left = 750 - offset;
        SCOPED_TRACE(offset);
        if (left >= 0 && left < 720) {
            EXPECT_EQ(image.at(left, row)[0], 255);
            if (left > 0) {
                EXPECT_EQ(image.at(left - 1, row)[0], 0);
            }
        }
        if (left + 200 > 0 && left + 200 <= 720) {
            EXPECT_EQ(image.at(left + 199, row)[0], 255) << "the last glyph's last column";
            if (left + 200 < 720) {
                EXPECT_EQ(image.at(left + 200, row)[0], 0);
            }
        }
        if (left + 200 <= 0 || left >= 720) {
            EXPECT_EQ(image.countBrighterThan(0), 0) << "wholly off the frame";
        }
    }
    std::vector<int> expected;
    for (int offset = 0; offset <= 950; offset += 10)
        expected.push_back(offset);
    expected.push_back(0);
    expected.push_back(10);
    EXPECT_EQ(drawnAt, expected);
}

// The pan moves with the camera, and is drawn wherever it is in the frame,
// also when the camera has moved the stage's corner out of view.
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
    StageCamera cornerOut;
    cornerOut.m_panX = -200;
    cornerOut.m_panY = -100;
    for (const StageCamera& camera : {moved, cornerOut}) {
        const Image image = frame(camera);
        const PixelPoint origin = ProjectStagePoint(0, 0, 0, camera, 720, 576);
        EXPECT_EQ(red(image, origin, 352, 450 + 32), 255);
        EXPECT_EQ(red(image, origin, 347, 450 + 32), 0);
    }
}

TEST_F(TextFrame, FontThatWillNotOpenIsToldOnceAndTheTimingGoesOn)
{
    TextBlock& block = addBlock({"one", "two"});
    block.fontFile = "/nonexistent/fonts/gone.ttf";
    block.printMethod = TextBlock::PrintSingleLines;
    block.chooseLocation(3);
    block.sentenceTicks = 200;
    const Image first = frame();
    EXPECT_EQ(block.lineIndex, 1) << "lines change without a font";
    block.chooseLocation(5);
    frame();
    EXPECT_EQ(block.posX, 50) << "the anchors' places are not stored";
    ASSERT_EQ(m_services.messages.size(), 1u);
    EXPECT_EQ(m_services.messages[0].text, "/nonexistent/fonts/gone.ttf: no such file or directory");
    EXPECT_EQ(first.countBrighterThan(0), 0);

    block.printMethod = TextBlock::SingleLinePan;
    block.panSpeed = 30;
    std::vector<int> offsets;
    for (int i = 0; i < 27; ++i) {
        frame();
        offsets.push_back(block.panOffset);
    }
    // Nothing wide has to leave: it starts again once it reaches 750.
    EXPECT_EQ(offsets[24], 750);
    EXPECT_EQ(offsets[25], 0);
    EXPECT_EQ(offsets[26], 30);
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

// A font truncated in place under a text on the stage, as cp over it does
// for a moment, changes nothing: the face in memory goes on drawing, with
// nothing to tell. A FIFO put in its place is refused unread, and the text
// stays too.
TEST_F(TextFrame, FontCutShortOrReplacedInUseKeepsDrawingFromMemory)
{
    // Another run of the suite may be under way on the same machine.
    const std::filesystem::path folder
        = std::filesystem::path(::testing::TempDir()) / ("velmora-font-cut-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string face = (folder / "face.ttf").string();
    std::filesystem::copy_file(kAdvances, face);

    TextBlock& block = addBlock({"C"});
    block.fontFile = face;
    const PixelPoint origin = fixedOrigin();
    const auto middle = [&](const Image& image) { return red(image, origin, 50 + 45, 450 + 40); };
    EXPECT_EQ(middle(frame()), 255);

    ASSERT_EQ(::truncate(face.c_str(), 0), 0);
    EXPECT_EQ(middle(frame()), 255);

    std::filesystem::copy_file(kAdvances, face, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(middle(frame()), 255) << "whole again";

    std::filesystem::remove(face);
    ASSERT_EQ(::mkfifo(face.c_str(), 0600), 0);
    EXPECT_EQ(middle(frame()), 255);
    EXPECT_TRUE(m_services.messages.empty());
    std::filesystem::remove_all(folder);
}

// Credits and a crawl at once: every active block is drawn, a later one
// over an earlier one, and an inactive one not at all.
TEST_F(TextFrame, EveryActiveBlockIsDrawnInListOrder)
{
    TextBlock& first = addBlock({"C"});
    first.active = 0;
    TextBlock& second = addBlock({"CC"});
    second.chooseLocation(7);
    EXPECT_EQ(red(frame(), fixedOrigin(), 60, 450 + 32), 0) << "not active yet";
    first.active = 1;
    Image image = frame();
    EXPECT_EQ(red(image, fixedOrigin(), 60, 450 + 32), 255) << "the first block";
    EXPECT_EQ(red(image, fixedOrigin(), 160, 80 + 32), 255) << "the second block";
    EXPECT_EQ(red(image, fixedOrigin(), 160, 450 + 32), 0);

    // Where both cover the same pixels the later block is on top.
    first.colour = {1, 0, 0, 1};
    second.colour = {0, 0, 1, 1};
    second.chooseLocation(1);
    image = frame();
    const PixelPoint at = fixedOrigin();
    const std::uint8_t* px = image.at(static_cast<int>(at.x + 60), static_cast<int>(at.y - 450 - 32));
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[2], 255);
}

// Each block keeps its own line clock: a block made active late starts at
// its first line, fading in, whatever the other blocks are showing.
TEST_F(TextFrame, EachBlockHasItsOwnLineClock)
{
    TextBlock& early = addBlock({"C", "C", "C"}, 36);
    early.choosePrintMethod(TextBlock::PrintSingleLines);
    early.sentenceTime = 10;
    early.fadeIn = 0;
    early.fadeOut = 0;
    for (int i = 0; i < 150; ++i)
        frame();
    EXPECT_NE(early.lineIndex, 0);

    TextBlock& late = addBlock({"C", "C"}, 36);
    late.active = 0;
    late.chooseLocation(7);
    late.choosePrintMethod(TextBlock::PrintSingleLines);
    for (int i = 0; i < 200; ++i)
        frame();
    late.active = 1;
    const Image image = frame();
    EXPECT_EQ(late.lineIndex, 0) << "starts at its first line";
    EXPECT_EQ(late.sentenceTicks, 0);
    EXPECT_EQ(red(image, fixedOrigin(), 75, 80 + 16), 0) << "fading in from nothing";
    Image later;
    for (int t = 1; t <= 30; ++t)
        later = frame();
    EXPECT_EQ(late.lineIndex, 0);
    EXPECT_EQ(late.sentenceTicks, 30);
    EXPECT_EQ(red(later, fixedOrigin(), 75, 80 + 16), 255) << "faded in";

    // A repaint without a tick moves no clock.
    stage::FrameOptions options;
    options.guides = false;
    m_renderer->drawFrame(StageCamera(), options);
    EXPECT_EQ(late.sentenceTicks, 31);
    m_renderer->drawFrame(StageCamera(), options);
    EXPECT_EQ(late.sentenceTicks, 31);
}

// Sentence times shorter than two fade windows: each window shrinks to
// half the sentence time and still fades the whole way, so a line rises
// to full, falls to nothing and the next begins, without flicker.
TEST_F(TextFrame, ShortSentenceTimesFadeWithinHalfTheirTime)
{
    struct Case {
        int sentenceTime;
    };
    for (const Case c : {Case{40}, Case{20}, Case{6}}) {
        SCOPED_TRACE(c.sentenceTime);
        stage::ResetScene();
        TextBlock& block = addBlock({"C", "C"}, 36);
        block.choosePrintMethod(TextBlock::PrintSingleLines);
        block.sentenceTime = c.sentenceTime;
        std::vector<int> shown;
        for (int i = 0; i < c.sentenceTime + 2; ++i)
            shown.push_back(red(frame(), fixedOrigin(), 75, 450 + 16));
        EXPECT_EQ(block.lineIndex, 1);
        const auto peak = std::max_element(shown.begin(), shown.end());
        EXPECT_EQ(*peak, 255) << "fully in";
        EXPECT_TRUE(std::is_sorted(shown.begin(), peak + 1)) << "rises without flicker";
        EXPECT_TRUE(std::is_sorted(peak, shown.end(), std::greater<int>())) << "falls without flicker";
        EXPECT_LE(shown.back(), 10) << "and is out at the change of line";
    }
}

// A block's file changed on disk shows without reopening anything: all
// lines at once, single lines at the next change of line, the pan when
// it next starts. A file that cannot be read keeps what is shown.
TEST_F(TextFrame, FileChangedOnDiskShowsItsNewLines)
{
    const std::string path = testing::TempDir() + "velmora-live-" + std::to_string(getpid()) + ".txt";
    const auto write = [&](const std::string& bytes) { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; };
    // The right end of the lit columns on the first line's row.
    const auto rightEnd = [&](const Image& image, int posY) {
        const int row = 576 - posY - 32;
        int last = -1;
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, row)[0] > 0)
                last = x;
        }
        return last;
    };
    std::string error;

    // Print All Lines: the next frames show the new lines.
    write("C\n");
    TextBlock& all = addBlock({});
    ASSERT_TRUE(all.loadLines(path, error)) << error;
    EXPECT_EQ(rightEnd(frame(), 450), 149);
    write("CC\nC\n");
    frame();
    frame();
    EXPECT_EQ(all.lines, (std::vector<std::string>{"CC", "C"}));
    EXPECT_EQ(rightEnd(frame(), 450), 249);
    // Gone or unreadable: the lines stay.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(rightEnd(frame(), 450), 249);
    std::filesystem::remove(path);

    // Print Single Lines: the new lines wait for the next change of line.
    stage::ResetScene();
    write("C\nC\n");
    TextBlock& single = addBlock({});
    ASSERT_TRUE(single.loadLines(path, error)) << error;
    single.choosePrintMethod(TextBlock::PrintSingleLines);
    single.fadeIn = 0;
    single.sentenceTime = 20;
    frame();
    write("CCC\n");
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(single.lines, (std::vector<std::string>{"C", "C"})) << "not before the line changes";
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_EQ(single.lines, (std::vector<std::string>{"CCC"}));
    single.sentenceTicks = 5;
    single.fadeLevel = 1;
    single.displayAlpha = 1;
    EXPECT_EQ(rightEnd(frame(), 450), 349);

    // The pan: when it next enters.
    stage::ResetScene();
    write("C\n");
    TextBlock& pan = addBlock({});
    ASSERT_TRUE(pan.loadLines(path, error)) << error;
    pan.choosePrintMethod(TextBlock::SingleLinePan);
    pan.panSpeed = 30;
    frame();
    write("CCCC\n");
    frame();
    frame();
    EXPECT_EQ(pan.text, "C") << "not while it crosses";
    for (int i = 0; i < 40 && pan.panOffset != 0; ++i)
        frame();
    EXPECT_EQ(pan.panOffset, 0);
    EXPECT_EQ(pan.text, "CCCC");
    std::filesystem::remove(path);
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

namespace {

Image drawOnce(HeadlessRenderer& renderer)
{
    stage::FrameOptions options;
    options.guides = false;
    Image image;
    image.width = renderer.width();
    image.height = renderer.height();
    image.rgba = renderer.drawFrame(StageCamera(), options);
    renderer.tick();
    return image;
}

}

// Text keeps its place and its size beside the stage at any frame size:
// at twice the stage's size 'C' at 72 points is a 200 by 128 box whose
// corner is at twice its place, rendered at that size, not stretched.
// With pixels of 16:15 (PAL at 4:3) letters are drawn 15/16 as wide, so
// that they are square where the frame is shown, at the same place.
TEST_F(TextFrame, TextScalesWithTheFrameAndIsDrawnForItsPixelShape)
{
    struct Case {
        const char* name;
        int width, height;
        double pixelAspect;
        PixelExtent expected;
    };
    const Case cases[] = {
        {"own size", 720, 576, 1, {50, 149, 62, 125}},
        {"twice the size", 1440, 1152, 1, {100, 299, 124, 251}},
        {"half the size", 360, 288, 1, {25, 74, 31, 62}},
        {"another shape: bars beside", 1920, 1080, 1, {285 + 94, 285 + 281, 116, 235}},
        {"PAL pixels of 16:15", 720, 576, 16.0 / 15, {50, 143, 62, 125}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stage::ResetScene();
        std::string error;
        auto renderer = HeadlessRenderer::Create(c.width, c.height, 25, error);
        ASSERT_TRUE(renderer) << error;
        renderer->setView(stage::Framing::Stage, c.pixelAspect);
        addBlock({"C"});
        const PixelExtent extent = litExtent(drawOnce(*renderer));
        EXPECT_NEAR(extent.left, c.expected.left, 1);
        EXPECT_NEAR(extent.right, c.expected.right, 1);
        EXPECT_NEAR(extent.top, c.expected.top, 1);
        EXPECT_NEAR(extent.bottom, c.expected.bottom, 1);
    }
}

// On an HD stage the anchors' rows and margins scale with the stage
// (450, 275 and 80 of 576; 50 and 670 of 720), a centred line is centred
// on 1920, and a point is still 96/72 of a unit: 'C' at 72 points stays
// 100 by 64, one pixel a unit.
TEST_F(TextFrame, HdStageScalesTheAnchorsAndKeepsPointSizes)
{
    struct Case {
        int location;
        PixelExtent expected;
    };
    // Rows: 1080 - 844 = 236, 1080 - 516 = 564, 1080 - 150 = 930 above the
    // baseline; columns: 133, (1920 - 100) / 2 = 910, 1786.7 - 100.
    const Case cases[] = {
        {1, {133, 232, 236 - 64, 235}},  {2, {910, 1009, 236 - 64, 235}},  {3, {1687, 1786, 236 - 64, 235}},
        {4, {133, 232, 564 - 64, 563}},  {5, {910, 1009, 564 - 64, 563}},  {6, {1687, 1786, 564 - 64, 563}},
        {7, {133, 232, 930 - 64, 929}},  {8, {910, 1009, 930 - 64, 929}},  {9, {1687, 1786, 930 - 64, 929}},
    };
    std::string error;
    auto renderer = HeadlessRenderer::Create(1920, 1080, 25, error);
    ASSERT_TRUE(renderer) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(TextBlock::kLocationLabels[static_cast<std::size_t>(c.location - 1)]);
        stage::ResetScene();
        g_stageWidth = 1920;
        g_stageHeight = 1080;
        TextBlock& block = addBlock({"C"});
        block.printMethod = TextBlock::PrintSingleLines;
        block.fadeLevel = 1;
        block.displayAlpha = 1;
        block.chooseLocation(c.location);
        const PixelExtent extent = litExtent(drawOnce(*renderer));
        EXPECT_EQ(extent.left, c.expected.left);
        EXPECT_EQ(extent.right, c.expected.right);
        EXPECT_EQ(extent.top, c.expected.top);
        EXPECT_EQ(extent.bottom, c.expected.bottom);
    }
}

// Drawing works out where a centred or right-aligned line goes and keeps
// it to itself: a scene opened and drawn saves as it was, even with a
// line far wider than the stage.
TEST_F(TextFrame, DrawingStoresNothingTheUserDidNotSet)
{
    const std::string line(40, 'C');
    for (const char* location : {"TC", "BR"}) {
        SCOPED_TRACE(location);
        stage::ResetScene();
        StageCamera camera;
        std::string error;
        const std::string scene = std::string(R"({"texts": [{"fontFile": ")") + kAdvances
            + R"(", "pointSize": 36, "printMethod": "single", "location": ")" + location + R"("}]})";
        ASSERT_TRUE(SceneFile::Load("-", scene, camera, error)) << error;
        g_textList.front()->lines = {line};
        const std::string before = SceneWriter::Text(camera, std::string());
        for (int i = 0; i < 3; ++i)
            frame();
        EXPECT_EQ(SceneWriter::Text(camera, std::string()), before);
        EXPECT_EQ(g_textList.front()->posX, 50);
    }
}
