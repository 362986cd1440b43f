/*
 * Draws a placed logo on the processor into premultiplied RGBA8 pixels with exact coverage per
 * pixel. draw sets the viewport and box that toBox depends on, projects every placed point once,
 * fills each glyph into m_fill, then, when outlined, widens each contour segment into a band
 * summed in m_raster. The fill is laid over the outline pixel by pixel. Points are cut at the near
 * and far planes only when project finds one outside them. LogoPixels separately estimates, from
 * the placed box's eight corners, which box the caller should draw into.
 */
#include "LogoRaster.h"

#include "Logo.h"
#include "PlacedBox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Clipped = std::array<double, 4>;

// Multiplies the column-major matrix by (x, y, z, 1): row r takes m[r], m[4 + r], m[8 + r] and
// m[12 + r], the last being the translation, since w is 1.
Clipped times(const ClipMatrix& m, double x, double y, double z)
{
    Clipped clip{};
    for (int row = 0; row < 4; ++row)
        clip[static_cast<std::size_t>(row)] = m[static_cast<std::size_t>(row)] * x + m[static_cast<std::size_t>(4 + row)] * y
            + m[static_cast<std::size_t>(8 + row)] * z + m[static_cast<std::size_t>(12 + row)];
    return clip;
}

// How far a clip-space point lies inside the near plane (plane 0) or the
// far plane (plane 1); below 0 is outside.
double inside(const Clipped& point, int plane)
{
    // The near test is z >= -w and the far test is z <= w; for example w = 2, z = -3 gives -1 for
    // the near plane, so the point lies outside it.
    return plane == 0 ? point[2] + point[3] : point[3] - point[2];
}

// Interpolates in clip space, before the divide by w, so a cut point lands where OpenGL's clipping
// puts it; t = 0 gives a and t = 1 gives b.
Clipped between(const Clipped& a, const Clipped& b, double t)
{
    Clipped point{};
    for (std::size_t i = 0; i < 4; ++i)
        point[i] = a[i] + (b[i] - a[i]) * t;
    return point;
}

float unit(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// The part of a pixel that lines of alpha cover, covered summed times in
// all: each line blends once more over what the others left, nested.
float blendedAlpha(float alpha, float covered)
{
    // Up to one line's worth is a single partial cover. Beyond that, whole lines blend fully and
    // the fraction blends once more: alpha 0.5 with covered 2.5 gives 1 - 0.25 * 0.75 = 0.8125.
    if (covered <= 1)
        return alpha * covered;
    const float whole = std::floor(covered);
    return 1 - std::pow(1 - alpha, whole) * (1 - alpha * (covered - whole));
}

std::uint8_t level(float value)
{
    // Rounds to the nearest of 0..255: 0.5 becomes 127.5 + 0.5, which gives 128.
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255 + 0.5f);
}

}

