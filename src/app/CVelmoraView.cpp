#include "CVelmoraView.h"

#include "AviPlayer.h"
#include "GLContextGeneration.h"
#include "ProgramOutput.h"
#include "SceneRegistry.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QSurfaceFormat>
#include <QVBoxLayout>
#include <QWindow>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

namespace {

constexpr int kFramePeriodMs = 40;

QSurfaceFormat stageFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    return format;
}

// The native window the stage is drawn into, transparent to input.
class StageWindow : public QWindow {
public:
    explicit StageWindow(std::function<void()> exposed)
        : m_exposed(std::move(exposed))
    {
        setSurfaceType(QSurface::OpenGLSurface);
        setFormat(stageFormat());
        setFlag(Qt::WindowTransparentForInput);
    }

protected:
    void exposeEvent(QExposeEvent*) override
    {
        if (isExposed())
            m_exposed();
    }

private:
    std::function<void()> m_exposed;
};

}

CVelmoraView::CVelmoraView(QWidget* parent)
    : QWidget(parent)
    , m_clock(&m_time)
{
    m_stage = new StageWindow([this] { stageExposed(); });
    QWidget* container = QWidget::createWindowContainer(m_stage, this);
    // Clicks and keys belong to the view, which holds the camera.
    container->setAttribute(Qt::WA_TransparentForMouseEvents);
    container->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container);
    // Moves without a button held still update the last cursor position.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kFramePeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &CVelmoraView::OnTimer);
}

CVelmoraView::~CVelmoraView()
{
    m_timer.stop();
    CloseProgramOutput();
    ReleaseVideoPlayers();
    if (m_context)
        gl_context::Destroyed(m_context.get());
}

bool CVelmoraView::makeCurrent()
{
    // A scene opened before the stage window was first exposed (velmora
    // SCENE at start) needs the context already: its clip's frames go into
    // a texture there.
    if (!m_context && m_stage->handle() && !m_shutDown)
        initializeGL();
    // A window closing takes its surface with it: nothing can be drawn then.
    if (!m_context || !m_stage->handle() || !m_context->makeCurrent(m_stage))
        return false;
    gl_context::MadeCurrent(m_context.get());
    return true;
}

void CVelmoraView::shutDown()
{
    m_timer.stop();
    m_shutDown = true;
    CloseProgramOutput();
    ReleaseVideoPlayers();
}

unsigned CVelmoraView::defaultFramebufferObject() const
{
    return m_context ? m_context->defaultFramebufferObject() : 0;
}

void CVelmoraView::doneCurrent()
{
    if (m_context)
        m_context->doneCurrent();
}

void CVelmoraView::ReleaseVideoPlayers()
{
    const bool withContext = m_glReady && makeCurrent();
    CAvi::DestroyAll();
    if (withContext)
        doneCurrent();
}

StageCamera CVelmoraView::camera() const
{
    StageCamera camera;
    camera.m_zoom = m_zoom;
    camera.m_panX = m_panX;
    camera.m_panY = m_panY;
    camera.m_rotX = m_rotX;
    camera.m_rotY = m_rotY;
    return camera;
}

void CVelmoraView::setWideView(bool wide)
{
    // Shown from the next frame on.
    m_wide = wide;
}

stage::View CVelmoraView::stageView() const
{
    const qreal ratio = m_stage->devicePixelRatio();
    stage::View view;
    view.width = static_cast<int>(m_stage->width() * ratio);
    view.height = static_cast<int>(m_stage->height() * ratio);
    view.framing = m_wide ? stage::Framing::Wide : stage::Framing::Stage;
    view.largestScale = ratio;
    return view;
}

void CVelmoraView::stageExposed()
{
    if (!m_context) {
        initializeGL();
        if (!m_glReady)
            return;
    }
    runFrame();
}

void CVelmoraView::initializeGL()
{
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(stageFormat());
    if (!context->create() || !context->makeCurrent(m_stage))
        return;
    m_context = std::move(context);
    m_glReady = true;
    gl_context::MadeCurrent(m_context.get());
    stage::SetupGLState();
    m_timer.start();
    m_clock.Start();
}

