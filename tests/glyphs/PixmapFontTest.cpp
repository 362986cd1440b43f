/*
 * Tests raster text. A face's glyphs become gray coverage pixmaps, and those pixmaps become
 * coloured RGBA images. Widths are summed from advances. A pixmap font draws a string at the
 * current raster position in a headless OpenGL context. Pixmaps are checked against FreeType's own
 * rendering of the same glyph, and drawn frames are read back and compared with pixel positions
 * worked out from the fixtures, with glyph-by-glyph drawing, or with a freshly made font. The
 * RasterText fixture shifts an orthographic projection so that the object-space origin can sit at
 * a fractional window position, and it blends by source alpha.
 */
#include "EglHeadlessSurface.h"
#include "FTFaceFile.h"
#include "FTGlyphPixmap.h"
#include "FTGlyphSlot.h"
#include "FTPixmapGlyphTable.h"
#include "FTSizedFace.h"
#include "GlyphFixtures.h"
#include "PixmapFont.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using fixtures::font;

// A face sized as the raster font sizes it, with a table of pixmaps.
using PixmapFace = fixtures::FaceWith<FTPixmapGlyphTable>;

// Gray rows are stored bottom row first, cols bytes apart, so row 0 is the glyph's lowest row.
int level(const FTGlyphPixmap& pixmap, int x, int rowFromBottom)
{
    return pixmap.gray[static_cast<std::size_t>(rowFromBottom) * pixmap.cols + x];
}

TEST(FTGlyphPixmap, CoverageIsFreeTypesOwnRendering)
{
    struct Case {
        std::string path;
        int points;
        char code;
    };
    const Case cases[] = {
        {fixtures::kLiberationSans, 20, 'g'},
        {fixtures::kLiberationSans, 20, 'W'},
        {fixtures::kLiberationSans, 72, 'Q'},
        {fixtures::kDejaVuSans, 13, '@'},
        {font("contours.ttf"), 18, 'E'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.points) + " '" + c.code + "'");
        PixmapFace face;
        ASSERT_TRUE(face.load(c.path, c.points));
        const FTGlyphPixmap* pixmap = face.table->pixmap(c.code);
        ASSERT_NE(pixmap, nullptr);
        const FTGlyphMetrics& metrics = face.table->glyph(c.code)->metrics();
        EXPECT_EQ(pixmap->advance, metrics.advance);
        EXPECT_EQ(pixmap->xMin, metrics.xMin);
        EXPECT_EQ(pixmap->yMin, metrics.yMin);
        // Rows are padded to a multiple of four pixels, by fewer than four pixels.
        EXPECT_EQ(pixmap->cols % 4, 0);
        EXPECT_GE(pixmap->cols, pixmap->width);
        EXPECT_LT(pixmap->cols, pixmap->width + 4);

        FT_Face ftFace = face.faceFile.handle();
        ASSERT_TRUE(face.sizedFace->activate());
        ASSERT_EQ(FT_Load_Glyph(ftFace, face.faceFile.glyphIndex(c.code), FT_LOAD_DEFAULT | FT_LOAD_RENDER), 0);
        const FT_Bitmap& own = ftFace->glyph->bitmap;
        ASSERT_EQ(pixmap->width, static_cast<int>(own.width));
        ASSERT_EQ(pixmap->rows, static_cast<int>(own.rows));
        // xMin and yMin are in 26.6. Flooring xMin to pixels gives FreeType's bitmap_left, and the
        // bottom pixel plus the row count gives bitmap_top.
        EXPECT_EQ(std::floor(pixmap->xMin / 64.0), ftFace->glyph->bitmap_left);
        EXPECT_EQ(std::floor(pixmap->yMin / 64.0) + pixmap->rows, ftFace->glyph->bitmap_top);
        int inked = 0;
        std::array<bool, 256> levels{};
        for (int row = 0; row < pixmap->rows; ++row) {
            for (int x = 0; x < pixmap->width; ++x) {
                const int expected = own.buffer[row * own.pitch + x];
                // FreeType's buffer runs top row first, while the pixmap runs bottom row first,
                // hence rows - 1 - row.
                ASSERT_EQ(level(*pixmap, x, pixmap->rows - 1 - row), expected) << "x " << x << " row " << row;
                inked += expected > 0;
                levels[static_cast<std::size_t>(expected)] = true;
            }
        }
        EXPECT_GT(inked, 10);
        // The simple contour fixture is left out; real glyphs' anti-aliased edges give more than
        // 20 distinct levels.
        if (c.path != font("contours.ttf")) {
            EXPECT_GT(std::count(levels.begin(), levels.end(), true), 20) << "edges in many shades";
        }
    }
}

