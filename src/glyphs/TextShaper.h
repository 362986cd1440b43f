#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class FTSizedFace;
struct hb_font_t;

// One glyph of a laid-out line: the face it comes from (0 the font's own,
// others stand-ins for characters it lacks), its glyph index there, and
// where its origin sits, in 26.6 pixels right of and above the line's.
struct ShapedGlyph {
    std::size_t face = 0;
    std::uint32_t index = 0;
    long x = 0;
    long y = 0;
    // The first character of the text the glyph draws, counted in code
    // points from the line's start.
    std::size_t character = 0;
};

// A line as it is drawn: glyphs left to right in display order, and the
// distance from its start to its end.
struct ShapedLine {
    std::vector<ShapedGlyph> glyphs;
    long advance = 0;
};

// Lays out lines of UTF-8 text with HarfBuzz over FreeType faces: kerning,
// ligatures, joining and reordering as each script needs, right-to-left
// runs in display order by the Unicode bidirectional algorithm, a tab as
// the way to the next stop of eight spaces. Bytes that are not UTF-8 are
// taken as Latin-1.
class TextShaper {
public:
    TextShaper() = default;
    ~TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    // Adds a face (borrowed; it must outlive the shaper), numbered in the
    // order added; the first is the font's own.
    void addFace(FTSizedFace* face);
    std::size_t faceCount() const { return m_faces.size(); }
    // True when the face maps code to a glyph of its own.
    bool hasGlyph(std::size_t face, char32_t code) const;

    // The face to draw a character the faces so far may lack: an index
    // from 0 to faceCount() - 1 after the call, which may add a face.
    using FaceChooser = std::function<std::size_t(char32_t)>;
    // Without any face the line is empty.
    ShapedLine shape(std::string_view text, const FaceChooser& chooseFace);

private:
    struct Face {
        FTSizedFace* sized;
        hb_font_t* font;
    };
    std::vector<Face> m_faces;
};
