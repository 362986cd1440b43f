#pragma once

#include "FTHandles.h"

#include <cstdint>

class FTFaceFile;

// A face at one size and resolution. Several sized faces of one face file
// live side by side; each glyph load makes its own size the face's current
// one.
class FTSizedFace {
public:
    explicit FTSizedFace(FTFaceFile* faceFile);
    virtual ~FTSizedFace() = default;

    FTSizedFace(const FTSizedFace&) = delete;
    FTSizedFace& operator=(const FTSizedFace&) = delete;

    // True at once when already created; false when the face file has no
    // open face. A new size is 10 points at 96 dpi until set.
    bool create();
    bool setResolutions(std::uint16_t xDpi, std::uint16_t yDpi);
    bool setPointSize(int points);
    // points stretched by xScale across and yScale up: a face drawn at
    // other than one pixel per point at the set resolution, sharp at that
    // size. Sizes are kept to 1/64 point.
    bool setScaledPointSize(int points, double xScale, double yScale);
    // Makes this size the one the face loads glyphs at.
    bool activate() const;

    // Null until create succeeds.
    FT_Size handle() const { return m_instance.get(); }
    FTFaceFile* faceFile() const { return m_faceFile; }

private:
    bool apply(std::uint16_t xDpi, std::uint16_t yDpi, FT_F26Dot6 charSize, FT_F26Dot6 charWidth = 0);

    FTFaceFile* m_faceFile;
    FTSizePtr m_instance;
    std::uint16_t m_xDpi = 96;
    std::uint16_t m_yDpi = 96;
    FT_F26Dot6 m_charSize = 10 * 64;
    // 0 for as wide as high.
    FT_F26Dot6 m_charWidth = 0;
};
