/*
 * Keeps one multisampled colour renderbuffer and its framebuffer, made in bind and kept while the
 * size stays the same. Each frame binds it to draw, then resolveInto blits the resolved picture
 * into the target framebuffer. release deletes both and forgets the size, so the next bind makes
 * them again.
 */
#include "SampledFramebuffer.h"

#include "StageSamples.h"

#include <QOpenGLExtraFunctions>

bool SampledFramebuffer::bind(QOpenGLExtraFunctions* gl, QSize size)
{
    // The buffer is made again after a size change, a release or a failed make; a view resized
    // from 720 by 576 to 800 by 600 first deletes the old pair.
    if (size != m_size || !m_framebuffer) {
        release(gl);
        gl->glGenRenderbuffers(1, &m_colour);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        gl->glRenderbufferStorageMultisample(GL_RENDERBUFFER, kStageSamples, GL_RGBA8, size.width(), size.height());
        gl->glGenFramebuffers(1, &m_framebuffer);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        // An incomplete framebuffer is deleted at once; release zeroes the names and the size, so
        // the next bind tries again.
        if (gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            release(gl);
            return false;
        }
        m_size = size;
    }
    // This runs for a kept buffer as well as a new one, so every bind leaves it bound for drawing.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    return true;
}

void SampledFramebuffer::resolveInto(QOpenGLExtraFunctions* gl, unsigned target)
{
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    // The software renderer's multisampled lines cross the scissor's edge,
    // so the frame's scissor holds the copy in and what lies outside it is
    // cleared, as the frame cleared it.
    if (gl->glIsEnabled(GL_SCISSOR_TEST)) {
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        gl->glEnable(GL_SCISSOR_TEST);
    }
    // The source and destination rectangles are the same size, so the blit only resolves the
    // samples and scales nothing; target must match m_size.
    gl->glBlitFramebuffer(0, 0, m_size.width(), m_size.height(), 0, 0, m_size.width(), m_size.height(),
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, target);
}

void SampledFramebuffer::release(QOpenGLExtraFunctions* gl)
{
    if (m_framebuffer)
        gl->glDeleteFramebuffers(1, &m_framebuffer);
    if (m_colour)
        gl->glDeleteRenderbuffers(1, &m_colour);
    m_framebuffer = 0;
    m_colour = 0;
    m_size = QSize();
}
