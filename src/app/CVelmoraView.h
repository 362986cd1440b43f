#pragma once

#include "ClockSource.h"
#include "FrameClock.h"
#include "LogoLayer.h"
#include "StageFrame.h"

#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <memory>

class ProgramOutput;
class QOpenGLContext;
class QScreen;
class QWindow;

// The stage view: owns the OpenGL context, draws a frame on every tick of
// its 40 ms timer and lets the mouse move the camera.
//
// The stage is drawn straight into a native window of its own inside the
// view and shown by swapping its buffers. Drawn into an offscreen buffer
// that Qt then composes into the main window, each frame would cost a
// second pass over the whole window. The stage window takes no input: the
// mouse and keys go to the view, as to any widget.
class CVelmoraView : public QWidget {
    Q_OBJECT
public:
    explicit CVelmoraView(QWidget* parent = nullptr);
    ~CVelmoraView() override;

    // Runs a frame, as a timer tick does without the text tick, and
    // returns its picture.
    QImage grabFramebuffer();

    // The view's OpenGL context, once the stage window has been shown.
    QOpenGLContext* context() const { return m_context.get(); }
    // Makes the view's context current on the stage window, making the
    // context first if the window exists but has not been exposed yet.
    // False when there is nothing to draw on: no context yet, or a window
    // whose surface has gone.
    bool makeCurrent();
    void doneCurrent();
    // The framebuffer of the stage window, drawn straight into. Its back
    // buffer holds the last frame drawn until the next: the software
    // renderer's swap copies the frame out and leaves it there.
    unsigned defaultFramebufferObject() const;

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

    // The wide view shows the stage from further off, with room round it;
    // otherwise the view frames the stage as a render does, at one pixel
    // per stage unit (smaller only when the view is), centred in black.
    void setWideView(bool wide);
    bool wideView() const { return m_wide; }
    // How the stage sits in the view now.
    stage::View stageView() const;

    // The frame timer: 40 ms, running once the context is ready.
    const QTimer& frameTimer() const { return m_timer; }
    // Stops the frame timer, so that frames come only from repaints.
    void stopTimer() { m_timer.stop(); }
    // Ends the frames for good as the window closes, while its surface is
    // still there: the timer stops, the program output closes and the
    // players let go of their textures.
    void shutDown();

    // How long the timer's frames took, from the start of the frame to the
    // picture handed to the window system: drawing, the software renderer
    // finishing and the swap.
    struct FrameTimes {
        long long frames = 0;
        double firstMs = 0;
        // Of the frames after the first, which also loads fonts and
        // compiles the renderer's shaders.
        double laterMs = 0;
        double worstLaterMs = 0;
        // Of those, drawing the stage until the renderer has finished it,
        // before the swap; measured only when asked for.
        double drawingMs = 0;
    };
    const FrameTimes& frameTimes() const { return m_frameTimes; }
    // Starts the times afresh; measuring the drawing waits for the
    // renderer to finish each frame before it is swapped.
    void resetFrameTimes(bool measureDrawing)
    {
        m_frameTimes = {};
        m_measureDrawing = measureDrawing;
    }

    // Closes every video player, with this view's context current: their
    // textures live in it.
    void ReleaseVideoPlayers();

    // Opens the program output on screen: from the next frame on, each
    // frame is drawn once, as a render frames it and without guides, and
    // shown both there and in this view. False without a context.
    bool OpenProgramOutput(QScreen* screen);
    void CloseProgramOutput();
    ProgramOutput* programOutput() const { return m_program.get(); }
    // Runs a frame, as grabFramebuffer does, and returns the program
    // output's picture (null without one).
    QImage grabProgramOutput();

    bool m_leftDown = false;
    bool m_rightDown = false;
    // Whether the drag under way has moved the camera.
    bool m_dragMoved = false;
    QPoint m_lastMouse;
    float m_zoom = 0;
    float m_panX = 0;
    float m_panY = 0;
    float m_rotX = 0.001f;
    float m_rotY = 0.001f;

signals:
    // The user moved the camera: a drag ended or the wheel turned.
    void cameraMoved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // The wheel zooms as a drag with both buttons does: away from the user
    // brings the stage nearer, 20 stage units a notch.
    void wheelEvent(QWheelEvent* event) override;

private:
    // Makes the context the first time the stage window shows, and runs a
    // frame whenever it is shown again (uncovered, resized).
    void stageExposed();
    void initializeGL();

    // A frame and what it has to tell the user: the clock moves, then the
    // frame is drawn, read back into grabbed if given, and shown if the
    // stage window is.
    // A timer's frame has its drawing timed when asked; repaints and
    // grabs are not among the frames the times average. programGrabbed,
    // when given, gets the program output's picture.
    void runFrame(QImage* grabbed = nullptr, bool timerFrame = false, QImage* programGrabbed = nullptr);
    // Draws the frame into the program's texture, of picture's size, and
    // shows it in this view too.
    void drawProgramFrame(QSize picture, QSize drawable);
    void releaseProgramTarget();

    // Owned by the container widget that embeds it in the view.
    QWindow* m_stage = nullptr;
    std::unique_ptr<QOpenGLContext> m_context;
    bool m_wide = false;
    QTimer m_timer;
    // Frames run so far, shown or not.
    long long m_framesRun = 0;
    SteadyClockSource m_time;
    FrameClock m_clock;
    bool m_glReady = false;
    // Set as the window closes: no frame is drawn after it.
    bool m_shutDown = false;
    FrameTimes m_frameTimes;
    bool m_measureDrawing = false;
    std::unique_ptr<ProgramOutput> m_program;
    // What the program frame is drawn into, in this view's context.
    unsigned m_programFramebuffer = 0;
    unsigned m_programTexture = 0;
    unsigned m_programDepth = 0;
    QSize m_programSize;
    // Where the logo is drawn smooth, for the stage and the program
    // picture; the program's goes with its target.
    LogoLayer m_stageLayer;
    std::unique_ptr<LogoLayer> m_programLayer;
};
