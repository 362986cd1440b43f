/*
 * Draws filled logo glyphs as polygons. The outlines in g_logoLayout are tessellated once per
 * layout number into primitives over numbered vertices, and each output call refills the vertex
 * positions from g_logoGlyphs, which must match the layout contour for contour and point for
 * point. Vertices are numbered in one sequence: every contour point of every entry in order, then
 * the crossing points the tessellator makes. Each crossing is kept as a weighted sum of up to four
 * other vertices, so it can be recomputed whenever the points move. The text only sets how many
 * entries are drawn, one per byte.
 */
#include "FillFont.h"

#include "FTGlyphTable.h"
#include "FTGlyphVectorizer.h"
#include "FTSizedFace.h"
#include "GlyphTessCallbacks.h"
#include "GlyphTessellator.h"
#include "LogoFace.h"
#include "ShapeFont.h"

#include <GL/gl.h>

#include <utility>

namespace {

// Keeps what GLU hands out for one vectorizer as numbered vertices instead
// of drawing it.
class Recorder : public GlyphTessCallbacks {
public:
    Recorder(const FTGlyphVectorizer& vectorizer, unsigned firstPoint, std::size_t points,
             std::vector<FillFont::Primitive>& primitives, std::vector<unsigned>& indices,
             std::vector<FillFont::Crossing>& crossings)
        : m_points(points)
        , m_primitives(primitives)
        , m_indices(indices)
        , m_crossings(crossings)
    {
        // Contours get consecutive number ranges from firstPoint: contours of 5 and 3 points with
        // firstPoint 10 get 10–14 and 15–17.
        unsigned first = firstPoint;
        for (int c = 0; c < vectorizer.contourCount(); ++c) {
            const GlyphContour* contour = vectorizer.contour(c);
            m_contours.push_back({contour->points.get(), contour->count, first});
            first += static_cast<unsigned>(contour->count);
        }
    }

    // A primitive starts with no vertices, at the current end of the shared index list.
    void begin(unsigned mode) override { m_primitives.push_back({mode, 0, m_indices.size()}); }
    void vertex(const GlyphPoint* point) override
    {
        unsigned index = 0;
        // A vertex before any begin, or one at an address found in no contour and no crossing, is
        // dropped.
        if (m_primitives.empty() || !number(point, index))
            return;
        m_indices.push_back(index);
        ++m_primitives.back().count;
    }
    void end() override {}
    // A source that is missing, has zero weight or cannot be numbered keeps weight 0, which
    // placeVertices skips.
    void combine(const GlyphPoint* made, const GlyphPoint* const from[4], const float weight[4]) override
    {
        FillFont::Crossing crossing{};
        for (int k = 0; k < 4; ++k) {
            unsigned index = 0;
            if (from[k] && weight[k] != 0 && number(from[k], index)) {
                crossing.from[k] = index;
                crossing.weight[k] = weight[k];
            }
        }
        // The new vertex is numbered after all contour points of the layout and every crossing so
        // far, because m_crossings is shared by every entry's recorder.
        m_made.emplace_back(made, static_cast<unsigned>(m_points + m_crossings.size()));
        m_crossings.push_back(crossing);
    }

private:
    struct ContourPoints {
        const GlyphPoint* points;
        int count;
        unsigned first;
    };

    // Looks first for an address inside a contour's point array, then for a crossing made earlier
    // by this recorder.
    bool number(const GlyphPoint* point, unsigned& index) const
    {
        for (const ContourPoints& contour : m_contours) {
            if (point >= contour.points && point < contour.points + contour.count) {
                index = contour.first + static_cast<unsigned>(point - contour.points);
                return true;
            }
        }
        for (const auto& [made, number] : m_made) {
            if (made == point) {
                index = number;
                return true;
            }
        }
        return false;
    }

    std::size_t m_points;
    std::vector<FillFont::Primitive>& m_primitives;
    std::vector<unsigned>& m_indices;
    std::vector<FillFont::Crossing>& m_crossings;
    std::vector<ContourPoints> m_contours;
    std::vector<std::pair<const GlyphPoint*, unsigned>> m_made;
};

std::size_t pointCount(const FTGlyphVectorizer& vectorizer)
{
    std::size_t points = 0;
    for (int c = 0; c < vectorizer.contourCount(); ++c)
        points += static_cast<std::size_t>(vectorizer.contour(c)->count);
    return points;
}

}

FillFont::FillFont() = default;

FillFont::~FillFont()
{
    destroy();
    m_face = nullptr;
}

