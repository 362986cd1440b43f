#include "FTGlyphSlot.h"
#include "FTGlyphVectorizer.h"
#include "GlyphContour.h"
#include "GlyphFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace {

using fixtures::font;

// A glyph of a face loaded at some size, vectorized; the vectorizer is
// declared last so that it goes before the glyphs it borrows.
struct Vectorized {
    fixtures::LoadedFace face;
    FTGlyphVectorizer vectorizer;

    bool make(const std::string& path, int points, int code, double precision = 4.0)
    {
        if (!face.load(path, points))
            return false;
        vectorizer.setPrecision(precision);
        return vectorizer.init(face.table->glyph(code)) && vectorizer.vectorize();
    }
};

struct Box {
    double xMin, yMin, xMax, yMax;
};

void expectBox(const GlyphContour* c, Box expected)
{
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->xMin, expected.xMin);
    EXPECT_EQ(c->yMin, expected.yMin);
    EXPECT_EQ(c->xMax, expected.xMax);
    EXPECT_EQ(c->yMax, expected.yMax);
}

bool hasPoint(const GlyphContour& c, double x, double y)
{
    for (int j = 0; j < c.count; ++j)
        if (std::fabs(c.points[j].x - x) < 1e-9 && std::fabs(c.points[j].y - y) < 1e-9)
            return true;
    return false;
}

// The arches: one curve from (0, 0) to (40, 0), 40 pixels across, closed
// by the straight baseline. In contours.ttf ('E') the curve is quadratic,
// over a control point at (20, 40); in cubic.otf ('A') it is cubic, over
// (0, 40) and (40, 40), and runs the other way. Both flatten by one rule.
struct Arch {
    const char* name;
    const char* file;
    char code;
};

void PrintTo(const Arch& arch, std::ostream* out)
{
    *out << arch.name;
}

struct PrecisionCase {
    double precision;
    int points;
};

void PrintTo(const PrecisionCase& c, std::ostream* out)
{
    *out << "precision " << c.precision << " gives " << c.points << " points";
}

class ArchPrecision : public testing::TestWithParam<std::tuple<Arch, PrecisionCase>> {};

TEST_P(ArchPrecision, CurveStepsGrowWithExtentOverPrecision)
{
    const auto& [archCase, precisionCase] = GetParam();
    Vectorized arch;
    ASSERT_TRUE(arch.make(font(archCase.file), 72, archCase.code, precisionCase.precision));
    ASSERT_EQ(arch.vectorizer.contourCount(), 1);
    // n steps give the start, n - 1 inner points and the end.
    EXPECT_EQ(arch.vectorizer.contour(0)->count, precisionCase.points);
}

INSTANTIATE_TEST_SUITE_P(Vectorizer, ArchPrecision,
                         testing::Combine(testing::Values(Arch{"quadratic", "contours.ttf", 'E'},
                                                          Arch{"cubic", "cubic.otf", 'A'}),
                                          testing::Values(PrecisionCase{4.0, 11},   // 40 / 4 + 0.5 -> 10 steps
                                                          PrecisionCase{8.0, 6},    // 5.5 -> 5
                                                          PrecisionCase{26.0, 3},   // just under 40 / 1.5: 2 steps
                                                          PrecisionCase{30.0, 2},   // above 40 / 1.5: the chord
                                                          PrecisionCase{100.0, 2},  // no step: still the chord
                                                          PrecisionCase{0.0, 4001}, // floor 0.01 -> 4000 steps
                                                          PrecisionCase{-5.0, 4001})));

TEST(Vectorizer, CurvePointsLieOnTheQuadraticAndTheContourIsExterior)
{
    Vectorized arch;
    ASSERT_TRUE(arch.make(font("contours.ttf"), 72, 'E'));
    const GlyphContour& c = *arch.vectorizer.contour(0);
    ASSERT_EQ(c.count, 11);
    for (int j = 0; j <= 10; ++j) {
        const double t = j / 10.0;
        EXPECT_NEAR(c.points[j].x, 40 * t, 1e-9) << j;
        EXPECT_NEAR(c.points[j].y, 80 * t * (1 - t), 1e-9) << j;
        EXPECT_EQ(c.points[j].z, 0.0);
    }
    // Ten chords keep 1 - 1/100 of the parabolic segment's 2/3 * 800; the
    // contour runs clockwise.
    EXPECT_NEAR(c.area, -528.0, 1e-9);
    EXPECT_EQ(c.exterior, 1);
    expectBox(&c, {0, 0, 40, 20});
}

