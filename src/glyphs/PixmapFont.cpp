#include "PixmapFont.h"

#include "FTGlyphPixmap.h"
#include "FTPixmapGlyphTable.h"
#include "FTSizedFace.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>

namespace {

// The unpack parameters output changes, saved and restored in this order.
constexpr std::array<GLenum, 6> kUnpackParameters{GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST,  GL_UNPACK_ROW_LENGTH,
                                                  GL_UNPACK_SKIP_ROWS,  GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT};

// Moves the raster position by (dx, dy) window pixels.
void moveRaster(float dx, float dy)
{
    glBitmap(0, 0, 0, 0, dx, dy, nullptr);
}

std::uint8_t colourByte(float component)
{
    return static_cast<std::uint8_t>(std::clamp(component, 0.0f, 1.0f) * 255.0);
}

}

PixmapFont::PixmapFont() = default;

PixmapFont::~PixmapFont()
{
    destroy();
}

bool PixmapFont::create(int points)
{
    destroy();
    points = std::max(points, 1);
    m_sizedFace = std::make_unique<FTSizedFace>(m_face);
    if (!m_sizedFace->create() || !m_sizedFace->setResolutions(96, 96) || !m_sizedFace->setPointSize(points))
        return false;
    m_glyphs = std::make_unique<FTPixmapGlyphTable>(m_sizedFace.get());
    return m_glyphs->create();
}

void PixmapFont::destroy()
{
    m_glyphs.reset();
    m_sizedFace.reset();
}

int PixmapFont::width(std::string_view text)
{
    return m_glyphs ? m_glyphs->width(text) : 0;
}

void PixmapFont::output(int x, int y, std::string_view text)
{
    if (!m_glyphs)
        return;
    glRasterPos2i(0, 0);
    moveRaster(static_cast<float>(x), static_cast<float>(y));
    output(text);
}

void PixmapFont::output(std::string_view text)
{
    if (!m_glyphs)
        return;
    std::array<GLfloat, 4> current{};
    glGetFloatv(GL_CURRENT_COLOR, current.data());
    const std::uint8_t red = colourByte(current[0]);
    const std::uint8_t green = colourByte(current[1]);
    const std::uint8_t blue = colourByte(current[2]);
    const std::uint8_t alpha = colourByte(current[3]);

    std::array<GLint, kUnpackParameters.size()> saved{};
    for (std::size_t i = 0; i < kUnpackParameters.size(); ++i)
        glGetIntegerv(kUnpackParameters[i], &saved[i]);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPushAttrib(GL_ENABLE_BIT);
    glPushAttrib(GL_PIXEL_MODE_BIT);
    glPixelZoom(1.0f, 1.0f);
    glPixelTransferf(GL_RED_SCALE, 1.0f);
    glPixelTransferf(GL_GREEN_SCALE, 1.0f);
    glPixelTransferf(GL_BLUE_SCALE, 1.0f);
    glPixelTransferf(GL_ALPHA_SCALE, 1.0f);
    glPixelTransferf(GL_RED_BIAS, 0.0f);
    glPixelTransferf(GL_GREEN_BIAS, 0.0f);
    glPixelTransferf(GL_BLUE_BIAS, 0.0f);
    glPixelTransferf(GL_ALPHA_BIAS, 0.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    for (const unsigned char code : text) {
        FTGlyphPixmap* glyph = m_glyphs->pixmap(code);
        if (!glyph)
            continue;
        const std::uint8_t* image = glyph->coloured(red, green, blue, alpha);
        moveRaster(static_cast<float>(glyph->xMin) / 64.0f, static_cast<float>(glyph->yMin) / 64.0f);
        if (image) {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, glyph->cols);
            glDrawPixels(glyph->width, glyph->rows, GL_RGBA, GL_UNSIGNED_BYTE, image);
        }
        moveRaster(static_cast<float>(glyph->advance - glyph->xMin) / 64.0f, -static_cast<float>(glyph->yMin) / 64.0f);
    }

    glPopAttrib();
    glPopAttrib();
    for (std::size_t i = 0; i < kUnpackParameters.size(); ++i)
        glPixelStorei(kUnpackParameters[i], saved[i]);
}
