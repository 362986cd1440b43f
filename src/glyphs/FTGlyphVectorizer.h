#pragma once

#include "FTHandles.h"
#include "GlyphContour.h"

#include <memory>
#include <vector>

class FTGlyphSlot;

// Turns the outline of one loaded glyph into closed polygons in pixels:
// quadratic (TrueType) and cubic (CFF, Type 1) curves become straight
// pieces about precision pixels long, and each exterior contour is followed
// by the holes it contains.
class FTGlyphVectorizer {
public:
    FTGlyphVectorizer() = default;
    virtual ~FTGlyphVectorizer();

    FTGlyphVectorizer(const FTGlyphVectorizer&) = delete;
    FTGlyphVectorizer& operator=(const FTGlyphVectorizer&) = delete;

    // Never below 0.01 pixels.
    void setPrecision(double p);
    // Takes the slot's outline, dropping earlier contours. The slot is
    // borrowed and must outlive vectorize. False for a null slot or a glyph
    // without a usable outline, which leaves no contours.
    bool init(FTGlyphSlot* slot);
    // Builds the contours from the outline taken by init.
    bool vectorize();

    int contourCount() const { return static_cast<int>(m_contours.size()); }
    // Null for an index outside 0..contourCount() - 1.
    GlyphContour* contour(int i) const;
    // The slot of the last init, or null.
    FTGlyphSlot* glyph() const { return m_glyph; }
    // The glyph's advance width in pixels; 0 without a glyph.
    double advance() const;

private:
    void convertContour(GlyphContour& contour, int first, int last) const;
    // Points on the curve and quadratic control points, in windows of three.
    void walkWindows(GlyphContour& contour, int first, int last) const;
    // Any contour with cubic control points, segment by segment.
    void walkSegments(GlyphContour& contour, int first, int last) const;
    void orderContours();

    FTGlyphSlot* m_glyph = nullptr;
    // Points into the slot's glyph, which owns the arrays.
    FT_Outline m_outline{};
    // Which way the outline's exterior contours run; holes run the other way.
    bool m_outerCounterClockwise = false;
    // The fonts' own step; every caller sets it.
    double m_precision = 4.0;
    std::vector<std::unique_ptr<GlyphContour>> m_contours;
};
