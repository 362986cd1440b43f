#include "EglHeadlessSurface.h"
#include "FTGlyphVectorizer.h"
#include "GlyphFixtures.h"
#include "GlyphTessellator.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Checks the vectorized and tessellated glyphs against FreeType's own
// rasterizer, which knows nothing of our contours.
namespace {

// Capitals, lower case and digits, then glyphs with holes beside several
// outer contours (%, &, o and O with diaeresis, a with ring, copyright, o
// and O with stroke), where a hole given to the wrong outer contour gets
// filled.
const std::string kText = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                          "%&\xF6\xD6\xE5\xA9\xF8\xD8";

// Glyphs whose contours cross themselves, in a CFF face.
const std::string kBookmanLightItalic = "/usr/share/fonts/opentype/urw-base35/URWBookman-LightItalic.otf";
const std::string kCrossing = "aqg&";

// The area the contours enclose under the even-odd rule, summed along
// scanlines 1/16 pixel apart.
double evenOddArea(const FTGlyphVectorizer& v)
{
    double yMin = 1e20;
    double yMax = -1e20;
    for (int i = 0; i < v.contourCount(); ++i) {
        yMin = std::min(yMin, v.contour(i)->yMin);
        yMax = std::max(yMax, v.contour(i)->yMax);
    }
    constexpr int kRows = 16;
    double total = 0;
    std::vector<double> xs;
    for (double y = std::floor(yMin) + 0.5 / kRows; y < yMax; y += 1.0 / kRows) {
        xs.clear();
        for (int i = 0; i < v.contourCount(); ++i) {
            const GlyphContour& c = *v.contour(i);
            for (int j = 0; j < c.count; ++j) {
                const GlyphPoint& a = c.points[j];
                const GlyphPoint& b = c.points[(j + 1) % c.count];
                if ((a.y > y) != (b.y > y))
                    xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
            }
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2)
            total += xs[k + 1] - xs[k];
    }
    return total / kRows;
}

// FreeType's anti-aliased rendering of a code at the sized face.
struct Coverage {
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<unsigned char> levels;

