#include "CVelmoraView.h"

#include "AviPlayer.h"
#include "GLContextGeneration.h"
#include "SceneRegistry.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

#include <algorithm>
#include <chrono>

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

}

CVelmoraView::CVelmoraView(QWidget* parent)
    : QOpenGLWidget(parent)
    , m_clock(&m_time)
{
    setFormat(stageFormat());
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
}

void CVelmoraView::ReleaseVideoPlayers()
{
    const bool withContext = m_glReady && context();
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

void CVelmoraView::initializeGL()
{
    if (!context() || !context()->isValid())
        return;
    m_glReady = true;
    // Names the stage keeps between frames die with this context, which Qt
    // replaces when the view moves to another window.
    QOpenGLContext* made = context();
    gl_context::MadeCurrent(made);
    connect(made, &QOpenGLContext::aboutToBeDestroyed, this, [made] { gl_context::Destroyed(made); });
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

void CVelmoraView::resizeGL(int width, int height)
{
    if (!m_glReady)
        return;
    const qreal ratio = devicePixelRatioF();
    stage::SetupProjection(static_cast<int>(width * ratio), static_cast<int>(height * ratio));
}

void CVelmoraView::paintGL()
{
    if (!m_glReady)
        return;
    if (!m_measureDrawing) {
        runFrame();
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    runFrame();
    context()->functions()->glFinish();
    if (m_frameTimes.frames > 0)
        m_frameTimes.drawingMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void CVelmoraView::runFrame()
{
    ++m_framesRun;
    gl_context::MadeCurrent(context());
    RenderFrame();
    // A message from the frame waits for the user in its own turn of the
    // event loop, where the frame timer goes on firing.
    QTimer::singleShot(0, this, [] { stage::PostMessages(); });
}

void CVelmoraView::RenderFrame()
{
    stage::Draw(camera(), stage::FrameOptions());
    // Qt shows the widget's framebuffer once paintGL returns: that is the swap.
    stage::Advance(m_clock);
}

void CVelmoraView::OnTimer()
{
    const long long before = m_framesRun;
    const auto start = std::chrono::steady_clock::now();
    repaint();
    // Qt paints nothing while the window is hidden or minimised; the frame
    // still runs, into the unseen framebuffer, so that logos, clip and
    // clock keep time with the text ticks.
    if (m_framesRun == before && m_glReady) {
        makeCurrent();
        runFrame();
        doneCurrent();
    }
    if (m_framesRun != before) {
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
    QOpenGLWidget::mousePressEvent(event);
}

void CVelmoraView::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt delivers the release to the view a drag began in wherever the
    // button is let go, so a drag never outlives its button.
    if (event->button() == Qt::LeftButton)
        m_leftDown = false;
    else if (event->button() == Qt::RightButton)
        m_rightDown = false;
    QOpenGLWidget::mouseReleaseEvent(event);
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
    QOpenGLWidget::mouseMoveEvent(event);
}
