#pragma once

#include <memory>
#include <vector>

class FTGlyphSlot;
class FTSizedFace;

// The glyphs of all 256 character codes of one sized face, loaded at once.
// Derived tables extend create to prepare more per code.
class FTGlyphTable {
public:
    explicit FTGlyphTable(FTSizedFace* sizedFace);
    virtual ~FTGlyphTable();

    FTGlyphTable(const FTGlyphTable&) = delete;
    FTGlyphTable& operator=(const FTGlyphTable&) = delete;

    // Drops the previous glyphs and loads every code 0..255 in order; a code
    // whose glyph fails to load keeps no slot. True even when none loads,
    // false without a sized face.
    virtual bool create();
    // Null before create, for a code outside 0..255 or one that failed.
    FTGlyphSlot* glyph(int code) const;

protected:
    FTSizedFace* m_sizedFace;
    // Empty before create, else indexed by code.
    std::vector<std::unique_ptr<FTGlyphSlot>> m_slots;
};
