#include "FTGlyphVectorizer.h"

#include "FTGlyphSlot.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <type_traits>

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

// Straight pieces for a curve whose control box is width by height: about
// one per precision pixels of its larger side.
int curveSteps(double width, double height, double precision)
{
    const double steps = std::max(width, height) / precision + 0.5;
    return steps < kMaxCurveSteps ? static_cast<int>(steps) : kMaxCurveSteps;
}

// Adds the start and the inner points of a quadratic curve, never its end.
void addCurve(GlyphContour& contour, const OutlinePoint& s, const OutlinePoint& c, const OutlinePoint& e,
              double precision)
{
    const int n = curveSteps(std::max({s.x, c.x, e.x}) - std::min({s.x, c.x, e.x}),
                             std::max({s.y, c.y, e.y}) - std::min({s.y, c.y, e.y}), precision);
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

// Adds the start and the inner points of a cubic curve, never its end.
void addCubic(GlyphContour& contour, const OutlinePoint& s, const OutlinePoint& c1, const OutlinePoint& c2,
              const OutlinePoint& e, double precision)
{
    const int n = curveSteps(std::max({s.x, c1.x, c2.x, e.x}) - std::min({s.x, c1.x, c2.x, e.x}),
                             std::max({s.y, c1.y, c2.y, e.y}) - std::min({s.y, c1.y, c2.y, e.y}), precision);
    contour.addPoint(s.x, s.y);
    if (n <= 0)
        return;
    const double dt = 1.0 / n;
    double t = dt;
    for (int j = 1; j < n; ++j) {
        const double u = 1 - t;
        const double a = u * u * u;
        const double b = 3 * t * u * u;
        const double c = 3 * t * t * u;
        const double d = t * t * t;
        contour.addPoint(a * s.x + b * c1.x + c * c2.x + d * e.x, a * s.y + b * c1.y + c * c2.y + d * e.y);
        t += dt;
    }
}

OutlinePoint pixels(const FT_Vector* v)
{
    return {v->x * 0.015625, v->y * 0.015625, true};
}

// One contour as FreeType's decomposer walks it: each segment adds its
// start and inner points, and the contour closes back to its first point.
struct SegmentWalk {
    GlyphContour* contour;
    double precision;
    OutlinePoint current;
};

int moveTo(const FT_Vector* to, void* user)
{
    static_cast<SegmentWalk*>(user)->current = pixels(to);
    return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
    auto* walk = static_cast<SegmentWalk*>(user);
    walk->contour->addPoint(walk->current.x, walk->current.y);
    walk->current = pixels(to);
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* walk = static_cast<SegmentWalk*>(user);
    addCurve(*walk->contour, walk->current, pixels(control), pixels(to), walk->precision);
    walk->current = pixels(to);
    return 0;
}

int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    auto* walk = static_cast<SegmentWalk*>(user);
    addCubic(*walk->contour, walk->current, pixels(control1), pixels(control2), pixels(to), walk->precision);
    walk->current = pixels(to);
    return 0;
}

constexpr FT_Outline_Funcs kSegmentWalk = {moveTo, lineTo, conicTo, cubicTo, 0, 0};

// Walks the outline for FreeType's verdict only: whether its cubic control
// points come in pairs between points on the curve.
constexpr FT_Outline_Funcs kCheckOnly = {
    [](const FT_Vector*, void*) { return 0; }, [](const FT_Vector*, void*) { return 0; },
    [](const FT_Vector*, const FT_Vector*, void*) { return 0; },
    [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 0; }, 0, 0};

bool hasCubicPoints(const FT_Outline& outline, int first, int last)
{
    for (int k = first; k <= last; ++k) {
        if (FT_CURVE_TAG(outline.tags[k]) == FT_CURVE_TAG_CUBIC)
            return true;
    }
    return false;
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
    m_outerCounterClockwise = false;
    m_glyph = slot;
    if (!slot || !slot->handle() || slot->handle()->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_Outline outline = reinterpret_cast<FT_OutlineGlyph>(slot->handle())->outline;
    // Contour ends must rise and stay inside the point array before the
    // walk may index by them.
    if (FT_Outline_Check(&outline) != 0)
        return false;
    if (hasCubicPoints(outline, 0, outline.n_points - 1) && FT_Outline_Decompose(&outline, &kCheckOnly, nullptr) != 0)
        return false;
    m_outline = outline;
    // TrueType runs outer contours clockwise. PostScript outlines (CFF,
    // Type 1), which FreeType marks as filling the other way, run them
    // counter-clockwise, though some fonts draw them the TrueType way; for
    // those FreeType's reading of the whole outline settles it.
    m_outerCounterClockwise = (outline.flags & FT_OUTLINE_REVERSE_FILL) != 0
                              && FT_Outline_Get_Orientation(&outline) != FT_ORIENTATION_TRUETYPE;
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
    if (hasCubicPoints(m_outline, first, last))
        walkSegments(contour, first, last);
    else
        walkWindows(contour, first, last);

    if (contour.count >= 2) {
        const GlyphPoint& firstPoint = contour.points[0];
        const GlyphPoint& lastPoint = contour.points[static_cast<std::size_t>(contour.count - 1)];
        contour.area += lastPoint.x * firstPoint.y - firstPoint.x * lastPoint.y;
        contour.area /= 2.0;
    }
    contour.exterior = (m_outerCounterClockwise ? contour.area > 0 : contour.area < 0) ? 1 : 0;
}

void FTGlyphVectorizer::walkSegments(GlyphContour& contour, int first, int last) const
{
    // FreeType's decomposer knows where each cubic's control points end;
    // it walks one contour at a time through an outline of just that one.
    auto end = static_cast<std::remove_pointer_t<decltype(m_outline.contours)>>(last - first);
    FT_Outline one = m_outline;
    one.n_contours = 1;
    one.n_points = static_cast<decltype(one.n_points)>(last - first + 1);
    one.points = m_outline.points + first;
    one.tags = m_outline.tags + first;
    one.contours = &end;
    SegmentWalk walk{&contour, m_precision, {}};
    FT_Outline_Decompose(&one, &kSegmentWalk, &walk);
}

void FTGlyphVectorizer::walkWindows(GlyphContour& contour, int first, int last) const
{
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
