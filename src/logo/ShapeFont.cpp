/*
 * Lays a logo's text out as glyph contours, places them on the stage each frame and draws them as
 * line loops. place lays out again only when laidOut finds the last layout stale. transform then
 * maps every layout point through the current logo into g_logoGlyphs, m_vertices and m_box.
 * drawOutlines reads only m_vertices, m_firsts and m_counts, so it needs a place earlier in the
 * same frame. destroy drops the layout glyphs before the faces they borrow from.
 */
#include "ShapeFont.h"

#include "FTFaceFile.h"
#include "FTGlyphSlot.h"
#include "FTGlyphTable.h"
#include "FTGlyphVectorizer.h"
#include "FTSizedFace.h"
#include "Logo.h"
#include "LogoFace.h"
#include "Matrix4.h"
#include "ShapingFaces.h"
#include "Vector4.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

std::vector<std::unique_ptr<FTGlyphVectorizer>> g_logoGlyphs;
std::vector<std::unique_ptr<FTGlyphVectorizer>> g_logoLayout;
unsigned long long g_logoLayoutNumber = 0;

namespace {

// The assertion lets m_firsts and m_counts, which are vectors of int, go straight to
// glMultiDrawArrays as its GLint and GLsizei arrays.
static_assert(std::is_same_v<GLint, int> && std::is_same_v<GLsizei, int>);

constexpr double kStageCentreX = 360;
constexpr double kStageCentreY = 288;

// Visits every point of every contour in g_logoLayout in list order, the same order in which
// transform fills m_vertices. The visitor may take the point by reference to move it.
template <typename Visit>
void forEachLayoutPoint(Visit visit)
{
    for (const auto& vectorizer : g_logoLayout) {
        for (int c = 0; c < vectorizer->contourCount(); ++c) {
            GlyphContour* contour = vectorizer->contour(c);
            for (int p = 0; p < contour->count; ++p)
                visit(contour->points[p]);
        }
    }
}

// Drops trailing vectorizers or appends fresh ones, so the entries that remain are reused; for
// example, a list of 5 resized to 3 keeps its first 3.
void resizeList(std::vector<std::unique_ptr<FTGlyphVectorizer>>& list, std::size_t length)
{
    list.resize(std::min(list.size(), length));
    while (list.size() < length)
        list.push_back(std::make_unique<FTGlyphVectorizer>());
}

}

ShapeFont::ShapeFont() = default;

ShapeFont::~ShapeFont()
{
    destroy();
    m_face = nullptr;
}

bool ShapeFont::create(int points)
{
    // Any earlier sizing is released first. If SizeLogoFace fails partway, whatever it made stays
    // in the members until the next destroy.
    destroy();
    if (!SizeLogoFace(m_face, points, m_sizedFace, m_glyphs))
        return false;
    m_shaping = std::make_unique<ShapingFaces>(m_sizedFace.get(), points);
    return true;
}

void ShapeFont::destroy()
{
    // The layout's vectorizers borrow the glyphs.
    m_layoutNumber = 0;
    m_layoutGlyphs.clear();
    m_shaping.reset();
    m_glyphs.reset();
    m_sizedFace.reset();
}

void ShapeFont::output(const char* text, bool outlined)
{
    // Null text returns before place, so m_box keeps the previous frame's box; place itself would
    // empty it.
    if (!text)
        return;
    place(text);
    if (outlined)
        drawOutlines();
}

void ShapeFont::place(const char* text)
{
    m_box = PlacedBox();
    if (!text)
        return;
    if (!laidOut(text))
        layOut(text);
    transform();
}

// True only while g_logoLayout still holds this font's last layout of this text at the current
// precision. destroy zeroes m_layoutNumber, so the first place after create always lays out anew.
bool ShapeFont::laidOut(const char* text) const
{
    // Another font's layout, or a scene reset, may have come in between.
    return m_layoutNumber != 0 && m_layoutNumber == g_logoLayoutNumber && m_layoutText == text
        && m_layoutPrecision == precision && g_logoGlyphs.size() == g_logoLayout.size();
}

void ShapeFont::layOut(const char* text)
{
    static const ShapedLine kNothing;
    const ShapedLine& line = m_shaping ? m_shaping->shape(text) : kNothing;
    const std::size_t length = line.glyphs.size();
    resizeList(g_logoLayout, length);
    resizeList(g_logoGlyphs, length);
    m_layoutGlyphs.clear();
    for (std::size_t i = 0; i < length; ++i) {
        const ShapedGlyph& shaped = line.glyphs[i];
        auto glyph = std::make_unique<FTGlyphSlot>(m_shaping->face(shaped.face));
        const bool loaded = glyph->loadIndex(shaped.index);
        // Shaped positions are in 1/64 units, so x = 640 puts the glyph origin at 10.
        loadGlyph(i, loaded ? glyph.get() : nullptr, shaped.x / 64.0, shaped.y / 64.0);
        m_layoutGlyphs.push_back(std::move(glyph));
    }
    centre();

    // The pre-increment gives every layout a fresh nonzero number, so any later layout by another
    // font makes this font's laidOut fail.
    m_layoutNumber = ++g_logoLayoutNumber;
    m_layoutText = text;
    m_layoutPrecision = precision;
    m_firsts.clear();
    m_counts.clear();
    // Starts at 0 and gains one entry per layout entry. For example, entries with 2 usable
    // contours and then 0 give {0, 2, 2}.
    m_entryContours.assign(1, 0);
    int first = 0;
    for (const auto& vectorizer : g_logoLayout) {
        for (int c = 0; c < vectorizer->contourCount(); ++c) {
            const int count = vectorizer->contour(c)->count;
            // Only contours with points get a draw range, while first keeps counting every point,
            // so each range indexes m_vertices correctly.
            if (count >= 1) {
                m_firsts.push_back(first);
                m_counts.push_back(count);
            }
            first += count;
        }
        m_entryContours.push_back(static_cast<int>(m_firsts.size()));
    }
    m_vertices.resize(static_cast<std::size_t>(first) * 3);
}