bool FillFont::create(int points)
{
    destroy();
    // A failed create is followed by destroy, so nothing half-made is left behind.
    if (SizeLogoFace(m_face, points, m_sizedFace, m_glyphs))
        return true;
    destroy();
    return false;
}

void FillFont::destroy()
{
    m_glyphs.reset();
    m_sizedFace.reset();
}

void FillFont::output(const char* text)
{
    if (!text || !created())
        return;
    // Layout number 0 counts as never tessellated, so a layout numbered 0 is tessellated again on
    // every call.
    if (m_tessellated == 0 || m_tessellated != g_logoLayoutNumber)
        tessellateLayout();
    if (!placeVertices())
        return;
    // The matrix and client vertex-array state are pushed here and popped after drawing, so the
    // caller's state comes back unchanged.
    glPushMatrix();
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_vertices.data());
    // Entry i's primitives run from m_entryFirst[i] up to m_entryFirst[i + 1]; drawing stops at
    // the end of the text or after the last entry.
    for (std::size_t i = 0; text[i] != '\0' && i + 1 < m_entryFirst.size(); ++i) {
        for (std::size_t p = m_entryFirst[i]; p < m_entryFirst[i + 1]; ++p) {
            const Primitive& primitive = m_primitives[p];
            glDrawElements(primitive.mode, primitive.count, GL_UNSIGNED_INT, m_indices.data() + primitive.first);
        }
    }
    glPopClientAttrib();
    glPopMatrix();
}

void FillFont::tessellateLayout()
{
    m_primitives.clear();
    m_indices.clear();
    m_crossings.clear();
    // m_entryFirst starts at 0 and gets one boundary per entry, so it ends one longer than
    // g_logoLayout.
    m_entryFirst.assign(1, 0);
    // All contour points are counted before tessellating, because crossing numbers start after
    // them.
    m_points = 0;
    for (const auto& vectorizer : g_logoLayout)
        m_points += pointCount(*vectorizer);

    unsigned first = 0;
    for (const auto& vectorizer : g_logoLayout) {
        Recorder recorder(*vectorizer, first, m_points, m_primitives, m_indices, m_crossings);
        // The tessellator reaches the recorder only through g_currentTessCallbacks, so it is set
        // for this one tessellate call and cleared right after.
        g_currentTessCallbacks = &recorder;
        GlyphTessellator tessellator(vectorizer.get());
        tessellator.setPrecision(precision);
        tessellator.tessellate();
        g_currentTessCallbacks = nullptr;
        m_entryFirst.push_back(m_primitives.size());
        first += static_cast<unsigned>(pointCount(*vectorizer));
    }
    m_tessellated = g_logoLayoutNumber;
}

bool FillFont::placeVertices()
{
    // Positions come from g_logoGlyphs while the numbering comes from the layout; any mismatch in
    // entries, contours or points returns false, and output then draws nothing.
    if (g_logoGlyphs.size() != g_logoLayout.size())
        return false;
    // Three floats for each contour point and each crossing.
    m_vertices.resize((m_points + m_crossings.size()) * 3);
    float* vertex = m_vertices.data();
    std::vector<GlyphPoint>& placed = m_placed;
    placed.clear();
    for (std::size_t e = 0; e < g_logoGlyphs.size(); ++e) {
        const FTGlyphVectorizer& stage = *g_logoGlyphs[e];
        const FTGlyphVectorizer& laid = *g_logoLayout[e];
        if (stage.contourCount() != laid.contourCount())
            return false;
        for (int c = 0; c < stage.contourCount(); ++c) {
            const GlyphContour& contour = *stage.contour(c);
            if (contour.count != laid.contour(c)->count)
                return false;
            for (int p = 0; p < contour.count; ++p)
                placed.push_back(contour.points[p]);
        }
    }
    for (const Crossing& crossing : m_crossings) {
        GlyphPoint point;
        for (int k = 0; k < 4; ++k) {
            if (crossing.weight[k] == 0)
                continue;
            // A crossing's sources always have lower numbers than the crossing itself, so placed
            // already holds them: contour points first, then the earlier crossings in order.
            const GlyphPoint& from = placed[crossing.from[k]];
            point.x += crossing.weight[k] * from.x;
            point.y += crossing.weight[k] * from.y;
            point.z += crossing.weight[k] * from.z;
        }
        placed.push_back(point);
    }
    for (const GlyphPoint& point : placed) {
        *vertex++ = static_cast<float>(point.x);
        *vertex++ = static_cast<float>(point.y);
        *vertex++ = static_cast<float>(point.z);
    }
    return true;
}
