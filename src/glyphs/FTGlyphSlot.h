#pragma once

#include "FTHandles.h"

#include <cstdint>

class FTSizedFace;

// A loaded glyph's box and spacing, 26.6 pixels.
struct FTGlyphMetrics {
    FT_Pos xMin = 0;
    FT_Pos yMin = 0;
    FT_Pos xMax = 0;
    FT_Pos yMax = 0;
    FT_Pos bearingX = 0;
    FT_Pos bearingY = 0;
    FT_Pos advance = 0;
};

// One glyph loaded scaled and hinted at a sized face, as a copy of its own
// so that many can live side by side.
class FTGlyphSlot {
public:
    explicit FTGlyphSlot(FTSizedFace* sizedFace);
    virtual ~FTGlyphSlot() = default;

    FTGlyphSlot(const FTGlyphSlot&) = delete;
    FTGlyphSlot& operator=(const FTGlyphSlot&) = delete;

    // Loads the glyph of a character code; false leaves the slot empty.
    bool load(int code);
    // Loads the face's glyph of that index, as laid out text names it.
    bool loadIndex(std::uint32_t index);

    // Null while no glyph is loaded.
    FT_Glyph handle() const { return m_glyphHandle.get(); }
    // 26.6 pixels; 0 while no glyph is loaded.
    int advance() const { return static_cast<int>(m_metrics.advance); }
    const FTGlyphMetrics& metrics() const { return m_metrics; }
    // The code last passed to load.
    int code() const { return m_code; }
    FTSizedFace* sizedFace() const { return m_sizedFace; }

private:
    FTSizedFace* m_sizedFace;
    FTGlyphPtr m_glyphHandle;
    int m_code = 0;
    FTGlyphMetrics m_metrics;
};
