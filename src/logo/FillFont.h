#pragma once

#include <memory>

class FTFaceFile;
class FTGlyphTable;
class FTSizedFace;

// The fill pass of a logo: tessellates the contours the outline pass left
// in g_logoGlyphs, so the fill lies exactly inside the outlines. It sizes
// its own copy of the face and holds a block of 256 display-list names
// while created, as the outline font does.
class FillFont {
public:
    FillFont();
    virtual ~FillFont();

    FillFont(const FillFont&) = delete;
    FillFont& operator=(const FillFont&) = delete;

    // The face is borrowed for the frame.
    void setFace(FTFaceFile* face) { m_face = face; }
    // Needs a current OpenGL context. False when the face cannot be sized,
    // its glyphs loaded or the display lists reserved.
    bool create(int points);
    void destroy();
    // Fills entry i of g_logoGlyphs for the character at position i; the
    // character codes themselves take no part.
    void output(const char* text);

    bool created() const { return m_listBase != 0 && m_listFlags; }
    // The first of the 256 reserved display-list names, or 0.
    unsigned listBase() const { return m_listBase; }

    double precision = 4.0;

private:
    FTFaceFile* m_face = nullptr;
    std::unique_ptr<FTSizedFace> m_sizedFace;
    std::unique_ptr<FTGlyphTable> m_glyphs;
    std::unique_ptr<int[]> m_listFlags;
    unsigned m_listBase = 0;
};
