#include "FTGlyphVectorizer.h"

#include "FTGlyphSlot.h"

#include FT_OUTLINE_H

#include <algorithm>

namespace {

struct OutlinePoint {
    double x;
    double y;
    bool on;
};

OutlinePoint midpoint(const OutlinePoint& a, const OutlinePoint& b)
{
    return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0, true};
}

// Past this many steps a curve gains nothing visible; the cap keeps a
// corrupt outline with enormous coordinates from asking for billions of
// points.
constexpr int kMaxCurveSteps = 4096;

// Adds the start and the inner points of a quadratic curve, never its end.
void addCurve(GlyphContour& contour, const OutlinePoint& s, const OutlinePoint& c, const OutlinePoint& e,
              double precision)
{
    const double width = std::max({s.x, c.x, e.x}) - std::min({s.x, c.x, e.x});
    const double height = std::max({s.y, c.y, e.y}) - std::min({s.y, c.y, e.y});
    const double steps = std::max(width, height) / precision + 0.5;
    const int n = steps < kMaxCurveSteps ? static_cast<int>(steps) : kMaxCurveSteps;
    contour.addPoint(s.x, s.y);
    if (n <= 0)
        return;
    const double dt = 1.0 / n;
    double t = dt;
    for (int j = 1; j < n; ++j) {
        const double a = (1 - t) * (1 - t);
        const double b = 2 * t * (1 - t);
        const double d = t * t;
        contour.addPoint(a * s.x + b * c.x + d * e.x, a * s.y + b * c.y + d * e.y);
        t += dt;
    }
}

}

FTGlyphVectorizer::~FTGlyphVectorizer() = default;

void FTGlyphVectorizer::setPrecision(double p)
{
    // Written so that a NaN also ends at the floor.
    m_precision = p > 0.01 ? p : 0.01;
}

bool FTGlyphVectorizer::init(FTGlyphSlot* slot)
{
    m_contours.clear();
    m_outline = {};
    m_glyph = slot;
    if (!slot || !slot->handle() || slot->handle()->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_Outline outline = reinterpret_cast<FT_OutlineGlyph>(slot->handle())->outline;
    // Contour ends must rise and stay inside the point array before the
    // walk may index by them.
    if (FT_Outline_Check(&outline) != 0)
        return false;
    m_outline = outline;
    for (int i = 0; i < m_outline.n_contours; ++i)
        m_contours.push_back(std::make_unique<GlyphContour>());
    return true;
}

bool FTGlyphVectorizer::vectorize()
{
    // Fresh records each time, so a second call gives the same contours.
    m_contours.clear();
    int first = 0;
    for (int i = 0; i < m_outline.n_contours; ++i) {
        const int last = m_outline.contours[i];
        auto contour = std::make_unique<GlyphContour>();
        convertContour(*contour, first, last);
        if (contour->count >= 2)
            m_contours.push_back(std::move(contour));
        first = last + 1;
    }
    orderContours();
    return true;
}

GlyphContour* FTGlyphVectorizer::contour(int i) const
{
    if (i < 0 || i >= contourCount())
        return nullptr;
    return m_contours[static_cast<std::size_t>(i)].get();
}

double FTGlyphVectorizer::advance() const
{
    return m_glyph ? m_glyph->advance() / 64.0 : 0.0;
}

void FTGlyphVectorizer::convertContour(GlyphContour& contour, int first, int last) const
{
    contour.area = 0.0;
    contour.count = 0;
    auto point = [this](int k) {
        const FT_Vector& v = m_outline.points[k];
        return OutlinePoint{v.x * 0.015625, v.y * 0.015625, (m_outline.tags[k] & 1) != 0};
    };

    // Each window is centred on point k; a curve's end is added by the
    // window that starts there, or here when no later window will.
    for (int k = first + 1; k <= last; ++k) {
        const OutlinePoint p0 = point(k - 1);
        const OutlinePoint p1 = point(k);
        const OutlinePoint p2 = point(k == last ? first : k + 1);
        if (p1.on) {
            if (p0.on) {
                contour.addPoint(p0.x, p0.y);
                if (k == last)
                    contour.addPoint(p1.x, p1.y);
            }
            continue;
        }
        const OutlinePoint start = p0.on ? p0 : midpoint(p0, p1);
        if (p2.on) {
            addCurve(contour, start, p1, p2, m_precision);
            if (k == last - 1)
                contour.addPoint(p2.x, p2.y);
        } else {
            addCurve(contour, start, p1, midpoint(p1, p2), m_precision);
        }
    }

    // The walk never centres a window on the first point. When that point is
    // off the curve, the piece of curve through it still has to be drawn, or
    // the contour would close with a straight chord across it.
    if (last - first >= 2 && !point(first).on) {
        const OutlinePoint before = point(last);
        const OutlinePoint control = point(first);
        const OutlinePoint after = point(first + 1);
        addCurve(contour, before.on ? before : midpoint(before, control), control,
                 after.on ? after : midpoint(control, after), m_precision);
    }

    if (contour.count >= 2) {
        const GlyphPoint& firstPoint = contour.points[0];
        const GlyphPoint& lastPoint = contour.points[static_cast<std::size_t>(contour.count - 1)];
        contour.area += lastPoint.x * firstPoint.y - firstPoint.x * lastPoint.y;
        contour.area /= 2.0;
    }
    contour.exterior = contour.area < 0 ? 1 : 0;
}

void FTGlyphVectorizer::orderContours()
{
    if (m_contours.empty())
        return;
    std::vector<std::unique_ptr<GlyphContour>> ordered;
    ordered.reserve(m_contours.size());
    for (;;) {
        auto outer = std::find_if(m_contours.begin(), m_contours.end(), [](const auto& c) { return c->exterior; });
        if (outer == m_contours.end())
            break;
        const GlyphContour& e = **outer;
        ordered.push_back(std::move(*outer));
        m_contours.erase(outer);
        for (auto it = m_contours.begin(); it != m_contours.end();) {
            const GlyphContour& h = **it;
            const bool inBox = h.xMin >= e.xMin && h.xMax <= e.xMax && h.yMin >= e.yMin && h.yMax <= e.yMax;
            if (!h.exterior && inBox && e.crossings(h.points[0].x, h.points[0].y) % 2 == 1) {
                ordered.push_back(std::move(*it));
                it = m_contours.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& rest : m_contours)
        ordered.push_back(std::move(rest));
    m_contours = std::move(ordered);
}
