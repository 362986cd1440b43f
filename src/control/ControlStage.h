#pragma once

#include <QJsonObject>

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
    enum class Replaced { Done, Refused, OverLimit };
    // Replaces the stage with scene, as Open does. Unless Done, nothing
    // has changed and error is one line naming the key and the problem
    // (OverLimit: the limit it passes); when Done, warnings hold what the
    // load had to tell (a text file that cannot be read).
    virtual Replaced replace(const QJsonObject& scene, std::string& error, std::vector<std::string>& warnings) = 0;
    // The folder relative paths are taken from: the scene file's; empty
    // for an untitled stage (the current folder).
    virtual std::string folder() const = 0;

    virtual int textCount() const = 0;
    // The lines of text block index (0 <= index < textCount()).
    virtual std::vector<std::string> lines(int index) const = 0;
    // Text block index shows its next line from the next frame on.
    virtual void nextLine(int index) = 0;
};