void ShapeFont::loadGlyph(std::size_t position, FTGlyphSlot* glyph, double x, double y)
{
    // The stage copy is vectorized alike, so that it has the layout's
    // contours and points for the transform to fill in.
    FTGlyphVectorizer& staged = *g_logoGlyphs[position];
    staged.setPrecision(precision);
    if (staged.init(glyph))
        staged.vectorize();

    FTGlyphVectorizer& vectorizer = *g_logoLayout[position];
    vectorizer.setPrecision(precision);
    if (!vectorizer.init(glyph))
        return;
    vectorizer.vectorize();
    for (int c = 0; c < vectorizer.contourCount(); ++c) {
        GlyphContour* contour = vectorizer.contour(c);
        for (int p = 0; p < contour->count; ++p) {
            contour->points[p].x += x;
            contour->points[p].y += y;
            // The layout is flat; depth comes only from the logo's rotations and pivot z in
            // transform.
            contour->points[p].z = 0;
        }
    }
}

void ShapeFont::centre()
{
    double sumX = 0;
    double sumY = 0;
    double count = 0;
    forEachLayoutPoint([&](const GlyphPoint& point) {
        sumX += point.x;
        sumY += point.y;
        count += 1;
    });
    if (count == 0)
        return;
    // The centroid of the points, not of the area: curvy glyphs, having
    // more points, pull the text towards themselves.
    const double dx = kStageCentreX - sumX / count;
    const double dy = kStageCentreY - sumY / count;
    forEachLayoutPoint([&](GlyphPoint& point) {
        point.x += dx;
        point.y += dy;
    });
}

namespace {

// The first point sets both corners, since PlacedBox starts with min above max; after that, each
// axis widens to take the point in.
void include(PlacedBox& box, const GlyphPoint& point)
{
    const double at[3] = {point.x, point.y, point.z};
    if (box.empty()) {
        for (int i = 0; i < 3; ++i)
            box.min[i] = box.max[i] = at[i];
        return;
    }
    for (int i = 0; i < 3; ++i) {
        box.min[i] = std::min(box.min[i], at[i]);
        box.max[i] = std::max(box.max[i], at[i]);
    }
}

}

void ShapeFont::transform()
{
    // The logo whose fields place the contours: the current one. Without
    // one the points stay where the layout put them.
    const Logo* logo = CurrentLogo();
    const float s = logo ? logo->scale : 1.0f;
    const double px = logo ? logo->pivotOffsetX : 0;
    const double py = logo ? logo->pivotOffsetY : 0;
    const double pz = logo ? logo->pivotOffsetZ : 0;

    // The matrices do not change from point to point; building them once
    // gives the same products.
    Matrix4 scale;
    scale.SetIdentity();
    Matrix4 rotateX;
    rotateX.SetIdentity();
    Matrix4 rotateY;
    rotateY.SetIdentity();
    Matrix4 rotateZ;
    rotateZ.SetIdentity();
    if (logo) {
        // Height stretches only y: scale 2 with height 1 gives factors 2, 3, 2.
        scale.SetScale(s, static_cast<float>(s + logo->height), s);
        rotateX.SetRotationX(logo->angleX);
        rotateY.SetRotationY(logo->angleY);
        rotateZ.SetRotationZ(logo->angleZ);
    }

    float* vertex = m_vertices.data();
    for (std::size_t e = 0; e < g_logoLayout.size(); ++e) {
        const FTGlyphVectorizer& from = *g_logoLayout[e];
        FTGlyphVectorizer& to = *g_logoGlyphs[e];
        for (int c = 0; c < from.contourCount(); ++c) {
            const GlyphContour& laid = *from.contour(c);
            GlyphContour& placed = *to.contour(c);
            for (int p = 0; p < laid.count; ++p) {
                GlyphPoint point = laid.points[p];
                if (logo) {
                    // Each point is moved so the pivot (stage centre plus offset) sits at the
                    // origin, then scaled, turned about X, then Y, then Z, and moved back. With no
                    // turn, scale 2 and a zero pivot, x = 370 becomes 360 + 2 × 10 = 380.
                    Vector4 u(static_cast<float>(point.x - kStageCentreX - px),
                              static_cast<float>(point.y - kStageCentreY - py), static_cast<float>(point.z - pz), 1);
                    u = u * scale;
                    u = u * rotateX;
                    u = u * rotateY;
                    u = u * rotateZ;
                    // The sums with the stage centre are single precision,
                    // as the vector is.
                    point.x = px + static_cast<double>(u.x + 360.0f);
                    point.y = py + static_cast<double>(u.y + 288.0f);
                    point.z = pz + static_cast<double>(u.z);
                }
                placed.points[p] = point;
                include(m_box, point);
                *vertex++ = static_cast<float>(point.x);
                *vertex++ = static_cast<float>(point.y);
                *vertex++ = static_cast<float>(point.z);
            }
        }
    }
}

void ShapeFont::drawOutlines() const
{
    if (m_firsts.empty())
        return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_vertices.data());
    glMultiDrawArrays(GL_LINE_LOOP, m_firsts.data(), m_counts.data(), static_cast<GLsizei>(m_firsts.size()));
    glPopClientAttrib();
}
