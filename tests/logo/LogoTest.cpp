#include "FTGlyphVectorizer.h"
#include "GlyphTessellator.h"
#include "HeadlessRenderer.h"
#include "Logo.h"
#include "Pixels.h"
#include "RecordingServices.h"
#include "SceneRegistry.h"
#include "StageFrame.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

const std::string kFonts = VELMORA_TEST_DATA "/fonts/";

struct Box {
    double xMin = 1e20, xMax = -1e20, yMin = 1e20, yMax = -1e20;
    double width() const { return xMax - xMin; }
    double height() const { return yMax - yMin; }
};

struct PointStats {
    int count = 0;
    double meanX = 0, meanY = 0, meanZ = 0;
    Box box;
};

// The points the last logo frame left in g_logoGlyphs: of one entry, or of
// all of them.
PointStats pointStats(int entry = -1)
{
    PointStats stats;
    for (int e = 0; e < static_cast<int>(g_logoGlyphs.size()); ++e) {
        if (entry >= 0 && e != entry)
            continue;
        const FTGlyphVectorizer& vectorizer = *g_logoGlyphs[static_cast<std::size_t>(e)];
        for (int c = 0; c < vectorizer.contourCount(); ++c) {
            const GlyphContour* contour = vectorizer.contour(c);
            for (int p = 0; p < contour->count; ++p) {
                const GlyphPoint& point = contour->points[p];
                ++stats.count;
                stats.meanX += point.x;
                stats.meanY += point.y;
                stats.meanZ += point.z;
                stats.box.xMin = std::min(stats.box.xMin, point.x);
                stats.box.xMax = std::max(stats.box.xMax, point.x);
                stats.box.yMin = std::min(stats.box.yMin, point.y);
                stats.box.yMax = std::max(stats.box.yMax, point.y);
            }
        }
    }
    if (stats.count > 0) {
        stats.meanX /= stats.count;
        stats.meanY /= stats.count;
        stats.meanZ /= stats.count;
    }
    return stats;
}

class LogoFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        stage::ResetScene();
        std::string error;
        // Every frame drawn with OpenGL, as the plain frame is, so that the
        // two are alike to the bit.
        setenv("VELMORA_COMPOSITE", "0", 1);
        m_renderer = HeadlessRenderer::Create(720, 576, 25, error);
        unsetenv("VELMORA_COMPOSITE");
        ASSERT_TRUE(m_renderer) << error;
    }
    void TearDown() override { stage::ResetScene(); }

    Logo& addLogo(const std::string& text, const std::string& fontFile = "")
    {
        createLogo();
        Logo& logo = *g_logoList.back();
        logo.text = text;
        if (!fontFile.empty())
            logo.fontFile = fontFile;
        return logo;
    }

    // Draws one frame, as the timer would, and returns its pixels.
    Image frame(bool guides = false)
    {
        stage::FrameOptions options;
        options.guides = guides;
        Image image;
        image.width = 720;
        image.height = 576;
        image.rgba = m_renderer->drawFrame(StageCamera(), options);
        m_renderer->tick();
        return image;
    }

    // The frame OpenGL draws of the logo as it stands, straight into the
    // frame with its kept fill, moving nothing on.
    Image straightFrame()
    {
        stage::FrameOptions options;
        options.guides = false;
        options.ticks = 0;
        stage::Draw(StageCamera(), options);
        return readFrame();
    }

    // The same frame drawn the plain way from the points the logo frame
    // left in g_logoGlyphs: an empty stage, then each contour as a line
    // loop and each entry tessellated at its placed points, in immediate
    // mode, as nothing were kept from an earlier frame.
    Image plainFrame(const Logo& logo)
    {
        std::vector<std::unique_ptr<Logo>> logos;
        logos.swap(g_logoList);
        stage::FrameOptions options;
        options.guides = false;
        stage::Draw(StageCamera(), options);
        logos.swap(g_logoList);
        glLineWidth(logo.outlineWidth);
        glColor4f(logo.outlineColour.red, logo.outlineColour.green, logo.outlineColour.blue, logo.outlineColour.alpha);
        for (const auto& entry : g_logoGlyphs) {
            for (int c = 0; c < entry->contourCount(); ++c) {
                const GlyphContour* contour = entry->contour(c);
                if (contour->count < 1)
                    continue;
                glBegin(GL_LINE_LOOP);
                for (int p = 0; p < contour->count; ++p)
                    glVertex3d(contour->points[p].x, contour->points[p].y, contour->points[p].z);
                glEnd();
            }
        }
        glLineWidth(1.0f);
        glColor4f(logo.fillColour.red, logo.fillColour.green, logo.fillColour.blue, logo.fillColour.alpha);
        for (const auto& entry : g_logoGlyphs)
            GlyphTessellator(entry.get()).tessellate();
        return readFrame();
    }

    static Image readFrame()
    {
        Image image;
        image.width = 720;
        image.height = 576;
        image.rgba.resize(720 * 576 * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 720, 576, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
        // Top row first, as frames are read back; alpha is 255 throughout.
        std::vector<std::uint8_t> row(720 * 4);
        for (int top = 0, bottom = 575; top < bottom; ++top, --bottom) {
            std::memcpy(row.data(), image.at(0, top), row.size());
            std::memcpy(const_cast<std::uint8_t*>(image.at(0, top)), image.at(0, bottom), row.size());
            std::memcpy(const_cast<std::uint8_t*>(image.at(0, bottom)), row.data(), row.size());
        }
        for (std::size_t i = 3; i < image.rgba.size(); i += 4)
            image.rgba[i] = 255;
        return image;
    }

    // The camera looks straight at the stage, so a stage point lands here.
    static PixelPoint at(double x, double y) { return ProjectStagePoint(x, y, 0, StageCamera(), 720, 576); }

    RecordingServices m_services;
    std::unique_ptr<HeadlessRenderer> m_renderer;
};

// Pixels that differ between two frames.
int differing(const Image& a, const Image& b)
{
    int count = 0;
    for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); i += 4)
        count += std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0;
    return count + (a.rgba.size() != b.rgba.size());
}

// What places a logo on the stage and what it is made of, to draw it again
// from nothing.
struct LogoState {
    std::string text;
    // Empty for the default face.
    std::string fontFile;
    double precision = 4.0;
    float angleX = 0, angleY = 0, angleZ = 0;

    void applyTo(Logo& logo) const
    {
        logo.text = text;
        if (!fontFile.empty())
            logo.fontFile = fontFile;
        logo.shape.precision = precision;
        logo.angleX = angleX;
        logo.angleY = angleY;
        logo.angleZ = angleZ;
        logo.scale = 0.8f;
        logo.height = 0.5;
        logo.pivotOffsetX = 20;
        logo.pivotOffsetY = -10;
        logo.pivotOffsetZ = 5;
        logo.spinSpeedX = logo.spinSpeedY = logo.spinSpeedZ = 0;
    }
};

