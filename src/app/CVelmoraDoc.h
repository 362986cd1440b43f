#pragma once

#include "StageCamera.h"

#include <string>

// The document is the scene on the stage, kept as a scene file: Open
// loads one onto the stage, Save writes the stage out, and the document
// knows whether the stage has changed since.
class CVelmoraDoc {
public:
    // An untitled document of the stage as it stands with camera (the
    // caller empties the stage first).
    void OnNewDocument(const StageCamera& camera = {});
    // Puts the scene file at path on the stage in place of what was there,
    // and its camera into camera. A file that cannot be read or holds a bad
    // scene changes nothing, and reason says why (naming the key at
    // fault). A background video loads into the current OpenGL context,
    // which must be the stage's.
    bool OnOpenDocument(const std::string& path, StageCamera& camera, std::string& reason);
    // Writes the stage and camera to path, atomically. On failure the
    // document stays as it was (unsaved) and reason says why.
    bool OnSaveDocument(const std::string& path, const StageCamera& camera, std::string& reason);

    // Whether the stage or camera differ from what was last opened or saved.
    bool IsModified(const StageCamera& camera) const;

    const std::string& GetPathName() const { return m_pathName; }
    // The file name without its folder, or "Untitled".
    std::string GetTitle() const;

private:
    std::string m_pathName;
    std::string m_saved;
};