TEST(FTGlyphPixmap, TenPixelWideGlyphHasRowsTwelvePixelsApart)
{
    PixmapFace face;
    ASSERT_TRUE(face.load(font("contours.ttf"), 18));
    const FTGlyphPixmap* arch = face.table->pixmap('E');
    ASSERT_NE(arch, nullptr);
    EXPECT_EQ(arch->width, 10);
    // A width of 10 rounds up to 12, the next multiple of four, and gray holds cols by rows bytes.
    EXPECT_EQ(arch->cols, 12);
    EXPECT_EQ(arch->gray.size(), static_cast<std::size_t>(12 * arch->rows));
}

TEST(FTGlyphPixmap, SpaceHasAnAdvanceButNoImage)
{
    PixmapFace face;
    ASSERT_TRUE(face.load(font("advances.ttf"), 72));
    FTGlyphPixmap* space = face.table->pixmap(' ');
    ASSERT_NE(space, nullptr);
    // A glyph with no ink keeps an empty gray buffer and gives no coloured image, yet its advance
    // still counts toward width.
    EXPECT_TRUE(space->gray.empty());
    EXPECT_EQ(space->coloured(255, 255, 255, 255), nullptr);
    EXPECT_EQ(space->advance, 10 * 64);
    EXPECT_EQ(face.table->width(" "), 10);
}

