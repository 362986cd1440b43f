#pragma once

#include "ControlStage.h"
#include "StageCamera.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <thread>

class StageContents;

// The remote control's stage over the scene registry. A replaced scene
// keeps every logo, text block and background clip it leaves as they
// were, so that taking a logo does not start the lines or the clip over.
// A scene from the network is held to limits that keep each frame's work
// within the frame's time (docs/robustness.md), and its fonts are opened
// and its lines laid out on a thread of its own while the frames go on
// showing the scene before. A host with a window gives the camera, the
// scene file and the OpenGL context through the hooks; alone, the camera
// is its own.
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

    SceneStage();
    // Waits for a scene being prepared, which never goes on.
    ~SceneStage() override;

    QJsonObject scene() const override;
    std::string fingerprint() const override;
    Replaced replace(const QJsonObject& scene, std::string& error, std::vector<std::string>& warnings,
                     OnAir onAir = {}) override;
    bool preparing() const override { return m_accepted != nullptr; }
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
    // Pixels a stage unit up the frames will show a stage of this size
    // at, which text is laid out for ahead of its first frame; 0 when it
    // cannot be known. Alone: the stage's own size, as a render makes it.
    virtual double pixelsUp(int stageWidth, int stageHeight) const;
    // Opens the fonts and lays out the lines of a scene not yet on the
    // stage, on the preparing thread: touches nothing but contents.
    virtual void prepare(StageContents& contents, double pixelsUp) const;
    // The scene asked for is on the stage now.
    virtual void replaced(const QJsonObject&) {}

private:
    struct Accepted;
    // Puts the scene being prepared on, unless the stage changed since it
    // was accepted, and says so.
    void finishPreparing();
    void putOnAir(Accepted& accepted);
    void giveUp(Accepted& accepted);

    StageCamera m_camera;
    // The scene's "data" as it was given: the registry keeps only the row.
    QJsonValue m_data;
    // Where the preparing thread says it is done, on the stage's thread.
    QObject m_home;
    std::unique_ptr<Accepted> m_accepted;
    std::uint64_t m_acceptedNumber = 0;
    std::thread m_worker;
};
