#pragma once

#include "GlyphPoint.h"

#include <memory>
#include <vector>

class FTFaceFile;
class FTGlyphTable;
class FTSizedFace;

// The fill pass of a logo: fills the contours the outline pass left in
// g_logoGlyphs, so the fill lies exactly inside the outlines. The
// tessellation is made once for each layout, from the untransformed
// contours of g_logoLayout, and kept as triangles over their points; each
// frame draws those triangles at the points' places in g_logoGlyphs. It
// sizes its own copy of the face, as the outline font does.
class FillFont {
public:
    FillFont();
    virtual ~FillFont();

    FillFont(const FillFont&) = delete;
    FillFont& operator=(const FillFont&) = delete;

    // The face is borrowed; it must stay open until destroy.
    void setFace(FTFaceFile* face) { m_face = face; }
    // False when the face cannot be sized or its glyphs loaded.
    bool create(int points);
    void destroy();
    // Fills entry i of g_logoGlyphs for the character at position i; the
    // character codes themselves take no part.
    void output(const char* text);

    bool created() const { return m_sizedFace != nullptr; }

    double precision = 4.0;

    // One primitive of the tessellation: count of the indices from first.
    struct Primitive {
        unsigned mode;
        int count;
        std::size_t first;
    };
    // A point GLU made where contours cross or meet, as the weighted sum
    // of up to four others, so that it follows them through any transform.
    struct Crossing {
        unsigned from[4];
        float weight[4];
    };

private:
    void tessellateLayout();
    // Puts this frame's points, and the crossings made from them, into
    // m_vertices; false when g_logoGlyphs does not match the layout.
    bool placeVertices();

    FTFaceFile* m_face = nullptr;
    std::unique_ptr<FTSizedFace> m_sizedFace;
    std::unique_ptr<FTGlyphTable> m_glyphs;

    // The layout (g_logoLayoutNumber) the triangles below were made from;
    // 0 for none.
    unsigned long long m_tessellated = 0;
    // Vertices are numbered over every contour point of every entry in
    // list order, then the crossings.
    std::vector<Primitive> m_primitives;
    // Primitives of entry i: from m_entryFirst[i] to m_entryFirst[i + 1].
    std::vector<std::size_t> m_entryFirst;
    std::vector<unsigned> m_indices;
    std::vector<Crossing> m_crossings;
    std::size_t m_points = 0;
    // This frame's vertices, as placed and as drawn (three floats each).
    std::vector<GlyphPoint> m_placed;
    std::vector<float> m_vertices;
};