TEST(FTGlyphPixmap, AlphaAloneIsScaledByCoverageAndKeptPerColour)
{
    PixmapFace face;
    ASSERT_TRUE(face.load(fixtures::kLiberationSans, 20));
    FTGlyphPixmap& a = *face.table->pixmap('a');
    ASSERT_FALSE(a.gray.empty());
    EXPECT_TRUE(a.rgba.empty()) << "no colour asked for yet";

    // The RGBA image is built on first request for a colour, with rows cols pixels wide like gray.
    const std::uint8_t* image = a.coloured(200, 100, 50, 127);
    ASSERT_NE(image, nullptr);
    int edges = 0;
    for (int row = 0; row < a.rows; ++row) {
        for (int x = 0; x < a.cols; ++x) {
            const std::uint8_t* pixel = image + (static_cast<std::size_t>(row) * a.cols + x) * 4;
            if (x >= a.width) {
                EXPECT_EQ(pixel[3], 0) << "the spare pixels of a row stay empty";
                continue;
            }
            const int l = level(a, x, row);
            // Alpha is the requested alpha scaled by coverage and rounded: level 255 gives 127,
            // and level 128 gives (127*128+127)/255 = 64.
            const int alpha = (127 * l + 127) / 255;
            ASSERT_EQ(pixel[3], alpha);
            if (alpha == 0)
                continue;
            edges += l > 0 && l < 255;
            // Blending applies the coverage to the colour; the image keeps it whole.
            ASSERT_EQ(pixel[0], 200);
            ASSERT_EQ(pixel[1], 100);
            ASSERT_EQ(pixel[2], 50);
        }
    }
    EXPECT_GT(edges, 10);

    // The same colour again gives the image as it is, not built anew: a mark
    // made in it survives. Another colour builds it again.
    a.rgba[0] = 1;
    a.coloured(200, 100, 50, 127);
    EXPECT_EQ(a.rgba[0], 1);
    a.coloured(255, 0, 0, 255);
    EXPECT_NE(a.rgba[0], 1);
    // colour holds the colour the current image was built for, which is what the reuse check
    // compares.
    EXPECT_EQ(a.colour, (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

TEST(FTPixmapGlyphTable, WidthSumsTheAdvancesBeforeDividing)
{
    PixmapFace liberation;
    ASSERT_TRUE(liberation.load(fixtures::kLiberationSans, 20));
    const int a = liberation.table->glyph('a')->advance();
    const int b = liberation.table->glyph('b')->advance();
    // The advances are summed in 26.6 and divided by 64 once for the whole string.
    EXPECT_EQ(liberation.table->width("ab"), (a + b) / 64);
    EXPECT_EQ(liberation.table->width(""), 0);

    PixmapFace advances;
    ASSERT_TRUE(advances.load(font("advances.ttf"), 72));
    // In this fixture 'C' advances 100 pixels and '1' one, giving 101, and ten C's plus '1' give
    // 1001.
    EXPECT_EQ(advances.table->width("C1"), 101);
    EXPECT_EQ(advances.table->width("CCCCCCCCCC1"), 1001);
}

TEST(FTPixmapGlyphTable, CodeWithoutAGlyphIsTriedOnceAndAddsNothing)
{
    PixmapFace face;
    ASSERT_TRUE(face.load(font("missing-glyph.ttf"), 72));
    ASSERT_EQ(face.table->glyph('x'), nullptr);
    // The first load of a code with no glyph fails. The second returns true because the code is
    // remembered as tried, though there is still no pixmap.
    EXPECT_FALSE(face.table->loadPixmap('x'));
    EXPECT_TRUE(face.table->loadPixmap('x')) << "tried before";
    EXPECT_EQ(face.table->pixmap('x'), nullptr);
    // A code with no glyph adds no advance to the width.
    EXPECT_EQ(face.table->width("AxB"), face.table->width("AB"));
    EXPECT_EQ(face.table->pixmap(-1), nullptr);
    EXPECT_EQ(face.table->pixmap(256), nullptr);

    FTPixmapGlyphTable notCreated(face.sizedFace.get());
    // A table that was never created gives no pixmaps, cannot load and measures 0.
    EXPECT_EQ(notCreated.pixmap('A'), nullptr);
    EXPECT_FALSE(notCreated.loadPixmap('A'));
    EXPECT_EQ(notCreated.width("AB"), 0);
}

// A 400 by 200 surface whose object-space origin sits at a chosen window
// position, blending as the stage does.
class RasterText : public ::testing::Test {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 200;

    void SetUp() override
    {
        std::string error;
        m_surface = EglHeadlessSurface::Create(kWidth, kHeight, error);
        ASSERT_TRUE(m_surface) << error;
        glViewport(0, 0, kWidth, kHeight);
        // The origin starts at the window's bottom-left corner; the modelview is reset after
        // origin() leaves it current.
        origin(0, 0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        clear();
    }

    static void origin(double x, double y)
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Shifting the ortho box by (x, y) maps object-space (0, 0) to window position (x, y),
        // which may fall between pixel centres.
        glOrtho(-x, kWidth - x, -y, kHeight - y, -1, 1);
        glMatrixMode(GL_MODELVIEW);
    }

    static void clear()
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Window pixels, bottom row first, red channel.
    std::vector<int> frame()
    {
        std::vector<std::uint8_t> rgba;
        m_surface->readPixels(rgba);
        std::vector<int> red(static_cast<std::size_t>(kWidth * kHeight));
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                red[static_cast<std::size_t>(y * kWidth + x)] = rgba[(static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x) * 4];
        }
        return red;
    }

    static int at(const std::vector<int>& red, int x, int y) { return red[static_cast<std::size_t>(y * kWidth + x)]; }

    bool open(const std::string& path, int points)
    {
        m_font.setFace(&m_faceFile);
        // If the open fails, && skips create, so open() reports false without building the font.
        return m_faceFile.open(path.c_str()) && m_font.create(points);
    }

    std::unique_ptr<EglHeadlessSurface> m_surface;
    FTFaceFile m_faceFile;
    PixmapFont m_font;
};

// The first glyph's origin lands at the offset from the origin's window
// position; a fractional position takes the pixels whose centres it covers.
TEST_F(RasterText, GlyphsLandAtTheOffsetFromTheOrigin)
{
    ASSERT_TRUE(open(font("advances.ttf"), 72));
    struct Case {
        double originX, originY;
        int left, bottom;
    };
    // Text at (100, 50) with the origin at (20.3, 10.6) starts at 120.3, 60.6. Pixel 120's centre,
    // 120.5, lies past 120.3, so it is the first lit column. Pixel 60's centre, 60.5, lies below
    // 60.6, so 61 is the first lit row.
    const Case cases[] = {
        {0, 0, 100, 50},
        {20.3, 10.6, 120, 61},
        {5.7, 0.4, 106, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.originX) + ", " + std::to_string(c.originY));
        origin(c.originX, c.originY);
        clear();
        glColor4f(1, 1, 1, 1);
        m_font.output(100, 50, "C C");
        const std::vector<int> red = frame();
        // 'C' is 100 by 64, the space 10 wide, then another 'C'.
        for (const auto& [x, y, lit] : std::vector<std::tuple<int, int, bool>>{
                 {c.left, c.bottom, true}, {c.left + 99, c.bottom + 63, true}, {c.left - 1, c.bottom, false},
                 {c.left, c.bottom - 1, false}, {c.left, c.bottom + 64, false}, {c.left + 100, c.bottom, false},
                 {c.left + 109, c.bottom, false}, {c.left + 110, c.bottom, true}, {c.left + 209, c.bottom, true},
                 {c.left + 210, c.bottom, false}}) {
            EXPECT_EQ(at(red, x, y), lit ? 255 : 0) << "pixel " << x << ", " << y;
        }
    }

    // With the origin outside the view volume the raster position is not
    // valid, and nothing is drawn even where the text would be inside.
    origin(-0.5, 0);
    clear();
    m_font.output(100, 50, "C C");
    const std::vector<int> red = frame();
    // Every pixel keeps the clear value.
    EXPECT_EQ(std::count(red.begin(), red.end(), 0), static_cast<long>(red.size()));
}

// What drawing each glyph of the laid-out line on its own gives: the
// glyph's image in the current colour at its place in the line, one
// glDrawPixels per glyph.
void drawGlyphByGlyph(PixmapFont& font, int x, int y, const std::string& text,
                      const std::array<std::uint8_t, 4>& colour)
{
    // Alignment 4 matches the padded rows of each image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (const ShapedGlyph& shaped : font.shaped(text).glyphs) {
        FTGlyphPixmap* glyph = font.faceTable(shaped.face)->glyphPixmap(shaped.index);
        if (!glyph)
            continue;
        const std::uint8_t* image = glyph->coloured(colour[0], colour[1], colour[2], colour[3]);
        // Placing the raster position at the origin and then calling a zero-size glBitmap moves it
        // by the glyph's offset in window pixels without drawing. The offset is the line position
        // plus the shaped offset and xMin or yMin, divided by 64 from 26.6.
        glRasterPos2i(0, 0);
        glBitmap(0, 0, 0, 0, static_cast<float>(x) + static_cast<float>(shaped.x + glyph->xMin) / 64.0f,
                 static_cast<float>(y) + static_cast<float>(shaped.y + glyph->yMin) / 64.0f, nullptr);
        if (image) {
            // A row length of cols makes GL step over the padding while drawing only width pixels
            // of each row.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, glyph->cols);
            glDrawPixels(glyph->width, glyph->rows, GL_RGBA, GL_UNSIGNED_BYTE, image);
        }
    }
    // Setting row length back to 0 makes later unpacking read tight rows again.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

TEST_F(RasterText, OneImagePerStringGivesTheFrameOfOneImagePerGlyph)
{
    struct Case {
        std::string path;
        int points;
        std::string text;
        double originX, originY;
        // Glyphs whose ink overlaps are blended in one step instead of two.
        int tolerance;
    };
    const Case cases[] = {
        {fixtures::kLiberationSans, 20, "Velmora titles: quick brown fox, 2026! (g/j)", 37.37, 101.81, 0},
        {fixtures::kDejaVuSans, 13, "Anti-aliased raster text @ 13 points", 3.52, 40.49, 0},
        {font("advances.ttf"), 72, "WWC", 10.25, 10.75, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FTFaceFile faceFile;
        ASSERT_TRUE(faceFile.open(c.path.c_str()));
        PixmapFont pixmapFont;
        pixmapFont.setFace(&faceFile);
        ASSERT_TRUE(pixmapFont.create(c.points));
        origin(c.originX, c.originY);

        clear();
        glColor4f(1.0f, 0.8f, 0.3f, 0.7f);
        // These bytes are the glColor4f above times 255, truncated: 0.8 gives 204, 0.3 gives 76
        // and 0.7 gives 178.
        drawGlyphByGlyph(pixmapFont, 12, 20, c.text, {255, 204, 76, 178});
        const std::vector<int> glyphByGlyph = frame();

        clear();
        pixmapFont.output(12, 20, c.text);
        const std::vector<int> whole = frame();

        int lit = 0, worst = 0;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            lit += whole[i] > 0;
            // Only red is compared; worst is the largest difference at any pixel.
            worst = std::max(worst, std::abs(whole[i] - glyphByGlyph[i]));
        }
        EXPECT_GT(lit, 200);
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST_F(RasterText, PixelStoreAndAttributesComeBackAsTheyWere)
{
    ASSERT_TRUE(open(font("advances.ttf"), 72));
    // Unpack, zoom, transfer, texture and matrix-mode state get unusual values, so output must
    // draw as if they were unset and must leave them as found.
    glPixelStorei(GL_UNPACK_SWAP_BYTES, 1);
    glPixelStorei(GL_UNPACK_LSB_FIRST, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 2);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 3);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelZoom(2.0f, 3.0f);
    glPixelTransferf(GL_RED_SCALE, 0.5f);
    glPixelTransferf(GL_GREEN_BIAS, 0.25f);
    glEnable(GL_LINE_SMOOTH);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glMatrixMode(GL_PROJECTION);
    std::array<GLfloat, 16> projection{};
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());

    glColor4f(1, 1, 1, 1);
    // The trailing space puts an inkless glyph's advance into the raster position too.
    m_font.output(100, 50, "C1 ");

    struct Parameter {
        GLenum name;
        GLint value;
    };
    for (const Parameter& p : {Parameter{GL_UNPACK_SWAP_BYTES, 1}, Parameter{GL_UNPACK_LSB_FIRST, 1},
                               Parameter{GL_UNPACK_ROW_LENGTH, 7}, Parameter{GL_UNPACK_SKIP_ROWS, 2},
                               Parameter{GL_UNPACK_SKIP_PIXELS, 3}, Parameter{GL_UNPACK_ALIGNMENT, 2}}) {
        GLint value = -1;
        glGetIntegerv(p.name, &value);
        EXPECT_EQ(value, p.value) << std::hex << p.name;
    }
    GLfloat value = 0;
    glGetFloatv(GL_ZOOM_X, &value);
    EXPECT_EQ(value, 2.0f);
    glGetFloatv(GL_ZOOM_Y, &value);
    EXPECT_EQ(value, 3.0f);
    glGetFloatv(GL_RED_SCALE, &value);
    EXPECT_EQ(value, 0.5f);
    glGetFloatv(GL_GREEN_BIAS, &value);
    EXPECT_EQ(value, 0.25f);
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    // Texturing is off after output as before, while the bound texture and its mode are the ones
    // set above.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint state = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &state);
    EXPECT_EQ(state, static_cast<GLint>(texture));
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &state);
    EXPECT_EQ(state, GL_MODULATE);
    glGetIntegerv(GL_MATRIX_MODE, &state);
    EXPECT_EQ(state, GL_PROJECTION);
    std::array<GLfloat, 16> projectionAfter{};
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter.data());
    // The projection matrix matches the one read before output, element for element.
    EXPECT_EQ(projectionAfter, projection);
    glMatrixMode(GL_MODELVIEW);

    // The text itself was drawn unzoomed, untinted and unskipped, and the
    // raster position moved on by the advances: 100 + 1 + 10 pixels. (The
    // transfer applies to reading back too, so it goes first.)
    glPixelTransferf(GL_RED_SCALE, 1.0f);
    glPixelTransferf(GL_GREEN_BIAS, 0.0f);
    const std::vector<int> red = frame();
    // 'C' covers x 100 to 199 and y 50 to 113 unzoomed, so 202 lies past it and 114 above it.
    EXPECT_EQ(at(red, 100, 50), 255);
    EXPECT_EQ(at(red, 199, 113), 255);
    EXPECT_EQ(at(red, 202, 50), 0);
    EXPECT_EQ(at(red, 100, 114), 0);
    std::array<GLfloat, 4> raster{};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster.data());
    // 211 is 100 plus the advances 100, 1 and 10; y stays 50.
    EXPECT_FLOAT_EQ(raster[0], 211);
    EXPECT_FLOAT_EQ(raster[1], 50);
    // Neither drawing nor restoring raised a GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A string drawn again is drawn from the image kept for it: whatever
