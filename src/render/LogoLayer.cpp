#include "LogoLayer.h"

#include "GLContextGeneration.h"
#include "StageSamples.h"

#include <GL/gl.h>

LogoLayer::~LogoLayer()
{
    if (m_generation == gl_context::Generation())
        release();
}

bool LogoLayer::make(int width, int height)
{
    if (m_generation == gl_context::Generation() && width == m_width && height == m_height)
        return true;
    if (m_failedGeneration == gl_context::Generation())
        return false;
    // Names from another context are not ours to delete.
    if (m_generation == gl_context::Generation())
        release();
    m_generation = gl_context::Generation();
    m_width = width;
    m_height = height;

    glGenRenderbuffers(1, &m_sampledColour);
    glBindRenderbuffer(GL_RENDERBUFFER, m_sampledColour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, kStageSamples, GL_RGBA8, width, height);
    glGenFramebuffers(1, &m_sampled);
    glBindFramebuffer(GL_FRAMEBUFFER, m_sampled);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_sampledColour);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGenTextures(1, &m_resolvedColour);
    glBindTexture(GL_TEXTURE_2D, m_resolvedColour);
    // Laid over pixel for pixel: every pixel reads its own texel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glGenFramebuffers(1, &m_resolved);
    glBindFramebuffer(GL_FRAMEBUFFER, m_resolved);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_resolvedColour, 0);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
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
    if (m_sampled)
        glDeleteFramebuffers(1, &m_sampled);
    if (m_sampledColour)
        glDeleteRenderbuffers(1, &m_sampledColour);
    if (m_resolved)
        glDeleteFramebuffers(1, &m_resolved);
    if (m_resolvedColour)
        glDeleteTextures(1, &m_resolvedColour);
    m_sampled = m_sampledColour = m_resolved = m_resolvedColour = 0;
    m_generation = 0;
    m_width = m_height = 0;
}

bool LogoLayer::begin(int width, int height, PixelBox box)
{
    if (box.empty() || width <= 0 || height <= 0)
        return false;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_target);
    if (!make(width, height))
        return false;
    m_box = box;
    glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, m_sampled);
    glEnable(GL_SCISSOR_TEST);
    glScissor(box.x, box.y, box.width, box.height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Colours multiplied by their coverage and the coverage summed, so that
    // the layer laid "over" the frame gives what drawing straight into it
    // would.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

void LogoLayer::end()
{
    const PixelBox& b = m_box;
    // The scissor, still the box, keeps the copy to it: the software
    // renderer's multisampled lines cross the scissor's edge.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_sampled);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolved);
    glBlitFramebuffer(b.x, b.y, b.x + b.width, b.y + b.height, b.x, b.y, b.x + b.width, b.y + b.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_target));
    glPopAttrib();

    glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glViewport(0, 0, m_width, m_height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, m_width, 0, m_height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_resolvedColour);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const auto x0 = static_cast<float>(b.x);
    const auto y0 = static_cast<float>(b.y);
    const auto x1 = static_cast<float>(b.x + b.width);
    const auto y1 = static_cast<float>(b.y + b.height);
    const float w = static_cast<float>(m_width);
    const float h = static_cast<float>(m_height);
    glBegin(GL_QUADS);
    glTexCoord2f(x0 / w, y0 / h);
    glVertex2f(x0, y0);
    glTexCoord2f(x1 / w, y0 / h);
    glVertex2f(x1, y0);
    glTexCoord2f(x1 / w, y1 / h);
    glVertex2f(x1, y1);
    glTexCoord2f(x0 / w, y1 / h);
    glVertex2f(x0, y1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
