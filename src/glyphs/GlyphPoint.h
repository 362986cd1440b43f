#pragma once

// A point of a glyph contour in pixels. The vectorizer sets x and y with z
// at 0; callers may move all three afterwards.
struct GlyphPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