// A logo spinning from frame to frame, its face, contours and fill kept,
// draws every frame as a logo made for that frame alone draws it, and,
// drawn by OpenGL, as the contours of the frame fill and outline when
// tessellated afresh: the kept glyphs change nothing in the picture. Holes, cubic outlines and a
// contour that crosses itself are among the glyphs. The kept fill keeps
// the triangles of the flat layout, while a turned logo tessellated
// afresh may be cut into other triangles over the same area; where two
// of them meet, a pixel on their shared edge can be covered twice or
// once, so the plain drawing may differ in a few pixels: in up to four.
TEST_F(LogoFrame, KeptGlyphsDrawEveryFrameAsAFreshLogoDoes)
{
    const std::vector<LogoState> cases = {
        {"Velmora&e", "", 4.0},
        {"\u03A9\u03BC\u03AD\u03B3\u03B1 \u0645\u0631\u062D\u0628\u0627", "", 4.0},
        {"ABC", kFonts + "cubic.otf", 4.0},
        {"ABCDEFG", kFonts + "contours.ttf", 1.5},
    };
    for (const LogoState& start : cases) {
        SCOPED_TRACE(start.text);
        stage::ResetScene();
        createLogo();
        Logo& spinning = *g_logoList.back();
        start.applyTo(spinning);
        spinning.spinSpeedX = 4;
        spinning.spinSpeedY = 23;
        spinning.spinSpeedZ = 9;
        std::vector<LogoState> states;
        std::vector<Image> kept;
        for (int k = 0; k < 6; ++k) {
            LogoState now = start;
            now.angleX = spinning.angleX;
            now.angleY = spinning.angleY;
            now.angleZ = spinning.angleZ;
            states.push_back(now);
            const Image straight = straightFrame();
            const Image plain = plainFrame(spinning);
            EXPECT_LE(differing(straight, plain), 4) << "frame " << k;
            kept.push_back(frame());
            EXPECT_GT(kept.back().countBrighterThan(0), 100) << "frame " << k;
        }
        for (std::size_t k = 0; k < states.size(); ++k) {
            stage::ResetScene();
            createLogo();
            states[k].applyTo(*g_logoList.back());
            EXPECT_EQ(differing(kept[k], frame()), 0) << "frame " << k;
        }
    }
}

// Whatever a logo is built from can change between two frames: the text,
// the precision, the font file named, or the bytes of the same file,
// rewritten, even with its old date put back. The very next frame shows
// the change, drawn as a logo made for it alone draws it.
TEST_F(LogoFrame, AnyChangeToWhatTheGlyphsComeFromShowsOnTheNextFrame)
{
    // Another run of the suite may be under way on the same machine.
    const std::filesystem::path folder
        = std::filesystem::path(::testing::TempDir()) / ("velmora-logo-change-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string face = (folder / "face.otf").string();
    const auto rewrite = [&](const std::string& from, bool keepDate) {
        struct stat before {};
        ::stat(face.c_str(), &before);
        std::filesystem::copy_file(from, face, std::filesystem::copy_options::overwrite_existing);
        if (keepDate) {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, face.c_str(), times, 0), 0);
        }
    };
    struct Step {
        const char* what;
        LogoState state;
        std::function<void()> files;
    };
    const std::vector<Step> steps = {
        {"first frame", {"ABC", face}, [&] { rewrite(kFonts + "cubic.otf", false); }},
        {"turned", {"ABC", face, 4.0, 10, 30, 20}, [] {}},
        {"nothing changed", {"ABC", face, 4.0, 10, 30, 20}, [] {}},
        {"new text", {"CAB", face, 4.0, 10, 30, 20}, [] {}},
        {"coarser curves", {"CAB", face, 30.0, 10, 30, 20}, [] {}},
        {"file rewritten", {"CAB", face, 30.0, 10, 30, 20}, [&] { rewrite(kFonts + "contours.ttf", false); }},
        {"rewritten with its old date", {"CAB", face, 30.0, 10, 30, 20},
         [&] { rewrite(kFonts + "cubic.otf", true); }},
        {"another file", {"CAB", kFonts + "contours.ttf", 30.0, 10, 30, 20}, [] {}},
        {"file removed", {"CAB", face, 30.0, 10, 30, 20}, [&] { std::filesystem::remove(face); }},
    };

    std::vector<Image> fresh;
    for (const Step& step : steps) {
        step.files();
        stage::ResetScene();
        createLogo();
        step.state.applyTo(*g_logoList.back());
        fresh.push_back(frame());
    }
    EXPECT_EQ(fresh.back().countBrighterThan(0), 0) << "no file, nothing drawn";

    stage::ResetScene();
    createLogo();
    Logo& logo = *g_logoList.back();
    for (std::size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(steps[k].what);
        steps[k].files();
        steps[k].state.applyTo(logo);
        const Image image = frame();
        EXPECT_EQ(differing(image, fresh[k]), 0);
        if (k > 0 && k != 2) {
            EXPECT_GT(differing(fresh[k], fresh[k - 1]), 0) << "the change is one that shows";
        }
    }
    ASSERT_FALSE(m_services.messages.empty());
    EXPECT_EQ(m_services.messages.back().text, face + ": no such file or directory");
    std::filesystem::remove_all(folder);
}

