#pragma once

#include "ControlStage.h"
#include "StageCamera.h"

// The remote control's stage over the scene registry. A replaced scene
// keeps every logo, text block and background clip it leaves as they
// were, so that taking a logo does not start the lines or the clip over.
// A scene from the network is held to limits that keep each frame's work
// within the frame's time (docs/robustness.md). A host with a window gives the camera, the scene file and the OpenGL
// context through the hooks; alone, the camera is its own.
class SceneStage : public ControlStage {
public:
    static constexpr std::size_t kMostLogos = 32;
    static constexpr std::size_t kMostTexts = 32;
    // Characters of all logos' texts: each is made into solid glyphs.
    static constexpr std::size_t kMostLogoCharacters = 400;
    // Characters the active blocks lay out in one frame: every line of a
    // block printing all lines, the longest line of one printing a line
    // at a time.
    static constexpr std::size_t kMostCharactersPerFrame = 8000;

    QJsonObject scene() const override;
    std::string fingerprint() const override;
    Replaced replace(const QJsonObject& scene, std::string& error, std::vector<std::string>& warnings) override;
    std::string folder() const override;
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