PixelBox LogoPixels(const PlacedBox& placed, float outlineWidth, const ClipMatrix& toClip, const Viewport& viewport,
                    PixelBox limit)
{
    // Checked before the corner loop, which seeds its range from corner 0.
    if (placed.empty())
        return PixelBox();
    double left = 0;
    double right = 0;
    double bottom = 0;
    double top = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const Clipped clip = times(toClip, corner & 1 ? placed.max[0] : placed.min[0],
                                   corner & 2 ? placed.max[1] : placed.min[1], corner & 4 ? placed.max[2] : placed.min[2]);
        // A corner at or behind the eye would flip sign in the divide, so no bound can be trusted
        // and all of limit is returned.
        if (clip[3] <= 1e-9)
            return limit;
        // Maps normalised device coordinates to pixels: with viewport {0, 0, 800, 600}, x / w = 0
        // gives 400.
        const double x = viewport[0] + (clip[0] / clip[3] + 1) / 2 * viewport[2];
        const double y = viewport[1] + (clip[1] / clip[3] + 1) / 2 * viewport[3];
        // Corner 0 seeds all four bounds; the rest widen them.
        left = corner == 0 ? x : std::min(left, x);
        right = corner == 0 ? x : std::max(right, x);
        bottom = corner == 0 ? y : std::min(bottom, y);
        top = corner == 0 ? y : std::max(top, y);
    }
    // Half an outline either side of its line, a pixel of smoothing and
    // one for rounding.
    const double margin = std::max(0.0f, outlineWidth) / 2 + 2;
    // Floor and ceil keep pixels that are only partly touched, then the result is clipped to
    // limit. With left = 10.3 and an outline of 4, the margin is 4 and x0 = floor(6.3) = 6.
    const double x0 = std::max<double>(limit.x, std::floor(left - margin));
    const double y0 = std::max<double>(limit.y, std::floor(bottom - margin));
    const double x1 = std::min<double>(limit.x + limit.width, std::ceil(right + margin));
    const double y1 = std::min<double>(limit.y + limit.height, std::ceil(top + margin));
    // A logo wholly outside limit gives an empty box rather than a negative size.
    if (x1 <= x0 || y1 <= y0)
        return PixelBox();
    return PixelBox{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

void LogoRaster::draw(const Logo& logo, const ClipMatrix& toClip, const Viewport& viewport, PixelBox box,
                      std::vector<std::uint8_t>& pixels)
{
    m_viewport = viewport;
    m_box = box;
    const std::size_t area = box.empty() ? 0 : static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height);
    // Every pixel starts transparent, so pixels that nothing covers stay zero, as does the whole
    // result for an empty box.
    pixels.assign(area * 4, 0);
    if (area == 0)
        return;
    // Done once: fill and outline both read m_clipped, and clip only when some point lies outside
    // a plane.
    const bool inFront = project(logo, toClip);
    // Zeroed because fill blends each glyph over what m_fill already holds.
    m_fill.assign(area, 0.0f);
    // The fill goes first because both passes reuse m_raster, and the loop below reads the
    // outline's coverage from it, so outline must be the last to resolve it.
    fill(logo, inFront);
    const bool outlined = logo.outlineWidth > 0;
    if (outlined)
        outline(logo, inFront);

    const ColourRGBA& o = logo.outlineColour;
    const ColourRGBA& f = logo.fillColour;
    const float outlineAlpha = unit(o.alpha);
    const float outlineRgb[3] = {unit(o.red), unit(o.green), unit(o.blue)};
    const float fillRgb[3] = {unit(f.red), unit(f.green), unit(f.blue)};
    for (int y = 0; y < box.height; ++y) {
        // Null when there is no outline, which makes oa zero for every pixel.
        const float* covered = outlined ? m_raster.row(y) : nullptr;
        const float* filled = m_fill.data() + static_cast<std::size_t>(y) * box.width;
        std::uint8_t* to = pixels.data() + static_cast<std::size_t>(y) * box.width * 4;
        for (int x = 0; x < box.width; ++x, to += 4) {
            const float fa = filled[x];
            // Fill lies over outline, so the outline keeps only what the fill leaves: fa = 0.5
            // over a full opaque outline gives oa = 0.5 and alpha 255.
            const float oa = covered ? blendedAlpha(outlineAlpha, covered[x]) * (1 - fa) : 0;
            // Uncovered pixels keep the zeros from assign.
            if (fa <= 0 && oa <= 0)
                continue;
            // Colours are multiplied by their coverage here, as blending "over" a frame expects.
            for (int c = 0; c < 3; ++c)
                to[c] = level(fillRgb[c] * fa + outlineRgb[c] * oa);
            to[3] = level(fa + oa);
        }
    }
}

bool LogoRaster::project(const Logo& logo, const ClipMatrix& toClip)
{
    const std::vector<float>& points = logo.shape.placedPoints();
    // Points come as x, y, z triples; a trailing partial triple is dropped.
    m_clipped.resize(points.size() / 3);
    bool inFront = true;
    for (std::size_t i = 0; i < m_clipped.size(); ++i) {
        m_clipped[i] = times(toClip, points[i * 3], points[i * 3 + 1], points[i * 3 + 2]);
        // True only when every point lies strictly inside both planes; an empty shape counts as in
        // front.
        inFront = inFront && inside(m_clipped[i], 0) > 0 && inside(m_clipped[i], 1) > 0;
    }
    return inFront;
}

LogoRaster::Point LogoRaster::toBox(const Clipped& point) const
{
    // Divides by w, maps to the viewport, then subtracts the box's origin so that (0, 0) is the
    // box's lower left corner.
    return {m_viewport[0] + (point[0] / point[3] + 1) / 2 * m_viewport[2] - m_box.x,
            m_viewport[1] + (point[1] / point[3] + 1) / 2 * m_viewport[3] - m_box.y};
}

