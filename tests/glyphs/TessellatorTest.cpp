/*
 * Checks that GlyphTessellator turns a vectorized glyph's contours into the expected sequence of
 * GLU calls and filled triangles. Each test loads a face and vectorizes one glyph. It then
 * tessellates with recording callbacks installed through g_currentTessCallbacks while glu_recorder
 * captures every GLU call. The recorded calls are matched in order against the tessellator set-up,
 * each polygon's exterior and interior contours, and gluDeleteTess. The returned vertices and the
 * area they cover are checked against the vectorizer's point records and contour areas. One test
 * instead draws through the default callbacks into GL feedback on a headless EGL surface.
 */
#include "EglHeadlessSurface.h"
#include "FTGlyphVectorizer.h"
#include "GluRecorder.h"
#include "GlyphFixtures.h"
#include "GlyphTessCallbacks.h"
#include "GlyphTessellator.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using fixtures::font;

// A loaded face plus the vectorizer built from one of its glyphs, kept together so the glyph data
// outlives the tessellation.
struct Vectorized {
    fixtures::LoadedFace face;
    FTGlyphVectorizer vectorizer;

    // Returns false if the face fails to load or the glyph fails to initialise or vectorize. The
    // precision is set before vectorize() so it shapes the curve subdivision.
    bool make(const std::string& path, int points, int code)
    {
        if (!face.load(path, points))
            return false;
        vectorizer.setPrecision(4.0);
        return vectorizer.init(face.table->glyph(code)) && vectorizer.vectorize();
    }
};

// What GLU hands back, primitive by primitive.
struct RecordingCallbacks : GlyphTessCallbacks {
    // One begin/end span from GLU; mode is the GL primitive type passed to begin.
    struct Primitive {
        unsigned mode;
        // Kept as addresses so they can be compared against the vectorizer's own point arrays.
        std::vector<const GlyphPoint*> points;
        // The points as GLU handed them: those made where contours cross
        // live only until the tessellation ends.
        std::vector<GlyphPoint> copies;
        bool ended = false;
    };
    std::vector<Primitive> primitives;
    std::vector<unsigned> errors;

    // vertex and end act on back(), so they rely on begin having been called first.
    void begin(unsigned mode) override { primitives.push_back({mode, {}, {}}); }
    void vertex(const GlyphPoint* point) override
    {
        primitives.back().points.push_back(point);
        // Copied at once, because points GLU creates at crossings are gone by the time area()
        // runs.
        primitives.back().copies.push_back(*point);
    }
    void end() override { primitives.back().ended = true; }
    void error(unsigned code) override { errors.push_back(code); }

    // The triangles GLU produced, as the area they cover.
    double area() const
    {
        double total = 0;
        auto triangle = [&](const GlyphPoint& a, const GlyphPoint& b, const GlyphPoint& c) {
            // Half the absolute cross product of two edges. For a=(0,0), b=(2,0), c=(0,2) this is
            // |2·2 − 0·0| / 2 = 2. Because of fabs, winding order does not matter.
            total += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        };
        for (const Primitive& p : primitives) {
            const auto& v = p.copies;
            for (std::size_t i = 2; i < v.size(); ++i) {
                // GL_TRIANGLES counts one triangle per full triple, at i = 2, 5, 8… A fan pairs
                // v[0] with each consecutive pair, and a strip uses each run of three. Any other
                // mode adds nothing.
                if (p.mode == GL_TRIANGLES && i % 3 == 2)
                    triangle(v[i - 2], v[i - 1], v[i]);
                else if (p.mode == GL_TRIANGLE_FAN)
                    triangle(v[0], v[i - 1], v[i]);
                else if (p.mode == GL_TRIANGLE_STRIP)
                    triangle(v[i - 2], v[i - 1], v[i]);
            }
        }
        return total;
    }
};

// Tessellates with recording callbacks and recorded GLU calls.
struct Run {
    // What tessellate() returned, the GLU calls made during it, and what the callbacks received.
    bool result = false;
    std::vector<GluCall> calls;
    RecordingCallbacks callbacks;
};

// The Run lives on the heap so the callbacks address stored in g_currentTessCallbacks stays valid
// after the pointer is returned. The callbacks are installed before recording starts.
std::unique_ptr<Run> tessellate(FTGlyphVectorizer& vectorizer)
{
    auto run = std::make_unique<Run>();
    g_currentTessCallbacks = &run->callbacks;
    glu_recorder::start();
    run->result = GlyphTessellator(&vectorizer).tessellate();
    run->calls = glu_recorder::stop();
    return run;
}

