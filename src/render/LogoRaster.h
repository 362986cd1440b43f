#pragma once

#include "CoverageRaster.h"

#include <array>
#include <cstdint>
#include <vector>

class Logo;
struct PlacedBox;

// A rectangle of pixels, counted from the surface's lower left.
struct PixelBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// A column-major 4 by 4 matrix, as OpenGL keeps them: from the stage's
// points to clip space.
using ClipMatrix = std::array<double, 16>;
// x, y, width and height of the pixels clip space is mapped to, from the
// surface's lower left.
using Viewport = std::array<int, 4>;

// The pixels a placed logo can touch: its box's corners through toClip
// and viewport, widened by half its outline and two pixels, within limit.
// All of limit when a corner lies behind the eye; empty for an empty box.
PixelBox LogoPixels(const PlacedBox& placed, float outlineWidth, const ClipMatrix& toClip, const Viewport& viewport,
                    PixelBox limit);

// The logo drawn on the processor with the exact share of each pixel its
// shapes cover: no drawing context, no samples. Composed frames blend it
// straight in; frames OpenGL draws lay it over as a texture (LogoLayer). The points place put on
// the stage go through the same matrices as OpenGL's, clipped at the near
// and far planes as OpenGL clips them. Outlines are lines widened as
// OpenGL widens lines without smoothing: a band the outline's width in
// pixels, upright along a line that runs more across than up and
// sideways along one that runs more up, its ends square to that, each
// line of a loop blended on its own (so a joint where two overlap is
// covered twice). Each glyph is filled on its own by the even-odd rule,
// as its triangles would be, and the fill lies over the outline.
class LogoRaster {
public:
    // The widest outline, in pixels, as OpenGL widens lines at most.
    static constexpr float kWidestLine = 255;

    // Draws logo, as place left it this frame, into pixels: box's width by
    // height, rows from the bottom, RGBA8 with colours multiplied by their
    // coverage, as laid "over" a frame. box is in the viewport's pixels.
    void draw(const Logo& logo, const ClipMatrix& toClip, const Viewport& viewport, PixelBox box,
              std::vector<std::uint8_t>& pixels);

private:
    // A point in clip space.
    using Clipped = std::array<double, 4>;
    struct Point {
        double x;
        double y;
    };

    // The placed points through toClip; whether all are between the near
    // and far planes.
    bool project(const Logo& logo, const ClipMatrix& toClip);
    Point toBox(const Clipped& point) const;
    void outline(const Logo& logo, bool inFront);
    void fill(const Logo& logo, bool inFront);
    // One line of an outline, from a to b in the box's pixels.
    void addLine(Point a, Point b);
    // m_polygon cut to what lies between the near and far planes.
    void clipPolygon();

    Viewport m_viewport{};
    PixelBox m_box;
    double m_halfWidth = 0;
    CoverageRaster m_raster;
    std::vector<Clipped> m_clipped;
    std::vector<Clipped> m_polygon;
    std::vector<Clipped> m_cut;
    // One glyph's contours in the box's pixels, each ending at its entry
    // of m_ends.
    std::vector<Point> m_shapes;
    std::vector<std::size_t> m_ends;
    // The fill's share of each pixel of the box, glyph over glyph.
    std::vector<float> m_fill;
};
