#pragma once

#include "SceneStage.h"

class CMainFrame;

// The remote control's stage in the window: the camera is the view's,
// relative paths are taken from the open scene file's folder, and clips
// load into the stage's OpenGL context. The scene it reads and replaces
// is the document's, as the user made it, not the running preview; a
// change marks the document changed, as an edit in a dialog does.
class WindowStage : public SceneStage {
public:
    // Borrows the frame, which outlives it.
    explicit WindowStage(CMainFrame* frame)
        : m_frame(frame)
    {
    }

    // The scene as the user made it, as Save writes it.
    QJsonObject scene() const override;
    // Changes when the user's scene does; the preview's animation is none.
    std::string fingerprint() const override;
protected:
    // A replaced scene is the document's scene from then on.
    void replaced(const QJsonObject& scene) override;
    // As the stage view shows a stage of that size at rest.
    double pixelsUp(int stageWidth, int stageHeight) const override;
    StageCamera camera() const override;
    void setCamera(const StageCamera& camera) override;
    std::string scenePath() const override;
    void beginLoad() override;
    void endLoad() override;

private:
    CMainFrame* m_frame;
};