// changes between draws (colour, a fractional move, the text, the
// context itself) shows in the very next draw, exactly as a font that
// never drew before draws it.
TEST_F(RasterText, AStringDrawnAgainShowsEveryChangeAtOnce)
{
    ASSERT_TRUE(open(fixtures::kLiberationSans, 20));
    struct Step {
        const char* what;
        std::array<float, 4> colour;
        double originX, originY;
        const char* text;
        bool newContext;
    };
    // Each step changes one thing from the step before. Its frame must equal that of a font made
    // just for the step, which has nothing kept from earlier draws.
    const Step steps[] = {
        {"first draw", {1, 1, 1, 1}, 3, 4, "Kept text: 0123", false},
        {"the same again", {1, 1, 1, 1}, 3, 4, "Kept text: 0123", false},
        {"another colour", {0.6f, 0.2f, 1, 0.5f}, 3, 4, "Kept text: 0123", false},
        {"moved a whole pixel", {0.6f, 0.2f, 1, 0.5f}, 4, 4, "Kept text: 0123", false},
        {"moved a fraction", {0.6f, 0.2f, 1, 0.5f}, 4.4, 3.7, "Kept text: 0123", false},
        {"other text", {0.6f, 0.2f, 1, 0.5f}, 4.4, 3.7, "Kept text: 0124", false},
        {"a new context", {0.6f, 0.2f, 1, 0.5f}, 4.4, 3.7, "Kept text: 0124", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.newContext) {
            // Dropping the surface ends the old context, and SetUp makes a new one with the
            // fixture state, so the font draws in a context it has never drawn in.
            m_surface.reset();
            SetUp();
        }
        origin(step.originX, step.originY);
        glColor4fv(step.colour.data());

        clear();
        m_font.output(40, 80, step.text);
        const std::vector<int> kept = frame();

        FTFaceFile faceFile;
        ASSERT_TRUE(faceFile.open(fixtures::kLiberationSans.c_str()));
        PixmapFont fresh;
        fresh.setFace(&faceFile);
        ASSERT_TRUE(fresh.create(20));
        clear();
        fresh.output(40, 80, step.text);
        const std::vector<int> expected = frame();

        EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](int red) { return red > 0; }), 100);
        // Equality is exact: the kept image may not differ from the fresh one by even one level.
        EXPECT_EQ(kept, expected);
    }
}

