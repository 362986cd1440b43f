#pragma once

#include "StageCamera.h"

#include <string>

// Writes the scene registry and a camera as a scene file that SceneFile
// reads back into the same stage: the same keys, each value as the model
// holds it.
class SceneWriter {
public:
    // The scene file's text. Files beside or below folder (an absolute
    // path) are written relative to it; others, and all of them when
    // folder is empty, as absolute paths.
    static std::string Text(const StageCamera& camera, const std::string& folder);

    // What the user has made of the scene, to tell whether it changed:
    // the text without the logos' angles, which spinning moves on every
    // frame.
    static std::string Fingerprint(const StageCamera& camera);

    // Writes the scene to path atomically: the old file stays whole until
    // the new one is complete and on disk. On failure, reason holds the
    // system's words for the problem ("no space left on device").
    static bool Save(const std::string& path, const StageCamera& camera, std::string& reason);
    // Writes a scene file's text to path, atomically as Save does.
    static bool SaveText(const std::string& path, const std::string& text, std::string& reason);
};