// Checks calls from position at: the GLU set-up, then returns the position
// after it.
std::size_t expectSetUp(const std::vector<GluCall>& calls)
{
    // Each expected set-up call with the GLenum it was given; gluNewTess has none, so 0.
    const std::vector<std::pair<std::string, GLenum>> setUp = {
        {"gluNewTess", 0},
        {"gluTessCallback", GLU_TESS_BEGIN},
        {"gluTessCallback", GLU_TESS_VERTEX},
        {"gluTessCallback", GLU_TESS_END},
        {"gluTessCallback", GLU_TESS_ERROR},
        {"gluTessCallback", GLU_TESS_COMBINE},
    };
    EXPECT_GE(calls.size(), setUp.size());
    // Bounded by both sizes so a short call list is reported without indexing past it.
    for (std::size_t i = 0; i < setUp.size() && i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].name, setUp[i].first) << i;
        EXPECT_EQ(calls[i].what, setUp[i].second) << i;
    }
    // Always returns the set-up length, even when some calls did not match, so later checks stay
    // aligned.
    return setUp.size();
}

// Checks one call at position at and advances past it. A missing call aborts the calling helper
// through ASSERT without advancing.
void expectCall(const std::vector<GluCall>& calls, std::size_t& at, const std::string& name, GLenum what = 0)
{
    ASSERT_LT(at, calls.size()) << "missing " << name;
    EXPECT_EQ(calls[at].name, name) << "call " << at;
    EXPECT_EQ(calls[at].what, what) << "call " << at << " " << name;
    ++at;
}

// The contour's points, last first, each with its own record as data.
void expectContour(const std::vector<GluCall>& calls, std::size_t& at, const GlyphContour& contour, GLenum type)
{
    expectCall(calls, at, "gluNextContour", type);
    // Points are expected last to first, one gluTessVertex each. The data pointer must be the
    // point's own record, so GLU hands that record back to the vertex callback.
    for (int j = contour.count - 1; j >= 0; --j, ++at) {
        ASSERT_LT(at, calls.size());
        const GluCall& call = calls[at];
        ASSERT_EQ(call.name, "gluTessVertex") << "call " << at;
        EXPECT_EQ(call.data, &contour.points[j]) << "point " << j;
        EXPECT_EQ(call.coords[0], contour.points[j].x);
        EXPECT_EQ(call.coords[1], contour.points[j].y);
        EXPECT_EQ(call.coords[2], contour.points[j].z);
    }
}

// Every vertex GLU hands back is one of the vectorizer's point records.
void expectVerticesArePointRecords(const Run& run, const FTGlyphVectorizer& vectorizer)
{
    for (const auto& primitive : run.callbacks.primitives) {
        EXPECT_TRUE(primitive.ended);
        for (const GlyphPoint* p : primitive.points) {
            bool found = false;
            // Linear search: a vertex counts if its address lies inside any contour's points
            // array.
            for (int i = 0; i < vectorizer.contourCount() && !found; ++i) {
                const GlyphContour* c = vectorizer.contour(i);
                found = p >= c->points.get() && p < c->points.get() + c->count;
            }
            EXPECT_TRUE(found);
        }
    }
}

TEST(GlyphTessellator, OIsOnePolygonWithItsHole)
{
    for (const std::string& path : {fixtures::kDejaVuSans, fixtures::kLiberationSans}) {
        SCOPED_TRACE(path);
        Vectorized o;
        ASSERT_TRUE(o.make(path, 90, 'O'));
        ASSERT_EQ(o.vectorizer.contourCount(), 2);
        auto run = tessellate(o.vectorizer);
        EXPECT_TRUE(run->result);
        std::size_t at = expectSetUp(run->calls);
        expectCall(run->calls, at, "gluBeginPolygon");
        expectContour(run->calls, at, *o.vectorizer.contour(0), GLU_EXTERIOR);
        expectContour(run->calls, at, *o.vectorizer.contour(1), GLU_INTERIOR);
        expectCall(run->calls, at, "gluEndPolygon");
        expectCall(run->calls, at, "gluDeleteTess");
        EXPECT_EQ(at, run->calls.size());

        expectVerticesArePointRecords(*run, o.vectorizer);
        EXPECT_TRUE(run->callbacks.errors.empty());
        // These tests treat exterior contours as having negative signed area and holes positive,
        // so negating the sum gives outer less hole.
        const double ring = -o.vectorizer.contour(0)->area - o.vectorizer.contour(1)->area;
        // The tolerance is relative to the ring area.
        EXPECT_NEAR(run->callbacks.area(), ring, ring * 1e-9);
        // A successful run leaves no callbacks installed.
        EXPECT_EQ(g_currentTessCallbacks, nullptr);
    }
}

