#pragma once

#include "FTGlyphVectorizer.h"

#include <memory>
#include <vector>

class FTFaceFile;
class FTGlyphTable;
class FTSizedFace;

// The contours of the logo being drawn, one vectorizer per character of
// its text. The outline pass fills, centres and transforms them; the fill
// pass reads them afterwards in the same frame. The vectorizers are kept
// from frame to frame; only their contours are rebuilt.
extern std::vector<std::unique_ptr<FTGlyphVectorizer>> g_logoGlyphs;

// The outline pass of a logo: lays the text's glyph contours along a
// baseline, centres their points on the stage, scales and turns them about
// the pivot of the current logo, and draws each contour as a line loop.
class ShapeFont {
public:
    ShapeFont();
    virtual ~ShapeFont();

    ShapeFont(const ShapeFont&) = delete;
    ShapeFont& operator=(const ShapeFont&) = delete;

    // The face is borrowed for the frame.
    void setFace(FTFaceFile* face) { m_face = face; }
    // Sizes the face at points (at least 1) and 96 dpi and loads its 256
    // glyphs. False when the face cannot be sized or its glyphs loaded.
    bool create(int points);
    void destroy();
    // Loads text into g_logoGlyphs, then centres, transforms and outlines
    // it in the current colour and line width.
    void output(const char* text);

    double precision = 4.0;

private:
    void loadCharacter(int position, unsigned char code);
    void centre();
    void transform();
    void drawOutlines() const;

    FTFaceFile* m_face = nullptr;
    std::unique_ptr<FTSizedFace> m_sizedFace;
    std::unique_ptr<FTGlyphTable> m_glyphs;
    double m_penX = 0;
};