void LogoRaster::outline(const Logo& logo, bool inFront)
{
    // The width is capped at the widest line OpenGL draws, and halved because each band spans half
    // of it on either side of the segment.
    m_halfWidth = std::min(logo.outlineWidth, kWidestLine) / 2.0;
    // Covers the whole box, unlike the per-glyph regions fill uses.
    m_raster.reset(0, 0, m_box.width, m_box.height);
    const std::vector<int>& firsts = logo.shape.contourFirsts();
    const std::vector<int>& counts = logo.shape.contourCounts();
    for (std::size_t c = 0; c < firsts.size(); ++c) {
        const std::size_t first = static_cast<std::size_t>(firsts[c]);
        const std::size_t count = static_cast<std::size_t>(counts[c]);
        for (std::size_t k = 0; k < count; ++k) {
            Clipped a = m_clipped[first + k];
            // The modulo closes each contour, running from its last point back to its first.
            Clipped b = m_clipped[first + (k + 1) % count];
            if (!inFront) {
                double from = 0;
                double to = 1;
                // from and to are the parameters of the part of the segment inside each plane. For
                // da = -1 and db = 3, the segment starts at t = 0.25. Both ends outside set from =
                // 2, which makes the segment skip.
                for (int plane = 0; plane < 2; ++plane) {
                    const double da = inside(a, plane);
                    const double db = inside(b, plane);
                    if (da < 0 && db < 0)
                        from = 2;
                    else if (da < 0)
                        from = std::max(from, da / (da - db));
                    else if (db < 0)
                        to = std::min(to, da / (da - db));
                }
                if (from >= to)
                    continue;
                const Clipped start = between(a, b, from);
                b = between(a, b, to);
                a = start;
                // Skips any end whose w is not positive, which toBox would divide by.
                if (a[3] <= 0 || b[3] <= 0)
                    continue;
            }
            addLine(toBox(a), toBox(b));
        }
    }
    // Summed lets overlapping bands add beyond 1, which blendedAlpha turns into repeated blending.
    m_raster.resolve(CoverageRaster::Rule::Summed);
}

void LogoRaster::addLine(Point a, Point b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double h = m_halfWidth;
    // A line that runs more across than up is widened upright, one that
    // runs more up sideways: corners a0, b0 on one side, b1, a1 on the
    // other, going round anticlockwise when the line runs right or up.
    const bool across = std::fabs(dx) >= std::fabs(dy);
    // For a = (0, 0), b = (10, 2) and h = 1 the line runs across, giving corners a0 (0, -1), b0
    // (10, -1), b1 (10, 1) and a1 (0, 1).
    const Point a0 = across ? Point{a.x, a.y - h} : Point{a.x + h, a.y};
    const Point b0 = across ? Point{b.x, b.y - h} : Point{b.x + h, b.y};
    const Point b1 = across ? Point{b.x, b.y + h} : Point{b.x - h, b.y};
    const Point a1 = across ? Point{a.x, a.y + h} : Point{a.x - h, a.y};
    // Every band wound the same way, so that where two overlap they add.
    if (across ? dx > 0 : dy > 0) {
        m_raster.addEdge(a0.x, a0.y, b0.x, b0.y);
        m_raster.addEdge(b0.x, b0.y, b1.x, b1.y);
        m_raster.addEdge(b1.x, b1.y, a1.x, a1.y);
        m_raster.addEdge(a1.x, a1.y, a0.x, a0.y);
    } else {
        // For a line running left or down, the same corners are walked in reverse, so the band
        // winds the same way as one running right or up.
        m_raster.addEdge(b0.x, b0.y, a0.x, a0.y);
        m_raster.addEdge(b1.x, b1.y, b0.x, b0.y);
        m_raster.addEdge(a1.x, a1.y, b1.x, b1.y);
        m_raster.addEdge(a0.x, a0.y, a1.x, a1.y);
    }
}

