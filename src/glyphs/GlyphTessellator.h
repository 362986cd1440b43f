#pragma once

class FTGlyphVectorizer;

// Fills the contours of one vectorized glyph through the GLU tessellator,
// drawing in the current colour and matrices at the points' current
// positions. Not reentrant: GLU reaches its target through
// g_currentTessCallbacks.
class GlyphTessellator {
public:
    // The vectorizer is borrowed.
    explicit GlyphTessellator(FTGlyphVectorizer* vectorizer) : m_vectorizer(vectorizer) {}
    virtual ~GlyphTessellator() = default;

    GlyphTessellator(const GlyphTessellator&) = delete;
    GlyphTessellator& operator=(const GlyphTessellator&) = delete;

    void setPrecision(double p);
    // Each exterior contour opens a polygon that the contours after it join
    // as holes; where contours cross, each piece is filled by the odd
    // winding rule. False, with nothing drawn, when the vectorizer has no
    // glyph or GLU gives no tessellator.
    bool tessellate();

private:
    FTGlyphVectorizer* m_vectorizer;
};