// A PostScript outline's outer contour runs counter-clockwise.
TEST(Vectorizer, CurvePointsLieOnTheCubicAndTheContourIsExterior)
{
    Vectorized arch;
    ASSERT_TRUE(arch.make(font("cubic.otf"), 72, 'A'));
    const GlyphContour& c = *arch.vectorizer.contour(0);
    ASSERT_EQ(c.count, 11);
    double area = 0;
    for (int j = 0; j <= 10; ++j) {
        const double t = j / 10.0;
        const double u = 1 - t;
        EXPECT_NEAR(c.points[j].x, 40 * (u * u * u + 3 * t * u * u), 1e-9) << j;
        EXPECT_NEAR(c.points[j].y, 120 * t * u, 1e-9) << j;
        const GlyphPoint& next = c.points[(j + 1) % 11];
        area += c.points[j].x * next.y - next.x * c.points[j].y;
    }
    EXPECT_NEAR(c.area, area / 2, 1e-9);
    EXPECT_GT(c.area, 0.0);
    EXPECT_EQ(c.exterior, 1);
    expectBox(&c, {0, 0, 40, 30});
}

TEST(Vectorizer, PostScriptHolesRunClockwise)
{
    Vectorized ring;
    ASSERT_TRUE(ring.make(font("cubic.otf"), 72, 'B'));
    ASSERT_EQ(ring.vectorizer.contourCount(), 2);
    expectBox(ring.vectorizer.contour(0), {0, 0, 96, 96});
    EXPECT_EQ(ring.vectorizer.contour(0)->exterior, 1);
    EXPECT_NEAR(ring.vectorizer.contour(0)->area, 96.0 * 96.0, 1e-9);
    expectBox(ring.vectorizer.contour(1), {24, 24, 72, 72});
    EXPECT_EQ(ring.vectorizer.contour(1)->exterior, 0);
    EXPECT_NEAR(ring.vectorizer.contour(1)->area, -48.0 * 48.0, 1e-9);
}

// Four cubics that end where the contour began: a round circle, not a
// rounded square, closing onto its first point without repeating it.
TEST(Vectorizer, CubicCircleStaysRoundAndClosesOnItsStart)
{
    Vectorized disc;
    ASSERT_TRUE(disc.make(font("cubic.otf"), 72, 'C'));
    ASSERT_EQ(disc.vectorizer.contourCount(), 1);
    const GlyphContour& c = *disc.vectorizer.contour(0);
    ASSERT_EQ(c.count, 4 * 10);
    EXPECT_EQ(c.points[0].x, 88.0);
    EXPECT_EQ(c.points[0].y, 48.0);
    // Off by the control points' rounding to whole font units; read as
    // quadratics, the same points would be off by pixels.
    for (int j = 0; j < c.count; ++j)
        EXPECT_NEAR(std::hypot(c.points[j].x - 48, c.points[j].y - 48), 40.0, 0.06) << j;
    EXPECT_EQ(c.exterior, 1);
}

TEST(Vectorizer, ShortContoursAreDroppedAndTwoPointsKept)
{
    Vectorized glyph;
    ASSERT_TRUE(glyph.make(font("contours.ttf"), 72, 'C'));
    // The one-point contour is gone; the triangle holds the two-point one.
    ASSERT_EQ(glyph.vectorizer.contourCount(), 2);
    const GlyphContour& triangle = *glyph.vectorizer.contour(0);
    EXPECT_EQ(triangle.count, 3);
    EXPECT_EQ(triangle.exterior, 1);
    EXPECT_NEAR(triangle.area, -96.0 * 96.0 / 2, 1e-9);
    const GlyphContour& line = *glyph.vectorizer.contour(1);
    ASSERT_EQ(line.count, 2);
    EXPECT_TRUE(hasPoint(line, 20, 20));
    EXPECT_TRUE(hasPoint(line, 70, 30));
    EXPECT_EQ(line.area, 0.0);
    EXPECT_EQ(line.exterior, 0);
}

TEST(Vectorizer, OuterContourComesBeforeTheHoleThatPrecededIt)
{
    Vectorized glyph;
    ASSERT_TRUE(glyph.make(font("contours.ttf"), 72, 'A'));
    ASSERT_EQ(glyph.vectorizer.contourCount(), 2);
    expectBox(glyph.vectorizer.contour(0), {0, 0, 96, 96});
    EXPECT_EQ(glyph.vectorizer.contour(0)->exterior, 1);
    EXPECT_NEAR(glyph.vectorizer.contour(0)->area, -96.0 * 96.0, 1e-9);
    expectBox(glyph.vectorizer.contour(1), {24, 24, 72, 72});
    EXPECT_EQ(glyph.vectorizer.contour(1)->exterior, 0);
    EXPECT_NEAR(glyph.vectorizer.contour(1)->area, 48.0 * 48.0, 1e-9);
}

