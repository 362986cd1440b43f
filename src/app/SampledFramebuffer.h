#pragma once

#include <QSize>

class QOpenGLExtraFunctions;

// A multisampled colour buffer the stage is drawn into and then resolved
// into a framebuffer of one sample a pixel: the window's way to smooth
// the edges of logo fills, as a render's surface does. Lives in one
// context, whose functions each call is given.
class SampledFramebuffer {
public:
    SampledFramebuffer() = default;
    SampledFramebuffer(const SampledFramebuffer&) = delete;
    SampledFramebuffer& operator=(const SampledFramebuffer&) = delete;

    // Binds the buffer for drawing, made or remade at size; false, with
    // nothing bound, when the context cannot make one.
    bool bind(QOpenGLExtraFunctions* gl, QSize size);
    // Copies the picture, its samples resolved, into target (a framebuffer
    // of the same size) and leaves target bound.
    void resolveInto(QOpenGLExtraFunctions* gl, unsigned target);
    // Deletes the buffer; its context must be current.
    void release(QOpenGLExtraFunctions* gl);

private:
    unsigned m_framebuffer = 0;
    unsigned m_colour = 0;
    QSize m_size;
};
