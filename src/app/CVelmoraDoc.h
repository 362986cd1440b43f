#pragma once

#include "AuthoredScene.h"
#include "StageCamera.h"

#include <string>

// The document is the scene the user made, kept as a scene file: Open
// loads one onto the stage, an edit on the stage changes it, Save writes
// it out, and the document knows whether it has changed since. The stage
// only plays it: its animation is never an edit.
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
    // Writes the scene to path, atomically. On failure the document stays
    // as it was (unsaved) and reason says why.
    bool OnSaveDocument(const std::string& path, std::string& reason);

    // Puts scene on the stage from its start, in place of what plays, and
    // its camera into camera; the document's scene becomes scene. With
    // keepUnchanged, logos, text blocks and the clip that scene leaves as
    // they are go on playing where they are. On failure the stage and the
    // document stay as they were. Needs the stage's OpenGL context.
    bool Restage(const AuthoredScene& scene, bool keepUnchanged, StageCamera& camera, std::string& reason);

    // The scene as the user made it; edits on the stage are followed into it.
    AuthoredScene& scene() { return m_scene; }
    const AuthoredScene& scene() const { return m_scene; }

    // Whether the scene differs from what was last opened or saved.
    bool IsModified() const { return !m_scene.sameAs(m_saved); }

    const std::string& GetPathName() const { return m_pathName; }
    // The file name without its folder, or "Untitled".
    std::string GetTitle() const;

private:
    std::string m_pathName;
    AuthoredScene m_scene;
    AuthoredScene m_saved;
};