TEST(Vectorizer, EachOuterContourIsFollowedByItsHolesAndStrayHolesComeLast)
{
    // In the font: a stray hole, an L, a square, the square's hole, the L's
    // hole, and a hole in the L's notch (inside its box, outside the L).
    Vectorized glyph;
    ASSERT_TRUE(glyph.make(font("contours.ttf"), 72, 'B'));
    ASSERT_EQ(glyph.vectorizer.contourCount(), 6);
    const std::vector<Box> expected = {
        {0, 0, 60, 60},   // the L
        {4, 4, 16, 16},   // its hole
        {64, 64, 96, 96}, // the square
        {72, 72, 78, 78}, // its hole
        {30, 80, 40, 90}, // the stray hole, in font order
        {30, 30, 50, 50}, // the notch hole
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        expectBox(glyph.vectorizer.contour(i), expected[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(glyph.vectorizer.contour(0)->exterior, 1);
    EXPECT_EQ(glyph.vectorizer.contour(2)->exterior, 1);
}

TEST(Vectorizer, ContourStartingOffTheCurveKeepsItsFirstCurve)
{
    // A square with four rounded corners whose contour starts at a corner's
    // control point: all four corners must come out alike.
    Vectorized glyph;
    ASSERT_TRUE(glyph.make(font("contours.ttf"), 72, 'D'));
    ASSERT_EQ(glyph.vectorizer.contourCount(), 1);
    const GlyphContour& c = *glyph.vectorizer.contour(0);
    EXPECT_EQ(c.count, 4 * 12);
    for (auto [x, y] : {std::pair{12.0, 12.0}, {12.0, 84.0}, {84.0, 84.0}, {84.0, 12.0}})
        EXPECT_TRUE(hasPoint(c, x, y)) << "corner midpoint " << x << "," << y;
    // The diamond of the chords, 4608, plus four parabolic segments of 768,
    // each short of 1/144 with 12 steps.
    EXPECT_NEAR(c.area, -(4608.0 + 4 * 768.0 * (1 - 1.0 / 144)), 1e-6);
    EXPECT_EQ(c.exterior, 1);
}

TEST(Vectorizer, GlyphWithoutContoursStillAdvances)
{
    Vectorized space;
    ASSERT_TRUE(space.make(font("contours.ttf"), 72, ' '));
    EXPECT_EQ(space.vectorizer.contourCount(), 0);
    EXPECT_EQ(space.vectorizer.contour(0), nullptr);
    EXPECT_EQ(space.vectorizer.advance(), 40.0);
}

// One design as TrueType, CFF and Type 1, and other faces: outer contours
// and holes, whichever way round the font runs them.
TEST(Vectorizer, RealGlyphsGetOuterContoursAndHoles)
{
    struct Case {
        char code;
        std::vector<int> exterior;
    };
    const Case cases[] = {{'O', {1, 0}}, {'i', {1, 1}}, {'B', {1, 0, 0}}, {'8', {1, 0, 0}}, {'l', {1}}};
    const struct {
        std::string path;
        bool outerClockwise;
    } fonts[] = {
        {fixtures::kDejaVuSans, true},
        {fixtures::kLiberationSans, true},
        {fixtures::kFreeSans, true},
        {fixtures::kNimbusSansCff, false},
        {fixtures::kNimbusSansType1, false},
    };
    for (const auto& f : fonts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(f.path + " '" + c.code + "'");
            Vectorized glyph;
            ASSERT_TRUE(glyph.make(f.path, 90, c.code));
            ASSERT_EQ(glyph.vectorizer.contourCount(), static_cast<int>(c.exterior.size()));
            for (int i = 0; i < glyph.vectorizer.contourCount(); ++i) {
                const GlyphContour* contour = glyph.vectorizer.contour(i);
                EXPECT_EQ(contour->exterior, c.exterior[static_cast<std::size_t>(i)]) << i;
                EXPECT_EQ(contour->exterior == 1, (contour->area < 0) == f.outerClockwise) << i;
            }
            EXPECT_GT(glyph.vectorizer.advance(), 0.0);
            EXPECT_EQ(glyph.vectorizer.advance(), glyph.vectorizer.glyph()->advance() / 64.0);
        }
    }
}

// A CFF font whose outlines run the TrueType way round, as FreeType finds
// them: its outer contours are still the exterior ones.
TEST(Vectorizer, PostScriptFontDrawnClockwiseKeepsItsOuterContours)
{
    Vectorized exclam;
    ASSERT_TRUE(exclam.make(fixtures::kStandardSymbols, 90, '!'));
    ASSERT_EQ(exclam.vectorizer.contourCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_LT(exclam.vectorizer.contour(i)->area, 0.0) << i;
        EXPECT_EQ(exclam.vectorizer.contour(i)->exterior, 1) << i;
    }
}

TEST(Vectorizer, ContourIndexOutsideTheListGivesNull)
{
    Vectorized glyph;
    ASSERT_TRUE(glyph.make(font("contours.ttf"), 72, 'A'));
    EXPECT_EQ(glyph.vectorizer.contour(-1), nullptr);
    EXPECT_EQ(glyph.vectorizer.contour(glyph.vectorizer.contourCount()), nullptr);
    EXPECT_NE(glyph.vectorizer.contour(glyph.vectorizer.contourCount() - 1), nullptr);
}

TEST(Vectorizer, InitReplacesTheContoursAndNullSlotLeavesNone)
{
    Vectorized glyph;
    ASSERT_TRUE(glyph.make(font("contours.ttf"), 72, 'B'));
    ASSERT_EQ(glyph.vectorizer.contourCount(), 6);

    ASSERT_TRUE(glyph.vectorizer.init(glyph.face.table->glyph('E')));
    EXPECT_EQ(glyph.vectorizer.glyph(), glyph.face.table->glyph('E'));
    EXPECT_EQ(glyph.vectorizer.contourCount(), 1);
    EXPECT_EQ(glyph.vectorizer.contour(0)->count, 0);
    ASSERT_TRUE(glyph.vectorizer.vectorize());
    EXPECT_EQ(glyph.vectorizer.contour(0)->count, 11);
    // Vectorizing again gives the same contours, not doubled ones.
    ASSERT_TRUE(glyph.vectorizer.vectorize());
    ASSERT_EQ(glyph.vectorizer.contourCount(), 1);
    EXPECT_EQ(glyph.vectorizer.contour(0)->count, 11);

    EXPECT_FALSE(glyph.vectorizer.init(nullptr));
    EXPECT_EQ(glyph.vectorizer.glyph(), nullptr);
    EXPECT_EQ(glyph.vectorizer.contourCount(), 0);
    EXPECT_EQ(glyph.vectorizer.advance(), 0.0);
    EXPECT_TRUE(glyph.vectorizer.vectorize());
    EXPECT_EQ(glyph.vectorizer.contourCount(), 0);
}

TEST(Vectorizer, EmptySlotCannotBeInitialised)
{
    fixtures::LoadedFace face;
    ASSERT_TRUE(face.load(font("contours.ttf"), 72));
    FTGlyphSlot empty(face.sizedFace.get());
    FTGlyphVectorizer vectorizer;
    EXPECT_FALSE(vectorizer.init(&empty));
    EXPECT_EQ(vectorizer.glyph(), &empty);
    EXPECT_EQ(vectorizer.contourCount(), 0);
}

TEST(GlyphContour, CrossingsCountVerticesOnTheRayOnce)
{
    GlyphContour diamond;
    for (auto [x, y] : {std::pair{0.0, 5.0}, {5.0, 10.0}, {10.0, 5.0}, {5.0, 0.0}})
        diamond.addPoint(x, y);
    GlyphContour square;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 10.0}, {10.0, 10.0}, {10.0, 0.0}})
        square.addPoint(x, y);
    struct Case {
        const GlyphContour* contour;
        double x, y;
        bool inside;
    };
    const Case cases[] = {
        {&diamond, 5, 5, true},
        {&diamond, 7, 5, true},    // the ray passes through the left vertex
        {&diamond, 12, 5, false},  // ... and through both side vertices
        {&diamond, 5, 10, false},  // on the top vertex, which only touches
        {&diamond, 2, 9, false},
        {&square, 5, 5, true},
        {&square, 5, 0, true},     // on the bottom edge, which is level
        {&square, 15, 10, false},  // along the top edge
        {&square, -1, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.contour->crossings(c.x, c.y) % 2 == 1, c.inside) << c.x << "," << c.y;
}

TEST(GlyphContour, RepeatedPointsCollapseAndTheBufferGrowsByHalves)
{
    GlyphContour c;
    EXPECT_EQ(c.points, nullptr);
    c.addPoint(1.0, 1.0);
    EXPECT_EQ(c.capacity, 8);
    c.addPoint(1.0 + 5e-9, 1.0 - 5e-9);
    EXPECT_EQ(c.count, 1);
    c.addPoint(1.0 + 2e-8, 1.0);
    c.addPoint(1.0 + 2e-8, 1.0 + 2e-8);
    EXPECT_EQ(c.count, 3);
    const std::vector<int> capacities = {8, 8, 8, 8, 8, 12, 12, 12, 12, 18};
    for (int capacity : capacities) {
        c.addPoint(c.count * 10.0, 0.0);
        EXPECT_EQ(c.capacity, capacity) << c.count;
    }
    EXPECT_EQ(c.count, 13);
    EXPECT_EQ(c.points[0].x, 1.0);
    EXPECT_EQ(c.points[12].x, 120.0);
    // Dropped points do not widen the box.
    EXPECT_EQ(c.yMax, 1.0 + 2e-8);
}

}
