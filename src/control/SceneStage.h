#pragma once

#include "ControlStage.h"
#include "StageCamera.h"

// The remote control's stage over the scene registry. A replaced scene
// keeps every logo, text block and background clip it leaves as they
// were, so that taking a logo does not start the lines or the clip over.
// A host with a window gives the camera, the scene file and the OpenGL
// context through the hooks; alone, the camera is its own.
class SceneStage : public ControlStage {
public:
    QJsonObject scene() const override;
    std::string fingerprint() const override;
    bool replace(const QJsonObject& scene, std::string& error, std::vector<std::string>& warnings) override;
    int textCount() const override;
    std::vector<std::string> lines(int index) const override;
    void nextLine(int index) override;

protected:
    virtual StageCamera camera() const { return m_camera; }
    virtual void setCamera(const StageCamera& camera) { m_camera = camera; }
    // The scene file the stage came from, whose folder relative paths are
    // taken from; empty for none (the current folder).
    virtual std::string scenePath() const { return {}; }
    // Bracket a load: background clips and fonts belong to the stage's
    // OpenGL context.
    virtual void beginLoad() {}
    virtual void endLoad() {}

private:
    StageCamera m_camera;
};
