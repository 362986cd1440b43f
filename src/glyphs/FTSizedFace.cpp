/*
 * Gives a face file an extra FreeType size object. create makes it and applies the stored
 * resolution and size, and every setter routes through apply. apply activates this size before
 * setting the char size and stores the values only on success.
 */
#include "FTSizedFace.h"

#include "FTFaceFile.h"

#include <algorithm>
#include <cmath>

FTSizedFace::FTSizedFace(FTFaceFile* faceFile) : m_faceFile(faceFile) {}

bool FTSizedFace::create()
{
    if (m_instance)
        return true;
    if (!m_faceFile || !m_faceFile->handle())
        return false;
    FT_Size size = nullptr;
    if (FT_New_Size(m_faceFile->handle(), &size) != 0)
        return false;
    m_instance.reset(size);
    // FreeType's new size has no scale yet; give it the default one so that
    // glyphs load before any size is set.
    if (!apply(m_xDpi, m_yDpi, m_charSize)) {
        // Dropped so that a failed create leaves the handle null and a later create can retry.
        m_instance.reset();
        return false;
    }
    return true;
}

bool FTSizedFace::setResolutions(std::uint16_t xDpi, std::uint16_t yDpi)
{
    // Passes the current height and width, so only the resolution changes.
    return m_instance && apply(xDpi, yDpi, m_charSize, m_charWidth);
}

bool FTSizedFace::setPointSize(int points)
{
    // Whole points become 26.6 units; for example, 12 points becomes 768. A width of 0 means as
    // wide as high.
    return m_instance && apply(m_xDpi, m_yDpi, static_cast<FT_F26Dot6>(points) * 64);
}

bool FTSizedFace::setScaledPointSize(int points, double xScale, double yScale)
{
    // Within what FreeType takes: at most 2^31 / 64 points either way.
    constexpr double kMost = 1 << 24;
    // Clamping keeps huge or negative products within 1..2^24 units. A NaN passes through clamp
    // unchanged and is caught by isfinite.
    const double width = std::clamp(points * 64.0 * xScale, 1.0, kMost);
    const double height = std::clamp(points * 64.0 * yScale, 1.0, kMost);
    if (!std::isfinite(width) || !std::isfinite(height))
        return false;
    return m_instance
        && apply(m_xDpi, m_yDpi, static_cast<FT_F26Dot6>(std::lround(height)), static_cast<FT_F26Dot6>(std::lround(width)));
}

bool FTSizedFace::activate() const
{
    return m_instance && FT_Activate_Size(m_instance.get()) == 0;
}

bool FTSizedFace::apply(std::uint16_t xDpi, std::uint16_t yDpi, FT_F26Dot6 charSize, FT_F26Dot6 charWidth)
{
    // FT_Set_Char_Size changes the face's active size, which is why this size is activated first.
    if (!activate() || FT_Set_Char_Size(m_faceFile->handle(), charWidth, charSize, xDpi, yDpi) != 0)
        return false;
    m_xDpi = xDpi;
    m_yDpi = yDpi;
    m_charSize = charSize;
    m_charWidth = charWidth;
    return true;
}