// A font can go away while another program's context is current, as Qt's
// is after it composes the window: that context's textures stay, and the
// font's own are deleted in its context when it next draws text.
TEST_F(RasterText, AFontGoneOutsideDrawingLeavesOtherContextsAlone)
{
    std::string error;
    auto other = EglHeadlessSurface::Create(16, 16, error);
    ASSERT_TRUE(other) << error;
    // Creating the small surface makes its context current; it is remembered so the test can
    // switch back to it during destruction.
    const EGLContext otherContext = eglGetCurrentContext();
    GLuint othersTexture = 0;
    glGenTextures(1, &othersTexture);
    glBindTexture(GL_TEXTURE_2D, othersTexture);
    ASSERT_TRUE(glIsTexture(othersTexture));

    ASSERT_TRUE(m_surface->makeCurrent());
    GLuint ownTexture = 0;
    {
        FTFaceFile faceFile;
        ASSERT_TRUE(faceFile.open(fixtures::kLiberationSans.c_str()));
        PixmapFont goingAway;
        goingAway.setFace(&faceFile);
        ASSERT_TRUE(goingAway.create(20));
        glColor4f(1, 1, 1, 1);
        goingAway.output(40, 80, "Goes away");
        // The string's image is the one texture of this fresh context.
        for (GLuint name = 1; name < 64; ++name) {
            if (glIsTexture(name)) {
                EXPECT_EQ(ownTexture, 0u);
                ownTexture = name;
            }
        }
        ASSERT_NE(ownTexture, 0u);
        // The test needs both contexts to have given out the same first name, and asserts it.
        ASSERT_EQ(ownTexture, othersTexture) << "the same name in both contexts";
        // Behind Velmora's back, as Qt does it.
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, otherContext);
    }
    // The font was destroyed at the end of the block, while the other context was current.
    EXPECT_TRUE(glIsTexture(othersTexture)) << "the other context's texture of the same name is kept";

    ASSERT_TRUE(m_surface->makeCurrent());
    // The font's texture outlives it in its own context until text is next drawn there.
    EXPECT_TRUE(glIsTexture(ownTexture));
    ASSERT_TRUE(open(fixtures::kLiberationSans, 20));
    m_font.output(40, 80, "Draws on");
    EXPECT_FALSE(glIsTexture(ownTexture)) << "deleted by the next text drawn in its own context";
}

