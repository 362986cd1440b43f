#include "CVelmoraView.h"

#include "AviPlayer.h"
#include "GLContextGeneration.h"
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
    ReleaseVideoPlayers();
    if (m_context)
        gl_context::Destroyed(m_context.get());
}

void CVelmoraView::makeCurrent()
{
    if (m_context) {
        m_context->makeCurrent(m_stage);
        gl_context::MadeCurrent(m_context.get());
    }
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
    const bool withContext = m_glReady;
    if (withContext)
        makeCurrent();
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

void CVelmoraView::runFrame(QImage* grabbed, bool timerFrame)
{
    ++m_framesRun;
    makeCurrent();
    const stage::View view = stageView();
    const QSize drawable(view.width, view.height);
    const qreal ratio = m_stage->devicePixelRatio();
    stage::SetupProjection(view);
    QOpenGLExtraFunctions* gl = m_context->extraFunctions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, m_context->defaultFramebufferObject());
    const bool timed = timerFrame && m_measureDrawing && m_frameTimes.frames > 0;
    const auto start = std::chrono::steady_clock::now();
    stage::Draw(camera(), stage::FrameOptions());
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
    stage::Advance(m_clock);
    // A message from the frame waits for the user in its own turn of the
    // event loop, where the frame timer goes on firing.
    QTimer::singleShot(0, this, [] { stage::PostMessages(); });
}

void CVelmoraView::OnTimer()
{
    const auto start = std::chrono::steady_clock::now();
    // While the window is hidden or minimised the frame still runs, unseen,
    // so that logos, clip and clock keep time with the text ticks.
    if (m_glReady) {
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
}