// A font truncated in place under a logo on the stage, as cp over it does
// for a moment, changes nothing: the face in memory goes on drawing and the
// logo spins on, with nothing to tell. A whole font put in its place is
// taken on the next frame.
TEST_F(LogoFrame, FontCutShortInUseKeepsTheLogoDrawingFromMemory)
{
    // Another run of the suite may be under way on the same machine.
    const std::filesystem::path folder
        = std::filesystem::path(::testing::TempDir()) / ("velmora-logo-cut-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string face = (folder / "face.ttf").string();
    std::filesystem::copy_file(kFonts + "contours.ttf", face);
    Logo& logo = addLogo("ABC", face);
    const Image whole = frame();
    EXPECT_GT(whole.countBrighterThan(0), 0);

    logo.spinSpeedZ = 1;
    ASSERT_EQ(::truncate(face.c_str(), 0), 0);
    EXPECT_GT(frame().countBrighterThan(0), 0);
    EXPECT_TRUE(m_services.messages.empty());
    EXPECT_EQ(logo.angleZ, 1);

    logo.spinSpeedZ = 0;
    logo.angleZ = 0;
    std::filesystem::copy_file(kFonts + "contours.ttf", face, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(differing(frame(), whole), 0);
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", face,
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_GT(differing(frame(), whole), 0) << "another whole font is taken";
    EXPECT_TRUE(m_services.messages.empty());
    std::filesystem::remove_all(folder);
}

// A logo draws at most kLogoTextLimit characters, whatever text it holds.
TEST_F(LogoFrame, TextBeyondTheLimitIsNotDrawn)
{
    Logo& logo = addLogo(std::string(kLogoTextLimit, 'A') + std::string(100000, 'B'));
    frame();
    EXPECT_EQ(g_logoGlyphs.size(), kLogoTextLimit);
    logo.text = "AB";
    frame();
    EXPECT_EQ(g_logoGlyphs.size(), 2u);
}

TEST_F(LogoFrame, NewLogoHasItsDefaults)
{
    createLogo();
    const Logo& logo = *g_logoList.back();
    EXPECT_EQ(logo.text, "LOGO");
    EXPECT_EQ(logo.fontFile, "LiberationSans-Regular.ttf");
    EXPECT_EQ(logo.fontDir.back(), '/');
    EXPECT_EQ(logo.fontPath, logo.fontDir + logo.fontFile);
    EXPECT_EQ(logo.height, 0.0);
    EXPECT_EQ(logo.outlineWidth, 3.0f);
    EXPECT_EQ(logo.scale, 1.0f);
    EXPECT_EQ(logo.outlineColour.red, 0.5f);
    EXPECT_EQ(logo.outlineColour.alpha, 0.8f);
    EXPECT_EQ(logo.fillColour.green, 0.7f);
    EXPECT_EQ(logo.fillColour.blue, 0.2f);
    EXPECT_EQ(logo.angleY, 0.0f);
    EXPECT_EQ(logo.pivotOffsetZ, 0);
}

TEST_F(LogoFrame, CreatingAnotherLogoKeepsTheCurrentOne)
{
    addLogo("FIRST");
    addLogo("SECOND");
    EXPECT_EQ(g_logoList.size(), 2u);
    EXPECT_EQ(g_currentLogoIndex, 0);
    frame();
    EXPECT_EQ(g_logoGlyphs.size(), 5u) << "the first logo is the one drawn";
}

// The point centroid, not the area's centre, sits on the stage centre, and
// the fill lands where the projection puts those points.
TEST_F(LogoFrame, PointCentroidOnTheStageCentreAndFillWhereItProjects)
{
    addLogo("LOGO");
    const Image image = frame();
    const PointStats stats = pointStats();
    ASSERT_GT(stats.count, 0);
    EXPECT_NEAR(stats.meanX, 360, 1e-3);
    EXPECT_NEAR(stats.meanY, 288, 1e-3);
    EXPECT_EQ(stats.meanZ, 0);

    const PixelPoint topLeft = at(stats.box.xMin, stats.box.yMax);
    const PixelPoint bottomRight = at(stats.box.xMax, stats.box.yMin);
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.at(x, y);
            if (std::max({p[0], p[1], p[2]}) == 0)
                continue;
            const bool within = x >= topLeft.x - 3 && x <= bottomRight.x + 3 && y >= topLeft.y - 3 && y <= bottomRight.y + 3;
            (within ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 2000);
    EXPECT_EQ(outside, 0);
}

// The fill is the fill colour over black through the stage's blending; the
// outline's outer half is the outline colour over black; a hole stays open.
TEST_F(LogoFrame, FillAndOutlineCarryTheirBlendedColoursAndHolesStayOpen)
{
    addLogo("I");
    Image image = frame();
    const PointStats stem = pointStats();
    const PixelPoint middle = at(stem.meanX, stem.meanY);
    const std::uint8_t* fill = image.at(static_cast<int>(middle.x), static_cast<int>(middle.y));
    EXPECT_NEAR(fill[0], 204, 3);
    EXPECT_NEAR(fill[1], 143, 3);
    EXPECT_NEAR(fill[2], 41, 3);

    // Just outside the left edge only the outline is drawn: the outline
    // colour over black, at most 0.8 of (0.5, 0.7, 0.9), less where the
    // smoothed line does not cover the whole pixel.
    const PixelPoint edge = at(stem.box.xMin, stem.meanY);
    const std::uint8_t* outline = image.at(static_cast<int>(std::floor(edge.x)) - 1, static_cast<int>(middle.y));
    EXPECT_GT(outline[2], 120);
    EXPECT_LE(outline[2], 185);
    EXPECT_NEAR(outline[0] / double(outline[2]), 0.5 / 0.9, 0.03);
    EXPECT_NEAR(outline[1] / double(outline[2]), 0.7 / 0.9, 0.03);

    stage::ResetScene();
    addLogo("O");
    image = frame();
    const PointStats ring = pointStats();
    const PixelPoint hole = at(ring.meanX, ring.meanY);
    EXPECT_EQ(image.brightestNear(hole.x, hole.y, 8), 0) << "the inside of the O is not filled";
    const PixelPoint band = at(ring.box.xMin + 8, ring.meanY);
    EXPECT_NEAR(image.at(static_cast<int>(band.x), static_cast<int>(band.y))[0], 204, 3);
}

TEST_F(LogoFrame, SpinAdvancesAfterEachDraw)
{
    Logo& logo = addLogo("L");
    logo.spinSpeedY = 10;
    logo.angleY = 340;
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        frame();
        seen.push_back(logo.angleY);
    }
    EXPECT_EQ(seen, (std::vector<float>{350, 360, 370, 20}));
}

TEST(LogoSpin, WrapsAFullTurnEitherWayBeforeAddingTheSpeed)
{
    struct Case {
        float start;
        float speed;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {350, 10, {360, 370, 20, 30}},
        {-350, -10, {-360, -370, -20, -30}},
        {0, -5, {-5, -10, -15, -20}},
        {360, 0, {360, 360}},
        {-360, 0, {-360, -360}},
        {361, 0, {1, 1}},
        {-361, 0, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Logo logo;
        logo.angleZ = c.start;
        logo.spinSpeedZ = c.speed;
        std::vector<float> seen;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            logo.advanceSpin();
            seen.push_back(logo.angleZ);
        }
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(LogoSpin, NegativeSpeedStillTurnsAfterMillionsOfFrames)
{
    Logo logo;
    logo.spinSpeedX = -7;
    for (int frame = 0; frame < 5'000'000; ++frame)
        logo.advanceSpin();
    EXPECT_GE(logo.angleX, -367.0f);
    EXPECT_LE(logo.angleX, 0.0f);
    const float before = logo.angleX;
    logo.advanceSpin();
    const float step = logo.angleX - before;
    EXPECT_TRUE(step == -7.0f || step == 353.0f) << step;
}

TEST_F(LogoFrame, ZAngleOf90TurnsClockwise)
{
    Logo& logo = addLogo("LO");
    frame();
    const PointStats right = pointStats(1);
    ASSERT_GT(right.meanX, 360);
    logo.angleZ = 90;
    frame();
    const PointStats turned = pointStats(1);
    // (x, y) about the pivot becomes (y, -x): right of it becomes below it.
    EXPECT_NEAR(turned.meanY, 288 - (right.meanX - 360), 1e-3);
    EXPECT_NEAR(turned.meanX, 360 + (right.meanY - 288), 1e-3);
}

TEST_F(LogoFrame, ScaleHeightAndPivot)
{
    Logo& logo = addLogo("LOGO");
    frame();
    const Box plain = pointStats().box;

    logo.height = 1;
    frame();
    const Box tall = pointStats().box;
    EXPECT_NEAR(tall.height(), 2 * plain.height(), 1e-3);
    EXPECT_NEAR(tall.width(), plain.width(), 1e-3);

    // With no rotation the pivot does not show.
    logo.height = 0;
    logo.pivotOffsetX = 40;
    logo.pivotOffsetY = -30;
    frame();
    const Box pivoted = pointStats().box;
    EXPECT_NEAR(pivoted.xMin, plain.xMin, 1e-3);
    EXPECT_NEAR(pivoted.yMax, plain.yMax, 1e-3);

    // Scale 0 collapses every point onto the pivot.
    logo.scale = 0;
    logo.pivotOffsetZ = 5;
    frame();
    const PointStats collapsed = pointStats();
    EXPECT_EQ(collapsed.box.xMin, 400);
    EXPECT_EQ(collapsed.box.xMax, 400);
    EXPECT_EQ(collapsed.box.yMin, 258);
    EXPECT_EQ(collapsed.box.yMax, 258);
    EXPECT_EQ(collapsed.meanZ, 5);
}

TEST_F(LogoFrame, CharacterWithoutAGlyphTakesNoRoom)
{
    Logo& logo = addLogo("AB", kFonts + "missing-glyph.ttf");
    frame();
    const double gap = pointStats(1).box.xMin - pointStats(0).box.xMin;
    EXPECT_NEAR(gap, 120, 1e-6) << "two 96-unit squares at 90 points";

    logo.text = "AxB";
    frame();
    ASSERT_EQ(g_logoGlyphs.size(), 3u);
    EXPECT_EQ(g_logoGlyphs[1]->contourCount(), 0);
    EXPECT_NEAR(pointStats(2).box.xMin - pointStats(0).box.xMin, gap, 1e-6);
}

// A logo's text is UTF-8 and laid out as raster text is: joined Arabic
// from a face that has it when the logo's own face lacks it, and only a
// character no face has drawn as the face's box.
TEST_F(LogoFrame, TextIsShapedWithFacesThatHaveItsCharacters)
{
    addLogo("Ab \u0645\u0631\u062D\u0628\u0627");
    frame();
    ASSERT_EQ(g_logoGlyphs.size(), 8u);
    int drawn = 0;
    for (const auto& entry : g_logoGlyphs)
        drawn += entry->contourCount() > 0;
    EXPECT_EQ(drawn, 7) << "every glyph but the space";
    // In display order: the Latin letters, then the Arabic word, whose
    // last letter stands leftmost.
    EXPECT_LT(pointStats(0).box.xMin, pointStats(1).box.xMin);
    EXPECT_LT(pointStats(1).box.xMax, pointStats(3).box.xMin);
    EXPECT_LT(pointStats(3).box.xMax, pointStats(7).box.xMin + 1);
}

TEST_F(LogoFrame, GlyphListFollowsTheText)
{
    Logo& logo = addLogo("LOGO");
    frame();
    EXPECT_EQ(g_logoGlyphs.size(), 4u);
    logo.text = "LO";
    frame();
    EXPECT_EQ(g_logoGlyphs.size(), 2u);
    logo.text = "   ";
    Image image = frame();
    EXPECT_EQ(g_logoGlyphs.size(), 3u);
    EXPECT_EQ(pointStats().count, 0);
    EXPECT_EQ(image.countBrighterThan(0), 0);
    logo.text = "";
    image = frame();
    EXPECT_TRUE(g_logoGlyphs.empty());
    EXPECT_EQ(image.countBrighterThan(0), 0);
}

// A missing font file is told once, after the frame, naming the full path
// and the reason;
// the stage stays empty and the logo goes on spinning.
TEST_F(LogoFrame, MissingFontIsReportedOnceWithItsPath)
{
    Logo& logo = addLogo("LOGO", "/nowhere/gone.ttf");
    logo.spinSpeedZ = 2;
    Image image;
    for (int i = 0; i < 3; ++i)
        image = frame();
    ASSERT_EQ(m_services.messages.size(), 1u);
    EXPECT_EQ(m_services.messages[0].text, "/nowhere/gone.ttf: no such file or directory");
    EXPECT_EQ(m_services.messages[0].caption, "");
    EXPECT_EQ(image.countBrighterThan(0), 0);
    EXPECT_EQ(logo.angleZ, 6);

    // Another failing path is told; going back to the first tells it again.
    logo.fontFile = "/nowhere/other.ttf";
    frame();
    logo.fontFile = "/nowhere/gone.ttf";
    frame();
    frame();
    ASSERT_EQ(m_services.messages.size(), 3u);
    EXPECT_EQ(m_services.messages[1].text, "/nowhere/other.ttf: no such file or directory");
    EXPECT_EQ(m_services.messages[2].text, "/nowhere/gone.ttf: no such file or directory");

    // Once the path has opened, a later failure of it is told again.
    logo.fontFile = "gone.ttf";
    logo.fontDir = kFonts + "../";
    frame();
    EXPECT_EQ(m_services.messages.size(), 4u);
    logo.fontDir = kFonts;
    logo.fontFile = "missing-glyph.ttf";
    frame();
    logo.fontFile = "/nowhere/gone.ttf";
    frame();
    EXPECT_EQ(m_services.messages.size(), 5u);
}

// A font file that is there but cannot be used is told with the reason;
// the stage stays empty as for a missing file.
TEST_F(LogoFrame, BitmapFontIsReportedWithWhy)
{
    addLogo("LOGO", kFonts + "bitmap.bdf");
    const Image image = frame();
    ASSERT_EQ(m_services.messages.size(), 1u);
    EXPECT_EQ(m_services.messages[0].text,
              kFonts + "bitmap.bdf: a bitmap font, without the outlines that logos and text are drawn from");
    EXPECT_EQ(image.countBrighterThan(0), 0);
}

// A face number after the path picks the face of a collection: 'A' is a
// box 96 units wide in the first face and 24 in the second, 1.25 pixels a
// unit at 90 points.
TEST_F(LogoFrame, FaceOfACollectionIsDrawnFromItsNumber)
{
    Logo& logo = addLogo("A", kFonts + "pair.ttc");
    frame();
    EXPECT_NEAR(pointStats().box.width(), 120, 1e-3);
    logo.fontFile = kFonts + "pair.ttc#1";
    const Image image = frame();
    EXPECT_NEAR(pointStats().box.width(), 30, 1e-3);
    EXPECT_GT(image.countBrighterThan(0), 0);
    EXPECT_TRUE(m_services.messages.empty());
}

}