    unsigned char at(int col, int row) const { return levels[static_cast<std::size_t>(row) * width + col]; }
};

Coverage render(const fixtures::LoadedFace& face, int code)
{
    Coverage coverage;
    FT_Face ftFace = face.faceFile.handle();
    EXPECT_EQ(FT_Activate_Size(face.sizedFace->handle()), 0);
    EXPECT_EQ(FT_Load_Glyph(ftFace, face.faceFile.glyphIndex(code), FT_LOAD_DEFAULT), 0);
    EXPECT_EQ(FT_Render_Glyph(ftFace->glyph, FT_RENDER_MODE_NORMAL), 0);
    const FT_Bitmap& bitmap = ftFace->glyph->bitmap;
    coverage.left = ftFace->glyph->bitmap_left;
    coverage.top = ftFace->glyph->bitmap_top;
    coverage.width = static_cast<int>(bitmap.width);
    coverage.rows = static_cast<int>(bitmap.rows);
    for (int row = 0; row < coverage.rows; ++row)
        for (int col = 0; col < coverage.width; ++col)
            coverage.levels.push_back(bitmap.buffer[row * bitmap.pitch + col]);
    return coverage;
}

double coveredArea(const Coverage& coverage)
{
    double total = 0;
    for (unsigned char level : coverage.levels)
        total += level / 255.0;
    return total;
}

struct FontCase {
    const char* name;
    const std::string& path;
    // Of each glyph's area. A cubic spans a whole quarter of a small ring,
    // where TrueType takes two quadratics, so at one precision it gets
    // fewer points: the 10-pixel hole of a ring accent comes out as a
    // diamond.
    double areaTolerance = 0.01;
    const std::string& text = kText;
};

void PrintTo(const FontCase& font, std::ostream* out)
{
    *out << font.name;
}

class OutlineAccuracy : public testing::TestWithParam<FontCase> {};

TEST_P(OutlineAccuracy, ContoursEncloseTheAreaFreeTypeFills)
{
    fixtures::LoadedFace face;
    ASSERT_TRUE(face.load(GetParam().path, 90));
    double contourTotal = 0;
    double rasterTotal = 0;
    for (const char byte : GetParam().text) {
        const int code = static_cast<unsigned char>(byte);
        SCOPED_TRACE("code " + std::to_string(static_cast<unsigned char>(code)));
        FTGlyphVectorizer vectorizer;
        vectorizer.setPrecision(4.0);
        ASSERT_TRUE(vectorizer.init(face.table->glyph(code)));
        ASSERT_TRUE(vectorizer.vectorize());
        const double contours = evenOddArea(vectorizer);
        const double raster = coveredArea(render(face, code));
        EXPECT_NEAR(contours, raster, raster * GetParam().areaTolerance);
        contourTotal += contours;
        rasterTotal += raster;
    }
    EXPECT_NEAR(contourTotal, rasterTotal, rasterTotal * 0.005);
}

// Each glyph filled through GLU, drawn headless in pixel units with its
// origin on a whole pixel, against FreeType's coverage of at least half.
TEST_P(OutlineAccuracy, TessellatedFillCoversThePixelsFreeTypeRenders)
{
    constexpr int kSize = 256;
    constexpr int kOrigin = 64;
    std::string error;
    auto surface = EglHeadlessSurface::Create(kSize, kSize, error);
    ASSERT_TRUE(surface) << error;
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kSize, 0, kSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glColor3f(1, 1, 1);

    fixtures::LoadedFace face;
    ASSERT_TRUE(face.load(GetParam().path, 90));
    long bothTotal = 0;
    long eitherTotal = 0;
    std::vector<std::uint8_t> pixels;
    for (const char byte : GetParam().text) {
        const int code = static_cast<unsigned char>(byte);
        SCOPED_TRACE("code " + std::to_string(static_cast<unsigned char>(code)));
        FTGlyphVectorizer vectorizer;
        vectorizer.setPrecision(4.0);
        ASSERT_TRUE(vectorizer.init(face.table->glyph(code)));
        ASSERT_TRUE(vectorizer.vectorize());
        for (int i = 0; i < vectorizer.contourCount(); ++i) {
            GlyphContour* c = vectorizer.contour(i);
            for (int j = 0; j < c->count; ++j) {
                c->points[j].x += kOrigin;
                c->points[j].y += kOrigin;
            }
        }
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(GlyphTessellator(&vectorizer).tessellate());
        surface->readPixels(pixels);

        // FreeType's pixel (col, row) spans x from left + col and y down
        // from top - row in glyph pixels.
        const Coverage coverage = render(face, code);
        std::vector<bool> rendered(kSize * kSize, false);
        for (int row = 0; row < coverage.rows; ++row) {
            for (int col = 0; col < coverage.width; ++col) {
                const int x = kOrigin + coverage.left + col;
                const int yUp = kOrigin + coverage.top - row - 1;
                ASSERT_TRUE(x >= 0 && x < kSize && yUp >= 0 && yUp < kSize);
                rendered[static_cast<std::size_t>((kSize - 1 - yUp) * kSize + x)] = coverage.at(col, row) >= 128;
            }
        }
        long both = 0;
        long either = 0;
        for (int p = 0; p < kSize * kSize; ++p) {
            const bool filled = pixels[static_cast<std::size_t>(p) * 4] > 127;
            both += filled && rendered[static_cast<std::size_t>(p)];
            either += filled || rendered[static_cast<std::size_t>(p)];
        }
        ASSERT_GT(either, 0);
        EXPECT_GE(static_cast<double>(both) / either, 0.95) << both << " of " << either << " pixels";
        bothTotal += both;
        eitherTotal += either;
    }
    EXPECT_GE(static_cast<double>(bothTotal) / eitherTotal, 0.97);
}

INSTANTIATE_TEST_SUITE_P(RealFonts, OutlineAccuracy,
                         testing::Values(FontCase{"DejaVuSans", fixtures::kDejaVuSans},
                                         FontCase{"LiberationSans", fixtures::kLiberationSans},
                                         FontCase{"FreeSansTrueType", fixtures::kFreeSans},
                                         FontCase{"NimbusSansCff", fixtures::kNimbusSansCff, 0.02},
                                         FontCase{"NimbusSansType1", fixtures::kNimbusSansType1, 0.02},
                                         FontCase{"BookmanLightItalic", kBookmanLightItalic, 0.02, kCrossing}),
                         [](const testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

}
