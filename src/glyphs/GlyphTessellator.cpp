#include "GlyphTessellator.h"

#include "FTGlyphVectorizer.h"
#include "GlyphPoint.h"
#include "GlyphTessCallbacks.h"

#include <GL/glu.h>

#include <deque>
#include <memory>

namespace {

// GLU calls plain functions; these hand each event on to the current
// callbacks object.
void GLAPIENTRY forwardBegin(GLenum mode)
{
    if (g_currentTessCallbacks)
        g_currentTessCallbacks->begin(mode);
}

void GLAPIENTRY forwardVertex(void* data)
{
    if (g_currentTessCallbacks)
        g_currentTessCallbacks->vertex(static_cast<const GlyphPoint*>(data));
}

void GLAPIENTRY forwardEnd()
{
    if (g_currentTessCallbacks)
        g_currentTessCallbacks->end();
}

void GLAPIENTRY forwardError(GLenum code)
{
    if (g_currentTessCallbacks)
        g_currentTessCallbacks->error(code);
}

// Where contours cross, GLU asks for a vertex at the crossing; without one
// it gives up on the whole polygon and the glyph vanishes. The points live
// until the tessellation that made them ends.
std::deque<GlyphPoint>* g_crossingPoints = nullptr;

void GLAPIENTRY forwardCombine(GLdouble coords[3], void* data[4], GLfloat weight[4], void** vertex)
{
    g_crossingPoints->push_back({coords[0], coords[1], coords[2]});
    *vertex = &g_crossingPoints->back();
    if (g_currentTessCallbacks) {
        const GlyphPoint* const from[4] = {static_cast<const GlyphPoint*>(data[0]), static_cast<const GlyphPoint*>(data[1]),
                                           static_cast<const GlyphPoint*>(data[2]), static_cast<const GlyphPoint*>(data[3])};
        g_currentTessCallbacks->combine(&g_crossingPoints->back(), from, weight);
    }
}

// GLU takes every callback as a function of no arguments; void(*)() is the
// one cast that keeps the real type intact.
template <typename Function>
_GLUfuncptr asGluCallback(Function function)
{
    return reinterpret_cast<_GLUfuncptr>(reinterpret_cast<void (*)()>(function));
}

struct TessDeleter {
    void operator()(GLUtesselator* tess) const { gluDeleteTess(tess); }
};

}

void GlyphTessellator::setPrecision(double p)
{
    if (m_vectorizer)
        m_vectorizer->setPrecision(p);
}

bool GlyphTessellator::tessellate()
{
    if (!m_vectorizer || !m_vectorizer->glyph())
        return false;
    if (!g_currentTessCallbacks) {
        if (!g_defaultTessCallbacks)
            g_defaultTessCallbacks = std::make_unique<GlyphTessCallbacks>();
        g_currentTessCallbacks = g_defaultTessCallbacks.get();
    }
    std::unique_ptr<GLUtesselator, TessDeleter> tess(gluNewTess());
    if (!tess)
        return false;
    gluTessCallback(tess.get(), GLU_TESS_BEGIN, asGluCallback(forwardBegin));
    gluTessCallback(tess.get(), GLU_TESS_VERTEX, asGluCallback(forwardVertex));
    gluTessCallback(tess.get(), GLU_TESS_END, asGluCallback(forwardEnd));
    gluTessCallback(tess.get(), GLU_TESS_ERROR, asGluCallback(forwardError));
    gluTessCallback(tess.get(), GLU_TESS_COMBINE, asGluCallback(forwardCombine));
    std::deque<GlyphPoint> crossingPoints;
    g_crossingPoints = &crossingPoints;

    bool polygonOpen = false;
    bool firstContour = false;
    for (int i = 0; i < m_vectorizer->contourCount(); ++i) {
        GlyphContour* contour = m_vectorizer->contour(i);
        if (!contour)
            continue;
        if (contour->exterior) {
            if (polygonOpen)
                gluEndPolygon(tess.get());
            gluBeginPolygon(tess.get());
            polygonOpen = true;
            firstContour = true;
        }
        // Holes before any exterior contour belong to no polygon.
        if (!polygonOpen)
            continue;
        gluNextContour(tess.get(), firstContour ? GLU_EXTERIOR : GLU_INTERIOR);
        firstContour = false;
        for (int j = contour->count - 1; j >= 0; --j) {
            GlyphPoint& point = contour->points[static_cast<std::size_t>(j)];
            GLdouble coords[3] = {point.x, point.y, point.z};
            // GLU hands the point record itself back to the vertex callback.
            gluTessVertex(tess.get(), coords, &point);
        }
    }
    if (polygonOpen)
        gluEndPolygon(tess.get());
    tess.reset();
    g_crossingPoints = nullptr;
    g_currentTessCallbacks = nullptr;
    return true;
}
