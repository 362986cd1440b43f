#include "LogoLayer.h"

#include "GLContextGeneration.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>

namespace {

// Texture sizes go up in steps, so that a box that grows a little each
// frame does not make the texture again each time.
int roundUp(int size)
{
    constexpr int kStep = 64;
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
    if (m_generation == gl_context::Generation() && width <= m_width && height <= m_height)
        return true;
    if (m_failedGeneration == gl_context::Generation())
        return false;
    // Names from another context are not ours to delete.
    if (m_generation == gl_context::Generation()) {
        width = std::max(width, m_width);
        height = std::max(height, m_height);
        release();
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    width = std::min(roundUp(width), static_cast<int>(largest));
    height = std::min(roundUp(height), static_cast<int>(largest));
    m_generation = gl_context::Generation();
    m_width = width;
    m_height = height;

    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGenTextures(1, &m_colour);
    glBindTexture(GL_TEXTURE_2D, m_colour);
    // Each pixel of the frame reads the corner its four samples share:
    // filtered, that is their average.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colour, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_target));
    if (!complete) {
        release();
        m_failedGeneration = gl_context::Generation();
        return false;
    }
    return true;
}

void LogoLayer::release()
{
    if (m_framebuffer)
        glDeleteFramebuffers(1, &m_framebuffer);
    if (m_colour)
        glDeleteTextures(1, &m_colour);
    m_framebuffer = m_colour = 0;
    m_generation = 0;
    m_width = m_height = 0;
}

bool LogoLayer::begin(int width, int height, PixelBox box)
{
    if (box.empty() || width <= 0 || height <= 0)
        return false;
    m_surfaceWidth = width;
    m_surfaceHeight = height;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_target);
    const int layerWidth = box.width * kScale;
    const int layerHeight = box.height * kScale;
    if (!make(layerWidth, layerHeight) || layerWidth > m_width || layerHeight > m_height)
        return false;
    m_box = box;
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // The same view, kScale times finer, with the box's corner at the
    // layer's.
    glViewport((viewport[0] - box.x) * kScale, (viewport[1] - box.y) * kScale, viewport[2] * kScale,
               viewport[3] * kScale);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, layerWidth, layerHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Samples are plain pixels: lines smoothed on their own would be
    // smoothed twice.
    glDisable(GL_LINE_SMOOTH);
    // Colours multiplied by their coverage and the coverage summed, so that
    // the layer laid "over" the frame gives what drawing straight into it
    // would.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

void LogoLayer::restore()
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_target));
    glPopAttrib();
}

void LogoLayer::end()
{
    restore();
    const PixelBox& b = m_box;
    glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glViewport(0, 0, m_surfaceWidth, m_surfaceHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, m_surfaceWidth, 0, m_surfaceHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_colour);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const auto x0 = static_cast<float>(b.x);
    const auto y0 = static_cast<float>(b.y);
    const auto x1 = static_cast<float>(b.x + b.width);
    const auto y1 = static_cast<float>(b.y + b.height);
    // Pixel centre i of the box falls on sample corner kScale * i + 1.
    const float s = static_cast<float>(b.width * kScale) / static_cast<float>(m_width);
    const float t = static_cast<float>(b.height * kScale) / static_cast<float>(m_height);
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
}
