#pragma once

#include "FTGlyphVectorizer.h"

#include <memory>
#include <string>
#include <vector>

class FTFaceFile;
class FTGlyphTable;
class FTSizedFace;

// The contours of the logo being drawn, one vectorizer per character of
// its text, as this frame places them on the stage. The outline pass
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

// The outline pass of a logo: lays the text's glyph contours along a
// baseline, centres their points on the stage, scales and turns them about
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
    // into g_logoGlyphs and outlines it in the current colour and line
    // width.
    void output(const char* text);

    double precision = 4.0;

private:
    bool laidOut(const char* text) const;
    void layOut(const char* text);
    void loadCharacter(int position, unsigned char code);
    void centre();
    void transform();
    void drawOutlines() const;

    FTFaceFile* m_face = nullptr;
    std::unique_ptr<FTSizedFace> m_sizedFace;
    std::unique_ptr<FTGlyphTable> m_glyphs;
    double m_penX = 0;
    // What g_logoLayout was laid out from by this font: 0 for nothing yet.
    unsigned long long m_layoutNumber = 0;
    std::string m_layoutText;
    double m_layoutPrecision = 0;
    // This frame's points as drawn, three floats each, in list order; the
    // contours that have points, as ranges of them.
    std::vector<float> m_vertices;
    std::vector<int> m_firsts;
    std::vector<int> m_counts;
};
