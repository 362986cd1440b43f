#pragma once

#include "ClockSource.h"
#include "FrameClock.h"
#include "StageFrame.h"

#include <QOpenGLWidget>
#include <QPoint>
#include <QTimer>

// The stage view: owns the OpenGL context, draws a frame on every tick of
// its 40 ms timer and lets the mouse move the camera.
class CVelmoraView : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit CVelmoraView(QWidget* parent = nullptr);
    ~CVelmoraView() override;

    // Draws one frame: the stage through the camera, then the clock and
    // the video players move on. Needs the view's context to be current.
    void RenderFrame();

    // The timer's work: a frame, shown or not, then one tick of the text
    // timing.
    void OnTimer();

    // Whether a working OpenGL context was had; without one nothing is drawn.
    bool glReady() const { return m_glReady; }

    // Whether this display can give the view an OpenGL context at all. The
    // window asks before it makes a view: Qt cannot show a window holding
    // an OpenGL widget whose context failed.
    static bool OpenGLAvailable();

    StageCamera camera() const;

    // The frame timer: 40 ms, running once the context is ready.
    const QTimer& frameTimer() const { return m_timer; }
    // Stops the frame timer, so that frames come only from repaints.
    void stopTimer() { m_timer.stop(); }

    // How long the timer's frames took, from the start of the repaint to
    // the picture handed to the window system: drawing, the software
    // renderer finishing, composing and showing.
    struct FrameTimes {
        long long frames = 0;
        double firstMs = 0;
        // Of the frames after the first, which also loads fonts and
        // compiles the renderer's shaders.
        double laterMs = 0;
        double worstLaterMs = 0;
        // Of those, drawing the stage until the renderer has finished it,
        // before Qt composes the window; measured only when asked for.
        double drawingMs = 0;
    };
    const FrameTimes& frameTimes() const { return m_frameTimes; }
    // Starts the times afresh; measuring the drawing waits for the
    // renderer to finish each frame before Qt composes it.
    void resetFrameTimes(bool measureDrawing)
    {
        m_frameTimes = {};
        m_measureDrawing = measureDrawing;
    }

    // Closes every video player, with this view's context current: their
    // textures live in it.
    void ReleaseVideoPlayers();

    bool m_leftDown = false;
    bool m_rightDown = false;
    QPoint m_lastMouse;
    float m_zoom = 0;
    float m_panX = 0;
    float m_panY = 0;
    float m_rotX = 0.001f;
    float m_rotY = 0.001f;

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // A frame and what it has to tell the user.
    void runFrame();

    QTimer m_timer;
    // Frames run so far, shown or not.
    long long m_framesRun = 0;
    SteadyClockSource m_time;
    FrameClock m_clock;
    bool m_glReady = false;
    FrameTimes m_frameTimes;
    bool m_measureDrawing = false;
};