TEST(GlyphTessellator, IIsTwoPolygons)
{
    for (const std::string& path : {fixtures::kDejaVuSans, fixtures::kLiberationSans}) {
        SCOPED_TRACE(path);
        Vectorized i;
        ASSERT_TRUE(i.make(path, 90, 'i'));
        ASSERT_EQ(i.vectorizer.contourCount(), 2);
        auto run = tessellate(i.vectorizer);
        EXPECT_TRUE(run->result);
        std::size_t at = expectSetUp(run->calls);
        // Each exterior contour gets a polygon of its own, with no interior contours.
        for (int c = 0; c < 2; ++c) {
            expectCall(run->calls, at, "gluBeginPolygon");
            expectContour(run->calls, at, *i.vectorizer.contour(c), GLU_EXTERIOR);
            expectCall(run->calls, at, "gluEndPolygon");
        }
        expectCall(run->calls, at, "gluDeleteTess");
        EXPECT_EQ(at, run->calls.size());
        expectVerticesArePointRecords(*run, i.vectorizer);
        const double both = -i.vectorizer.contour(0)->area - i.vectorizer.contour(1)->area;
        EXPECT_NEAR(run->callbacks.area(), both, both * 1e-9);
    }
}

TEST(GlyphTessellator, HolesNoOuterContourHoldsJoinTheLastPolygon)
{
    Vectorized glyph;
    ASSERT_TRUE(glyph.make(font("contours.ttf"), 72, 'B'));
    auto run = tessellate(glyph.vectorizer);
    std::size_t at = expectSetUp(run->calls);
    const auto& v = glyph.vectorizer;
    expectCall(run->calls, at, "gluBeginPolygon");
    expectContour(run->calls, at, *v.contour(0), GLU_EXTERIOR);
    expectContour(run->calls, at, *v.contour(1), GLU_INTERIOR);
    expectCall(run->calls, at, "gluEndPolygon");
    expectCall(run->calls, at, "gluBeginPolygon");
    expectContour(run->calls, at, *v.contour(2), GLU_EXTERIOR);
    // Contours 3 to 5 are all sent as holes of the polygon begun by contour 2.
    for (int c = 3; c < 6; ++c)
        expectContour(run->calls, at, *v.contour(c), GLU_INTERIOR);
    expectCall(run->calls, at, "gluEndPolygon");
    expectCall(run->calls, at, "gluDeleteTess");
    EXPECT_EQ(at, run->calls.size());
    // The L less its hole, the square less its hole, and the two stray
    // holes, which the odd rule fills as areas of their own.
    EXPECT_NEAR(run->callbacks.area(), (2000 - 144) + (1024 - 36) + 100 + 400, 1e-6);
}

TEST(GlyphTessellator, NothingToFillStillMakesAndDeletesATessellator)
{
    // A space has no contours; the second glyph's contours are all holes.
    for (char code : {' ', 'F'}) {
        SCOPED_TRACE(code);
        Vectorized glyph;
        ASSERT_TRUE(glyph.make(font("contours.ttf"), 72, code));
        auto run = tessellate(glyph.vectorizer);
        EXPECT_TRUE(run->result);
        std::size_t at = expectSetUp(run->calls);
        // No gluBeginPolygon at all; the tessellator is still created and deleted.
        expectCall(run->calls, at, "gluDeleteTess");
        EXPECT_EQ(at, run->calls.size());
        EXPECT_TRUE(run->callbacks.primitives.empty());
    }
}

TEST(GlyphTessellator, NoGlyphOrNoTessellatorDrawsNothing)
{
    // A vectorizer never initialised makes tessellate() fail before any GLU call, even gluNewTess.
    FTGlyphVectorizer empty;
    auto run = tessellate(empty);
    EXPECT_FALSE(run->result);
    EXPECT_TRUE(run->calls.empty());
    // Cleared here so later runs do not start with this run's callbacks installed.
    g_currentTessCallbacks = nullptr;

    EXPECT_FALSE(GlyphTessellator(nullptr).tessellate());

    Vectorized glyph;
    ASSERT_TRUE(glyph.make(font("contours.ttf"), 72, 'A'));
    // Makes gluNewTess fail, so that is the only recorded call; no polygon or gluDeleteTess
    // follows.
    glu_recorder::failNewTess(true);
    run = tessellate(glyph.vectorizer);
    glu_recorder::failNewTess(false);
    g_currentTessCallbacks = nullptr;
    EXPECT_FALSE(run->result);
    ASSERT_EQ(run->calls.size(), 1u);
    EXPECT_EQ(run->calls[0].name, "gluNewTess");
    EXPECT_TRUE(run->callbacks.primitives.empty());
}

