#pragma once

#include "FTGlyphVectorizer.h"
#include "PlacedBox.h"

#include <memory>
#include <string>
#include <vector>

class FTFaceFile;
class FTGlyphSlot;
class FTGlyphTable;
class ShapingFaces;
class FTSizedFace;

// The contours of the logo being drawn, one vectorizer per glyph of its
// text as it is laid out, as this frame places them on the stage. The outline pass
// fills, centres and transforms them; the fill pass reads them afterwards
// in the same frame. The vectorizers are kept from frame to frame.
extern std::vector<std::unique_ptr<FTGlyphVectorizer>> g_logoGlyphs;

// The same contours laid out along the baseline and centred, before the
// logo's scale, turn and pivot: entry i matches entry i of g_logoGlyphs
// contour for contour and point for point. Kept while the font, the text
// and the precision stay; each frame transforms them into g_logoGlyphs.
extern std::vector<std::unique_ptr<FTGlyphVectorizer>> g_logoLayout;

// Changes each time g_logoLayout is laid out again, so that what is built
// from it (the fill's triangles) knows when to build again.
extern unsigned long long g_logoLayoutNumber;

// The outline pass of a logo: lays the text's glyph contours out along a
// baseline as the text's script shapes them (UTF-8, kerned, joined,
// right-to-left runs in display order), centres their points on the stage, scales and turns them about
// the pivot of the current logo, and draws each contour as a line loop.
class ShapeFont {
public:
    ShapeFont();
    virtual ~ShapeFont();

    ShapeFont(const ShapeFont&) = delete;
    ShapeFont& operator=(const ShapeFont&) = delete;

    // The face is borrowed; it must stay open until destroy.
    void setFace(FTFaceFile* face) { m_face = face; }
    // Sizes the face at points (at least 1) and 96 dpi and loads its 256
    // glyphs. False when the face cannot be sized or its glyphs loaded.
    bool create(int points);
    void destroy();
    // Lays text out into g_logoLayout unless it already holds this font's
    // layout of the same text at the same precision, then transforms it
    // into g_logoGlyphs and, when outlined, outlines it in the current
    // colour and line width.
    void output(const char* text, bool outlined = true);
    // The first half of output: lays out and transforms, draws nothing.
    void place(const char* text);
    // The second half: the placed contours as line loops.
    void drawOutlines() const;
    // The box round the points place put on the stage, for this frame; an
    // empty box (min above max) when there are none.
    const PlacedBox& placedBox() const { return m_box; }
    // This frame's points as place put them on the stage, three floats
    // each (the very values drawOutlines draws); each contour with points
    // is a closed loop of count points from first. The contours of entry
    // e of the layout are those from entryContours()[e] up to
    // entryContours()[e + 1].
    const std::vector<float>& placedPoints() const { return m_vertices; }
    const std::vector<int>& contourFirsts() const { return m_firsts; }
    const std::vector<int>& contourCounts() const { return m_counts; }
    const std::vector<int>& entryContours() const { return m_entryContours; }

    double precision = 4.0;

private:
    bool laidOut(const char* text) const;
    void layOut(const char* text);
    // Vectorizes glyph into entry position, its origin at (x, y) on the
    // baseline; a null glyph keeps no contours.
    void loadGlyph(std::size_t position, FTGlyphSlot* glyph, double x, double y);
    void centre();
    void transform();

    FTFaceFile* m_face = nullptr;
    std::unique_ptr<FTSizedFace> m_sizedFace;
    std::unique_ptr<FTGlyphTable> m_glyphs;
    // The face with the faces that stand in for characters it lacks.
    std::unique_ptr<ShapingFaces> m_shaping;
    // The glyphs of the layout, which its vectorizers borrow; declared
    // after the faces they come from, so they go first.
    std::vector<std::unique_ptr<FTGlyphSlot>> m_layoutGlyphs;
    // What g_logoLayout was laid out from by this font: 0 for nothing yet.
    unsigned long long m_layoutNumber = 0;
    std::string m_layoutText;
    double m_layoutPrecision = 0;
    // This frame's points as drawn, three floats each, in list order; the
    // contours that have points, as ranges of them.
    std::vector<float> m_vertices;
    std::vector<int> m_firsts;
    std::vector<int> m_counts;
    std::vector<int> m_entryContours;
    PlacedBox m_box;
};
