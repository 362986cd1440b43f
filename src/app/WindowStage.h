#pragma once

#include "SceneStage.h"

class CMainFrame;

// The remote control's stage in the window: the camera is the view's,
// relative paths are taken from the open scene file's folder, and clips
// load into the stage's OpenGL context. A change marks the document
// changed, as an edit in a dialog does.
class WindowStage : public SceneStage {
public:
    // Borrows the frame, which outlives it.
    explicit WindowStage(CMainFrame* frame)
        : m_frame(frame)
    {
    }

protected:
    StageCamera camera() const override;
    void setCamera(const StageCamera& camera) override;
    std::string scenePath() const override;
    void beginLoad() override;
    void endLoad() override;

private:
    CMainFrame* m_frame;
};