// A contour that crosses itself is cut where it crosses, and its pieces
// are filled by the odd rule: a five-pointed star drawn in one stroke gets
// its five points and not the pentagon between them. Left to itself, GLU
// would drop the whole polygon.
TEST(GlyphTessellator, CrossingContourIsCutWhereItCrosses)
{
    Vectorized glyph;
    ASSERT_TRUE(glyph.make(font("contours.ttf"), 72, 'G'));
    auto run = tessellate(glyph.vectorizer);
    EXPECT_TRUE(run->result);
    EXPECT_TRUE(run->callbacks.errors.empty());
    // The five points' triangles; GLU places the crossings to within 1e-4.
    EXPECT_NEAR(run->callbacks.area(), 1862.561090599593, 1e-3);
    // The pointer is cleared even after a run in which GLU had to create crossing points.
    EXPECT_EQ(g_currentTessCallbacks, nullptr);
    // The next glyph tessellates as usual.
    Vectorized square;
    ASSERT_TRUE(square.make(font("contours.ttf"), 72, 'A'));
    run = tessellate(square.vectorizer);
    // The square is 96 on a side with a 48 hole: 9216 − 2304 = 6912.
    EXPECT_NEAR(run->callbacks.area(), 96 * 96 - 48 * 48, 1e-9);
}

TEST(GlyphTessellator, PrecisionGoesToTheVectorizer)
{
    Vectorized arch;
    ASSERT_TRUE(arch.make(font("contours.ttf"), 72, 'E'));
    // setPrecision on the tessellator reaches the vectorizer. After re-vectorizing at 8.0 rather
    // than make's 4.0, contour 0 has six points.
    GlyphTessellator tessellator(&arch.vectorizer);
    tessellator.setPrecision(8.0);
    ASSERT_TRUE(arch.vectorizer.vectorize());
    EXPECT_EQ(arch.vectorizer.contour(0)->count, 6);
}

// The default callbacks draw in immediate mode; GL's feedback mode shows
// the vertices that reach it.
TEST(GlyphTessellator, DrawsMovedPointsWhereTheyAreNow)
{
    std::string error;
    // Gives a current GL context so the default immediate-mode callbacks have somewhere to draw.
    auto surface = EglHeadlessSurface::Create(256, 256, error);
    ASSERT_TRUE(surface) << error;
    glViewport(0, 0, 256, 256);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With a 256 viewport and a 0–256 ortho box, feedback x and y equal object coordinates.
    glOrtho(0, 256, 0, 256, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    Vectorized glyph;
    ASSERT_TRUE(glyph.make(font("contours.ttf"), 72, 'A'));
    for (int i = 0; i < glyph.vectorizer.contourCount(); ++i) {
        GlyphContour* c = glyph.vectorizer.contour(i);
        for (int j = 0; j < c->count; ++j) {
            // Every point is moved after vectorizing. Feedback landing in 100–196 and 50–146 shows
            // the drawing reads the points' current values.
            c->points[j].x += 100;
            c->points[j].y += 50;
            c->points[j].z = 30;
        }
    }

    std::vector<GLfloat> buffer(4096);
    // GL_3D feedback writes x, y, z per vertex after a polygon token and a vertex count.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    ASSERT_EQ(g_currentTessCallbacks, nullptr);
    EXPECT_TRUE(GlyphTessellator(&glyph.vectorizer).tessellate());
    // Leaving feedback mode returns the number of values written.
    const GLint values = glRenderMode(GL_RENDER);
    ASSERT_GT(values, 0);
    // With no callbacks installed, the tessellator falls back to the default set and still clears
    // the current pointer afterwards.
    EXPECT_NE(g_defaultTessCallbacks, nullptr);
    EXPECT_EQ(g_currentTessCallbacks, nullptr);

    double area = 0;
    int polygons = 0;
    for (GLint i = 0; i < values;) {
        // Every entry must be a triangle, and the loop steps over the token, the count and 3·n
        // values.
        ASSERT_EQ(buffer[i], static_cast<GLfloat>(GL_POLYGON_TOKEN));
        const int n = static_cast<int>(buffer[i + 1]);
        ASSERT_EQ(n, 3);
        const GLfloat* v = &buffer[i + 2];
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(v[3 * k], 100.0f);
            EXPECT_LE(v[3 * k], 196.0f);
            EXPECT_GE(v[3 * k + 1], 50.0f);
            EXPECT_LE(v[3 * k + 1], 146.0f);
            // z = 30 in an ortho box from -100 to 100 lands at depth 0.35.
            EXPECT_NEAR(v[3 * k + 2], 0.35f, 1e-6);
        }
        // Area from the triangle's three vertices at v[0..2], v[3..5] and v[6..8], by the same
        // cross product as area().
        area += std::fabs((v[3] - v[0]) * (v[7] - v[1]) - (v[6] - v[0]) * (v[4] - v[1])) / 2;
        ++polygons;
        i += 2 + 3 * n;
    }
    EXPECT_GT(polygons, 0);
    // The looser tolerance allows for the float values in the feedback buffer.
    EXPECT_NEAR(area, 96 * 96 - 48 * 48, 1e-3);
}

}