// Text drawn near the edge is cut there, the kept image with it.
TEST_F(RasterText, TextOverTheEdgeIsCutAtTheViewport)
{
    ASSERT_TRUE(open(font("advances.ttf"), 72));
    glColor4f(1, 1, 1, 1);
    // -50 comes again after 350, so a string drawn where it was drawn before must still be cut at
    // the left edge.
    for (const int left : {-50, 350, -50}) {
        SCOPED_TRACE(left);
        clear();
        glRasterPos2i(0, 0);
        // The zero-size glBitmap moves the valid raster position off the left of the viewport,
        // which glRasterPos with those coordinates would make invalid. output without coordinates
        // then draws at that position.
        glBitmap(0, 0, 0, 0, static_cast<float>(left), 50, nullptr);
        m_font.output("C");
        const std::vector<int> red = frame();
        // 'C' is a 100 by 64 block.
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= left && x < left + 100;
            // Row 60 lies inside the 64-row block that starts at y 50.
            EXPECT_EQ(at(red, x, 60), inside ? 255 : 0) << x;
        }
    }
}

TEST_F(RasterText, HalfAlphaGivesFullPixelsAlpha127AndHalfCoveredOnesHalfOfThat)
{
    ASSERT_TRUE(open(fixtures::kLiberationSans, 20));
    glColor4f(1, 1, 1, 0.5f);
    m_font.output(100, 50, "a");
    const FTGlyphPixmap& a = *m_font.faceTable(0)->glyphPixmap(m_font.shaped("a").glyphs.at(0).index);
    ASSERT_FALSE(a.rgba.empty());
    // Alpha 0.5 becomes byte 127, and the image is built for that colour.
    EXPECT_EQ(a.colour, (std::array<std::uint8_t, 4>{255, 255, 255, 127}));
    bool full = false, half = false;
    for (int row = 0; row < a.rows; ++row) {
        for (int x = 0; x < a.width; ++x) {
            // rgba shares gray's padded cols stride, four bytes a pixel.
            const std::uint8_t alpha = a.rgba[(static_cast<std::size_t>(row) * a.cols + x) * 4 + 3];
            if (level(a, x, row) == 255) {
                full = true;
                EXPECT_EQ(alpha, 127);
            } else if (level(a, x, row) >= 120 && level(a, x, row) <= 136) {
                half = true;
                // A level near 128 gives about half of 127, within 4 of 64.
                EXPECT_NEAR(alpha, 64, 4);
            }
        }
    }
    EXPECT_TRUE(full && half);
}