bool CVelmoraView::OpenGLAvailable()
{
    QOpenGLContext probe;
    probe.setFormat(stageFormat());
    return probe.create() && probe.isValid();
}

QImage CVelmoraView::grabFramebuffer()
{
    QImage grabbed;
    if (m_glReady)
        runFrame(&grabbed);
    return grabbed;
}

void CVelmoraView::runFrame(QImage* grabbed, bool timerFrame, QImage* programGrabbed)
{
    if (!makeCurrent())
        return;
    ++m_framesRun;
    const stage::View view = stageView();
    const QSize drawable(view.width, view.height);
    const qreal ratio = m_stage->devicePixelRatio();
    QOpenGLExtraFunctions* gl = m_context->extraFunctions();
    // The clip shows the frame of this moment, not of the one before.
    stage::Advance(m_clock);
    const bool timed = timerFrame && m_measureDrawing && m_frameTimes.frames > 0;
    const auto start = std::chrono::steady_clock::now();
    QSize picture;
    if (m_program) {
        picture = m_program->pictureSize(QSize(g_stageWidth, g_stageHeight));
        drawProgramFrame(picture, drawable);
    } else {
        stage::SetupProjection(view);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, m_context->defaultFramebufferObject());
        stage::FrameOptions options;
        options.logoLayer = &m_stageLayer;
        stage::Draw(camera(), options);
    }
    if (timed) {
        gl->glFinish();
        m_frameTimes.drawingMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    if (grabbed) {
        *grabbed = QImage(drawable, QImage::Format_RGBA8888_Premultiplied);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl->glReadPixels(0, 0, drawable.width(), drawable.height(), GL_RGBA, GL_UNSIGNED_BYTE, grabbed->bits());
        // OpenGL counts rows from the bottom.
        grabbed->mirror();
        grabbed->setDevicePixelRatio(ratio);
    }
    // A hidden window's frame is drawn and kept in its back buffer, unseen.
    if (m_stage->isExposed())
        m_context->swapBuffers(m_stage);
    if (m_program)
        m_program->present(m_programTexture, picture, programGrabbed);
    // A message from the frame waits for the user in its own turn of the
    // event loop, where the frame timer goes on firing.
    QTimer::singleShot(0, this, [] { stage::PostMessages(); });
}

void CVelmoraView::drawProgramFrame(QSize picture, QSize drawable)
{
    QOpenGLExtraFunctions* gl = m_context->extraFunctions();
    if (picture != m_programSize) {
        releaseProgramTarget();
        m_programSize = picture;
        gl->glGenTextures(1, &m_programTexture);
        gl->glBindTexture(GL_TEXTURE_2D, m_programTexture);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width(), picture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        gl->glGenRenderbuffers(1, &m_programDepth);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, m_programDepth);
        gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, picture.width(), picture.height());
        gl->glGenFramebuffers(1, &m_programFramebuffer);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, m_programFramebuffer);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_programTexture, 0);
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_programDepth);
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, m_programFramebuffer);
    if (!m_programLayer)
        m_programLayer = std::make_unique<LogoLayer>();
    // Framed as velmora render frames a picture of this size.
    stage::View programView;
    programView.width = picture.width();
    programView.height = picture.height();
    stage::SetupProjection(programView);
    stage::FrameOptions options;
    options.guides = false;
    options.logoLayer = m_programLayer.get();
    stage::Draw(camera(), options);

    // The view shows the same picture, fitted and centred on black.
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_programFramebuffer);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_context->defaultFramebufferObject());
    gl->glViewport(0, 0, drawable.width(), drawable.height());
    gl->glClear(GL_COLOR_BUFFER_BIT);
    const QSize fitted = picture.scaled(drawable, Qt::KeepAspectRatio);
    const int x = (drawable.width() - fitted.width()) / 2;
    const int y = (drawable.height() - fitted.height()) / 2;
    gl->glBlitFramebuffer(0, 0, picture.width(), picture.height(), x, y, x + fitted.width(), y + fitted.height(),
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, m_context->defaultFramebufferObject());
    // The program's context reads the texture next.
    gl->glFlush();
}

