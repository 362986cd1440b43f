#pragma once

#include <vector>

// The exact share of each pixel that filled shapes cover, for shapes given
// as their edges, in a region of a pixel grid. Each edge adds the signed
// area it bounds to the cells it crosses and to everything to their right,
// as differences; a running sum along each row then gives every pixel the
// area under its winding, with no samples: an edge is as exact at any
// slope as on a pixel's side. Coordinates are in pixels of the grid, y up,
// pixel (i, j) the square from (i, j) to (i + 1, j + 1).
class CoverageRaster {
public:
    // How a pixel's coverage follows from the winding area in it.
    enum class Rule {
        // Inside where the winding is odd: a glyph's counters stay open.
        EvenOdd,
        // The winding's size, so that a pixel covered twice counts twice, as
        // twice blending one colour would.
        Summed,
    };

    // Empties the region of width by height pixels whose lower-left pixel
    // is (left, bottom) of the grid; edges added next land in it.
    void reset(int left, int bottom, int width, int height);
    // One edge of a closed shape, from (x0, y0) to (x1, y1). Whatever lies
    // left of the region counts as on its left edge, whatever lies beyond
    // its other sides is left out; an edge with a coordinate that is not a
    // number adds nothing.
    void addEdge(double x0, double y0, double x1, double y1);
    // Turns what the edges added into each pixel's coverage by rule; row
    // then gives it, width values from the region's left.
    void resolve(Rule rule);
    const float* row(int y) const { return m_cells.data() + static_cast<std::size_t>(y) * stride(); }

    int left() const { return m_left; }
    int bottom() const { return m_bottom; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    // Two cells past the region's width in each row take what edges at its
    // right add, so that no edge needs a bound check there.
    std::size_t stride() const { return static_cast<std::size_t>(m_width) + 2; }
    // The part of an edge within one row, from xa to xb, with its signed
    // height.
    void addSpan(int y, double xa, double xb, double height);

    int m_left = 0;
    int m_bottom = 0;
    int m_width = 0;
    int m_height = 0;
    std::vector<float> m_cells;
};