TEST_F(RasterText, WithoutGlyphsNothingIsDrawnAndWidthIsZero)
{
    PixmapFont never;
    // A font with no face measures 0, and output draws nothing without failing.
    EXPECT_EQ(never.width("abc"), 0);
    glColor4f(1, 1, 1, 1);
    never.output(10, 10, "abc");

    FTFaceFile missing;
    EXPECT_FALSE(missing.open("/nonexistent/font.ttf"));
    PixmapFont unopened;
    unopened.setFace(&missing);
    // create fails when the face file never opened, so this font also measures 0.
    EXPECT_FALSE(unopened.create(20));
    EXPECT_EQ(unopened.width("abc"), 0);
    unopened.output(10, 10, "abc");

    ASSERT_TRUE(open(fixtures::kLiberationSans, 20));
    m_font.output(10, 10, "abc");
    // destroy drops the glyphs, so the font then measures 0 and the draw at y 100 leaves nothing.
    m_font.destroy();
    EXPECT_EQ(m_font.width("abc"), 0);
    m_font.output(10, 100, "abc");

    const std::vector<int> red = frame();
    int below = 0, above = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            (y < 60 ? below : above) += at(red, x, y) > 0;
    }
    EXPECT_GT(below, 50) << "only the created font drew";
    EXPECT_EQ(above, 0);
}

TEST(PixmapFont, PointSizeBelowOneBuildsTheFontAtOne)
{
    PixmapFace one;
    ASSERT_TRUE(one.load(font("advances.ttf"), 1));
    PixmapFace two;
    ASSERT_TRUE(two.load(font("advances.ttf"), 2));
    const int atOne = one.table->glyph('C')->advance();
    // The advances at 1 and 2 points differ, so matching the 1-point advance shows which size was
    // built.
    ASSERT_NE(atOne, two.table->glyph('C')->advance());
    for (const int points : {0, -5}) {
        FTFaceFile faceFile;
        ASSERT_TRUE(faceFile.open(font("advances.ttf").c_str()));
        PixmapFont pixmapFont;
        pixmapFont.setFace(&faceFile);
        // create succeeds for 0 and negative sizes, building the font at one point.
        ASSERT_TRUE(pixmapFont.create(points));
        EXPECT_EQ(pixmapFont.glyphTable()->glyph('C')->advance(), atOne) << points;
    }
}

}
