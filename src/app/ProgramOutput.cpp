/*
 * A frameless full-screen window with its own GL context, which shares objects with the stage's
 * context. present makes this context current and attaches the stage's texture to a read
 * framebuffer owned here. It then blits the texture centred onto a black-cleared window,
 * optionally reads the window back, swaps, and makes the stage context current again. pictureSize
 * tells the stage what size of texture to render.
 */
#include "ProgramOutput.h"

#include <QKeyEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QScreen>

#include <GL/gl.h>

ProgramOutput::ProgramOutput(QScreen* screen, QOpenGLContext* stageContext)
    : m_stageContext(stageContext)
{
    setObjectName(QStringLiteral("programOutput"));
    setTitle(QStringLiteral("velmora program"));
    setSurfaceType(QSurface::OpenGLSurface);
    // The same format as the stage's, so the two contexts can share.
    setFormat(stageContext->format());
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    setScreen(screen);
    setGeometry(screen->geometry());
    setCursor(Qt::BlankCursor);
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(stageContext->format());
    context->setShareContext(stageContext);
    context->setScreen(screen);
    // If creation fails, m_context stays null: ready() is false, and present only restores the
    // stage context.
    if (context->create())
        m_context = std::move(context);
}

ProgramOutput::~ProgramOutput()
{
    // The framebuffer belongs to this context, which must be current to delete it.
    if (m_context && m_readFramebuffer && m_context->makeCurrent(this)) {
        m_context->extraFunctions()->glDeleteFramebuffers(1, &m_readFramebuffer);
        m_context->doneCurrent();
    }
}

QSize ProgramOutput::pictureSize(QSize stage) const
{
    const qreal ratio = devicePixelRatio();
    const QSize window(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
    // Stage 1920x1080 on a 1280x1024-pixel window scales to 1280x720; expandedTo keeps at least
    // 1x1 when the window has no size.
    return stage.scaled(window, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

void ProgramOutput::present(unsigned texture, QSize picture, QImage* grabbed)
{
    QSurface* stageSurface = m_stageContext->surface();
    // Even on this early return, the stage context is made current again, as callers expect.
    if (!m_context || !isExposed() || !m_context->makeCurrent(this)) {
        m_stageContext->makeCurrent(stageSurface);
        return;
    }
    QOpenGLExtraFunctions* gl = m_context->extraFunctions();
    // Framebuffers are not shared between contexts; the texture is.
    if (!m_readFramebuffer)
        gl->glGenFramebuffers(1, &m_readFramebuffer);
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
    gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const qreal ratio = devicePixelRatio();
    const QSize window(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_context->defaultFramebufferObject());
    gl->glViewport(0, 0, window.width(), window.height());
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    // Centres the picture: a 1280x720 picture in a 1280x1024 window gives x 0 and y 152, so bars
    // of 152 rows lie above and below.
    const int x = (window.width() - picture.width()) / 2;
    const int y = (window.height() - picture.height()) / 2;
    // Source and destination are the same size, so the copy is pixel for pixel.
    gl->glBlitFramebuffer(0, 0, picture.width(), picture.height(), x, y, x + picture.width(), y + picture.height(),
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (grabbed) {
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_context->defaultFramebufferObject());
        *grabbed = QImage(window, QImage::Format_RGBA8888);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // glReadPixels fills rows from the bottom up, and the mirrored copy after it puts them
        // top-down, as QImage expects.
        gl->glReadPixels(0, 0, window.width(), window.height(), GL_RGBA, GL_UNSIGNED_BYTE, grabbed->bits());
        *grabbed = grabbed->mirrored();
    }
    m_context->swapBuffers(this);
    m_stageContext->makeCurrent(stageSurface);
}

void ProgramOutput::keyPressEvent(QKeyEvent* event)
{
    // Escape asks for the window to close; every other key goes on to QWindow.
    if (event->key() == Qt::Key_Escape)
        emit closing();
    else
        QWindow::keyPressEvent(event);
}
