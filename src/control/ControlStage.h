#pragma once

#include <QJsonObject>

#include <functional>
#include <string>
#include <vector>

// What the remote control reads and changes on the stage. The server
// speaks to the stage only through this, so it runs the same over the
// window's stage and over a bare scene in tests. Called on the thread
// that draws the frames, between frames.
class ControlStage {
public:
    virtual ~ControlStage() = default;

    // The stage as Save would write it.
    virtual QJsonObject scene() const = 0;
    // What the user has made of the stage, to tell whether it changed
    // (a spinning logo's angle aside).
    virtual std::string fingerprint() const = 0;
    enum class Replaced { Done, Preparing, Refused, OverLimit };
    // Told once a scene replace accepted is on the stage (true), or that
    // it never will be (false): the stage changed meanwhile (a dialog,
    // Open), and the scene was laid out for a stage that is gone.
    using OnAir = std::function<void(bool onAir)>;
    // Replaces the stage with scene, as Open does. Without onAir all is
    // done before it returns (Done). With onAir, a scene it accepts
    // (Preparing) is laid out away from the frames while they go on
    // showing the scene before, and put on at a frame's edge; onAir tells
    // when. One scene is prepared at a time: a replace while one is under
    // way puts that one on first. Unless Done or Preparing, nothing has
    // changed and error is one line naming the key and the problem
    // (OverLimit: the limit it passes). Otherwise warnings hold what the
    // load had to tell (a text file that cannot be read).
    virtual Replaced replace(const QJsonObject& scene, std::string& error, std::vector<std::string>& warnings,
                             OnAir onAir = {}) = 0;
    // An accepted scene is being prepared.
    virtual bool preparing() const = 0;
    // The folder relative paths are taken from: the scene file's; empty
    // for an untitled stage (the current folder).
    virtual std::string folder() const = 0;

    virtual int textCount() const = 0;
    // The lines of text block index (0 <= index < textCount()).
    virtual std::vector<std::string> lines(int index) const = 0;
    // Text block index shows its next line from the next frame on.
    virtual void nextLine(int index) = 0;
};
