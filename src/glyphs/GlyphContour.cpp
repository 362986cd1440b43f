#include "GlyphContour.h"

#include <algorithm>
#include <cmath>

void GlyphContour::addPoint(double x, double y)
{
    if (!points) {
        capacity = 8;
        count = 0;
        points = std::make_unique<GlyphPoint[]>(static_cast<std::size_t>(capacity));
    } else if (count == capacity) {
        const int grown = capacity + capacity / 2;
        auto larger = std::make_unique<GlyphPoint[]>(static_cast<std::size_t>(grown));
        std::copy(points.get(), points.get() + count, larger.get());
        points = std::move(larger);
        capacity = grown;
    }
    if (count > 0) {
        const GlyphPoint& previous = points[static_cast<std::size_t>(count - 1)];
        if (std::fabs(previous.x - x) < 1e-8 && std::fabs(previous.y - y) < 1e-8)
            return;
    }
    points[static_cast<std::size_t>(count)] = {x, y, 0.0};
    xMin = std::min(xMin, x);
    xMax = std::max(xMax, x);
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
    if (count > 0) {
        const GlyphPoint& previous = points[static_cast<std::size_t>(count - 1)];
        area += previous.x * y - x * previous.y;
    }
    ++count;
}

int GlyphContour::crossings(double px, double py) const
{
    // Each edge counts as holding its lower end but not its upper one, so a
    // vertex on the line y = py is crossed once where the polygon passes
    // through it and not at all where it only touches, and level edges never
    // count. Counting both edges at such a vertex would put points of hinted
    // glyphs, whose coordinates often share a y, outside their outer contour.
    int crossed = 0;
    for (int j = 0; j < count; ++j) {
        const GlyphPoint& a = points[static_cast<std::size_t>(j)];
        const GlyphPoint& b = points[static_cast<std::size_t>((j + 1) % count)];
        if ((a.y > py) == (b.y > py))
            continue;
        if ((py - a.y) * (b.x - a.x) / (b.y - a.y) + a.x <= px)
            ++crossed;
    }
    return crossed;
}
