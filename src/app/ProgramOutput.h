#pragma once

#include <QImage>
#include <QWindow>

#include <memory>

class QOpenGLContext;
class QScreen;

// The program output: a borderless window filling a screen that shows
// the stage alone, as a render frames it, for a capture card, a second
// monitor or a projector. The stage view draws each frame once, into a
// texture shared with this window's context, and hands it over.
class ProgramOutput : public QWindow {
    Q_OBJECT
public:
    // Shares textures with stageContext, which outlives the window.
    ProgramOutput(QScreen* screen, QOpenGLContext* stageContext);
    ~ProgramOutput() override;

    // Whether its context was had; without one it shows nothing.
    bool ready() const { return m_context != nullptr; }

    // The picture's size in pixels: the largest of the stage's shape
    // that the screen holds, black bars filling the rest.
    QSize pictureSize(QSize stage) const;

    // Shows the frame in texture (of pictureSize) centred on black. The
    // stage's context must have been flushed; it is left current, as it
    // was. grabbed, when given, gets the whole window's picture.
    void present(unsigned texture, QSize picture, QImage* grabbed = nullptr);

signals:
    // The user closed it (Escape).
    void closing();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<QOpenGLContext> m_context;
    QOpenGLContext* m_stageContext;
    unsigned m_readFramebuffer = 0;
};
