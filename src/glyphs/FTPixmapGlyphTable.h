#pragma once

#include "FTGlyphTable.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class FTGlyphPixmap;
class FTGlyphSlot;

// A glyph table that also renders each code's pixmap, on its first use:
// a code is tried once, and one that fails is not tried again.
class FTPixmapGlyphTable : public FTGlyphTable {
public:
    explicit FTPixmapGlyphTable(FTSizedFace* sizedFace);
    ~FTPixmapGlyphTable() override;

    // Drops every pixmap, then loads the glyphs; no pixmap is rendered yet.
    bool create() override;
    // True once the code has a pixmap, or was tried before.
    bool loadPixmap(int code);
    // Null before create, outside 0..255, or when the code has no pixmap.
    FTGlyphPixmap* pixmap(int code);
    // The pixmap of the face's glyph of that index, as laid-out text names
    // glyphs: rendered on first use and tried once. Null before create or
    // when it cannot be rendered.
    FTGlyphPixmap* glyphPixmap(std::uint32_t index);
    // Summed 26.6 advances of the bytes of text, in whole pixels (toward
    // zero).
    int width(std::string_view text);

private:
    // Both empty before create, else indexed by code.
    std::vector<std::unique_ptr<FTGlyphPixmap>> m_pixmaps;
    std::vector<bool> m_tried;
    // By glyph index; a null pixmap for one that failed.
    struct IndexedGlyph {
        std::unique_ptr<FTGlyphSlot> slot;
        std::unique_ptr<FTGlyphPixmap> pixmap;
    };
    std::unordered_map<std::uint32_t, IndexedGlyph> m_indexed;
};