void LogoRaster::fill(const Logo& logo, bool inFront)
{
    const float fillAlpha = unit(logo.fillColour.alpha);
    const std::vector<int>& firsts = logo.shape.contourFirsts();
    const std::vector<int>& counts = logo.shape.contourCounts();
    const std::vector<int>& entries = logo.shape.entryContours();
    // As the fill's triangles are drawn: the layout's entries up to the
    // text's length.
    const std::size_t filled = std::min(entries.empty() ? 0 : entries.size() - 1, logo.placedText().size());
    // entries[e] to entries[e + 1] are entry e's contours, so there is one entry fewer than there
    // are values. The count stops at the text's length and is zero when entries is empty.
    for (std::size_t e = 0; e < filled; ++e) {
        const auto contours = static_cast<std::size_t>(entries[e + 1] - entries[e]);
        // Skips entries with no contours, such as a space.
        if (contours == 0)
            continue;
        // The glyph's own region: its triangles are drawn on their own.
        double left = m_box.width;
        // The bounds start inverted so the first visible point sets them. A glyph with no visible
        // point leaves x1 <= x0 and is skipped below.
        double right = 0;
        double bottom = m_box.height;
        double top = 0;
        m_shapes.clear();
        m_ends.clear();
        for (std::size_t c = static_cast<std::size_t>(entries[e]); c < static_cast<std::size_t>(entries[e + 1]); ++c) {
            const auto first = m_clipped.begin() + firsts[c];
            // Copied for each contour because clipPolygon rewrites m_polygon.
            m_polygon.assign(first, first + counts[c]);
            if (!inFront)
                clipPolygon();
            for (const Clipped& point : m_polygon) {
                // Points at or behind the eye are left out, as toBox cannot divide by their w.
                if (point[3] <= 0)
                    continue;
                const Point at = toBox(point);
                left = std::min(left, at.x);
                right = std::max(right, at.x);
                bottom = std::min(bottom, at.y);
                top = std::max(top, at.y);
                m_shapes.push_back(at);
            }
            // Records where each contour ends in m_shapes, so the edges below close each contour
            // on its own.
            m_ends.push_back(m_shapes.size());
        }
        const int x0 = static_cast<int>(std::max(0.0, std::floor(left)));
        const int y0 = static_cast<int>(std::max(0.0, std::floor(bottom)));
        const int x1 = static_cast<int>(std::min<double>(m_box.width, std::ceil(right)));
        const int y1 = static_cast<int>(std::min<double>(m_box.height, std::ceil(top)));
        if (x1 <= x0 || y1 <= y0)
            continue;
        // The raster covers only this glyph's region, so its rows and columns count from y0 and
        // x0.
        m_raster.reset(x0, y0, x1 - x0, y1 - y0);
        std::size_t start = 0;
        for (const std::size_t end : m_ends) {
            for (std::size_t k = start; k < end; ++k) {
                const Point& a = m_shapes[k];
                // The last point of each contour joins back to that contour's start.
                const Point& b = m_shapes[k + 1 < end ? k + 1 : start];
                m_raster.addEdge(a.x, a.y, b.x, b.y);
            }
            start = end;
        }
        // Even-odd leaves a glyph's holes unfilled.
        m_raster.resolve(CoverageRaster::Rule::EvenOdd);
        for (int y = 0; y < y1 - y0; ++y) {
            const float* covered = m_raster.row(y);
            float* to = m_fill.data() + static_cast<std::size_t>(y0 + y) * m_box.width + x0;
            for (int x = 0; x < x1 - x0; ++x) {
                const float c = std::min(covered[x], 1.0f);
                // Each glyph blends over those before it: 0.5 already there, with fill alpha 1 and
                // coverage 0.5, becomes 1 - 0.5 * 0.5 = 0.75.
                if (c > 0)
                    to[x] = 1 - (1 - to[x]) * (1 - fillAlpha * c);
            }
        }
    }
}

void LogoRaster::clipPolygon()
{
    // Cuts the polygon at one plane after the other, each pass working on what the previous one
    // kept.
    for (int plane = 0; plane < 2; ++plane) {
        m_cut.clear();
        for (std::size_t i = 0; i < m_polygon.size(); ++i) {
            // The first point pairs with the last, so the closing edge is also tested.
            const Clipped& previous = m_polygon[i == 0 ? m_polygon.size() - 1 : i - 1];
            const Clipped& current = m_polygon[i];
            const double dp = inside(previous, plane);
            const double dc = inside(current, plane);
            // An edge that crosses the plane adds its crossing point.
            if ((dp < 0) != (dc < 0))
                m_cut.push_back(between(previous, current, dp / (dp - dc)));
            // Points exactly on the plane (0) are kept.
            if (dc >= 0)
                m_cut.push_back(current);
        }
        // The swap makes the result the next pass's input and reuses the old polygon as scratch.
        m_polygon.swap(m_cut);
    }
}