void CVelmoraView::releaseProgramTarget()
{
    if (!m_programFramebuffer)
        return;
    QOpenGLExtraFunctions* gl = m_context->extraFunctions();
    gl->glDeleteFramebuffers(1, &m_programFramebuffer);
    gl->glDeleteRenderbuffers(1, &m_programDepth);
    gl->glDeleteTextures(1, &m_programTexture);
    m_programLayer.reset();
    m_programFramebuffer = m_programDepth = m_programTexture = 0;
    m_programSize = QSize();
}

bool CVelmoraView::OpenProgramOutput(QScreen* screen)
{
    if (!m_glReady || m_program)
        return m_program != nullptr;
    auto program = std::make_unique<ProgramOutput>(screen, m_context.get());
    if (!program->ready())
        return false;
    program->showFullScreen();
    m_program = std::move(program);
    return true;
}

void CVelmoraView::CloseProgramOutput()
{
    if (!m_program)
        return;
    // Without a surface the context's objects go with the context.
    if (makeCurrent())
        releaseProgramTarget();
    m_program.reset();
}

QImage CVelmoraView::grabProgramOutput()
{
    QImage grabbed;
    if (m_glReady && m_program)
        runFrame(nullptr, false, &grabbed);
    return grabbed;
}

void CVelmoraView::OnTimer()
{
    const auto start = std::chrono::steady_clock::now();
    // While the window is hidden or minimised the frame still runs, unseen,
    // so that logos, clip and clock keep time with the text ticks.
    if (m_glReady && !m_shutDown) {
        runFrame(nullptr, true);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (m_frameTimes.frames++ == 0) {
            m_frameTimes.firstMs = ms;
        } else {
            m_frameTimes.laterMs += ms;
            m_frameTimes.worstLaterMs = std::max(m_frameTimes.worstLaterMs, ms);
        }
    }
    ++g_sentenceTicks;
}

void CVelmoraView::mousePressEvent(QMouseEvent* event)
{
    const QPoint cursor = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        m_leftDown = true;
        m_lastMouse = cursor;
    } else if (event->button() == Qt::RightButton) {
        m_rightDown = true;
        m_lastMouse = cursor;
    }
    QWidget::mousePressEvent(event);
}

void CVelmoraView::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt delivers the release to the view a drag began in wherever the
    // button is let go, so a drag never outlives its button.
    if (event->button() == Qt::LeftButton)
        m_leftDown = false;
    else if (event->button() == Qt::RightButton)
        m_rightDown = false;
    if (!m_leftDown && !m_rightDown && m_dragMoved) {
        m_dragMoved = false;
        emit cameraMoved();
    }
    QWidget::mouseReleaseEvent(event);
}

void CVelmoraView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint cursor = event->position().toPoint();
    // During a drag Qt also delivers moves outside the view; the camera
    // follows the cursor only over the stage.
    if (rect().contains(cursor)) {
        const float dx = static_cast<float>(cursor.x() - m_lastMouse.x());
        const float dy = static_cast<float>(cursor.y() - m_lastMouse.y());
        if (m_leftDown && m_rightDown) {
            m_zoom += 0.5f * dx;
        } else if (m_leftDown) {
            m_rotX += 0.5f * dy;
            m_rotY += 0.5f * dx;
        } else if (m_rightDown) {
            m_panX += 0.5f * dx;
            m_panY -= 0.5f * dy;
        }
        m_dragMoved = m_dragMoved || ((m_leftDown || m_rightDown) && (dx != 0 || dy != 0));
        m_lastMouse = cursor;
    }
    QWidget::mouseMoveEvent(event);
}

void CVelmoraView::wheelEvent(QWheelEvent* event)
{
    constexpr float kUnitsPerNotch = 20.0f;
    // A notch is 120 eighths of a degree; touchpads send smaller steps.
    m_zoom += kUnitsPerNotch * static_cast<float>(event->angleDelta().y()) / 120.0f;
    event->accept();
    if (event->angleDelta().y() != 0)
        emit cameraMoved();
}
