/*
 * Lays a logo over the frame through one texture tied to the drawing context it was made in. draw
 * rasterises the logo into a box-sized buffer, has make provide a texture at least that big,
 * uploads the box into the texture's corner and draws a quad over the box, putting back the OpenGL
 * state it changed. A texture from another context generation is abandoned rather than deleted,
 * and once a size is beyond the context's limit, make fails until the generation changes.
 */
#include "LogoLayer.h"

#include "GLContextGeneration.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

// Texture sizes go up in steps, so that a box that grows a little each
// frame does not make the texture again each time.
int roundUp(int size)
{
    constexpr int kStep = 64;
    // For example, 130 becomes (130 + 63) / 64 * 64 = 192, while 128 stays 128.
    return (size + kStep - 1) / kStep * kStep;
}

}

LogoLayer::~LogoLayer()
{
    if (m_generation == gl_context::Generation())
        release();
}

bool LogoLayer::make(int width, int height)
{
    // Reused as it is while it belongs to this context and already covers the box.
    if (m_generation == gl_context::Generation() && width <= m_width && height <= m_height)
        return true;
    // After one failure in this context, every later call fails, whatever the size, until the
    // generation changes.
    if (m_failedGeneration == gl_context::Generation())
        return false;
    // A name from another context is not ours to delete.
    if (m_generation == gl_context::Generation()) {
        // Growing keeps the larger of old and new in each direction, so a box that is tall one
        // frame and wide the next is not made again each time.
        width = std::max(width, m_width);
        height = std::max(height, m_height);
        release();
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    width = roundUp(width);
    height = roundUp(height);
    if (width > largest || height > largest) {
        m_failedGeneration = gl_context::Generation();
        return false;
    }
    // Saved and restored so that the caller's texture stays bound.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // One texel a pixel, read at its centre.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    m_generation = gl_context::Generation();
    m_width = width;
    m_height = height;
    return true;
}

void LogoLayer::release()
{
    if (m_texture)
        glDeleteTextures(1, &m_texture);
    m_texture = 0;
    m_generation = 0;
    m_width = m_height = 0;
}

bool LogoLayer::draw(const Logo& logo, const ClipMatrix& toClip, const Viewport& viewport, PixelBox box, int width,
                     int height)
{
    // An empty box draws nothing and counts as drawn.
    if (box.empty())
        return true;
    if (!make(box.width, box.height))
        return false;
    m_raster.draw(logo, toClip, viewport, box, m_pixels);

    glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT
                 | GL_PIXEL_MODE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // Rows of box.width texels packed tightly, whatever the caller set; the pushed client state
    // puts the caller's settings back.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, box.width, box.height, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    glPopClientAttrib();
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit a pixel, with y rising from the bottom, so the box's pixel coordinates serve
    // directly as vertices.
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Colours already multiplied by their coverage, laid "over".
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const auto x0 = static_cast<float>(box.x);
    const auto y0 = static_cast<float>(box.y);
    const auto x1 = static_cast<float>(box.x + box.width);
    const auto y1 = static_cast<float>(box.y + box.height);
    // The box fills only the texture's corner: a box 100 wide in a texture 128 wide reads s from 0
    // to 0.78125.
    const float s = static_cast<float>(box.width) / static_cast<float>(m_width);
    const float t = static_cast<float>(box.height) / static_cast<float>(m_height);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y0);
    glTexCoord2f(s, 0);
    glVertex2f(x1, y0);
    glTexCoord2f(s, t);
    glVertex2f(x1, y1);
    glTexCoord2f(0, t);
    glVertex2f(x0, y1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    return true;
}
