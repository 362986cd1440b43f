#pragma once

#include "GlyphPoint.h"

#include <memory>

// One closed polygon of a vectorized glyph; it closes from its last point
// back to its first, which is never repeated.
class GlyphContour {
public:
    // Appends a point, unless it repeats the previous one, widening the box
    // and adding its term to the area.
    void addPoint(double x, double y);
    // Edges of this polygon crossed by the ray from (px, py) towards
    // negative x; odd means the point is inside.
    int crossings(double px, double py) const;

    int capacity = 0;
    std::unique_ptr<GlyphPoint[]> points;
    int count = 0;
    // 1 when the finished polygon runs the way its outline's outer contours
    // run: clockwise (negative area) in TrueType glyphs, counter-clockwise in
    // most PostScript ones; holes run the other way.
    int exterior = 0;
    // Signed area in square pixels, positive counter-clockwise with y up.
    double area = 0.0;
    // The box of every point ever added.
    double xMin = 1e20;
    double xMax = -1e20;
    double yMin = 1e20;
    double yMax = -1e20;
};
