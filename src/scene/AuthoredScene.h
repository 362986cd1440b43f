#pragma once

#include "StageCamera.h"

#include <QJsonObject>

#include <cstddef>
#include <string>

// The scene as the user made it, kept apart from the stage that plays it.
// The stage animates (logos turn, lines move on) and holds what loading
// worked out (font files, absolute paths, the anchors' places); this
// keeps the scene file's own words: the logos' start angles, faces by the
// names chosen, files as the scene named them, and only the keys the
// scene gave or an edit changed. Saving an untouched scene writes what
// was opened, and a render starts where the scene starts.
class AuthoredScene {
public:
    // The scene just loaded onto the stage from the file at path, with the
    // camera it gave.
    void opened(const QJsonObject& scene, const std::string& path, const StageCamera& camera);
    // The stage was just loaded from this scene, with camera.
    void staged(const StageCamera& camera);
    // The stage was just loaded from scene, in its own words, whose
    // relative paths were taken from base (an absolute folder).
    void replaced(const QJsonObject& scene, const std::string& base, const StageCamera& camera);
    // The stage as it stands, all of it, as a scene without a file.
    void takeStage(const StageCamera& camera);

    // Follows an edit of the stage: what the edit changed is taken from
    // the stage, everything else keeps how the scene said it. Logos and
    // text blocks beyond the scene's are new ones.
    void follow(const StageCamera& camera);
    // Tell follow which entry an edit took away before it runs; entries
    // after it move up one.
    void logoRemoved(std::size_t index);
    void textRemoved(std::size_t index);
    // The logo's start pose is upright again (the spin dialog's reset).
    void startAnglesCleared(std::size_t index);

    // The entry at index of list ("logos" or "texts") as the scene file
    // gives it, its paths absolute, so it means the same in any scene;
    // empty when there is none.
    QJsonObject entry(const QString& list, std::size_t index) const;
    // Appends the logos and text blocks of entries (scene file entries
    // under "logos" and "texts") after the scene's own; their relative
    // paths are taken from base (an absolute folder). The first logo
    // added becomes the current one.
    void add(const QJsonObject& entries, const std::string& base);

    // The data sheet the scene fills its fields from, its path absolute
    // (empty without one), and the row it shows, from 1.
    std::string dataSheet() const;
    std::size_t dataRow() const;
    // The scene fills its fields from row (from 1) of the sheet at path
    // (absolute), named relative to the scene's folder where it lies
    // beside or below it.
    void chooseData(const std::string& sheet, std::size_t row);

    // The scene with its paths for a file in folder (absolute): as written
    // when folder is the scene's own, otherwise relative to folder when
    // beside or below it and absolute elsewhere; all absolute for an empty
    // folder.
    QJsonObject scene(const std::string& folder) const;
    // The scene file text of scene(folder).
    std::string text(const std::string& folder) const;
    // The folder the scene's relative paths are taken from: the scene
    // file's (empty while the scene has no file).
    const std::string& folder() const { return m_folder; }
    // The scene is now a file in folder (Save As): its relative paths are
    // rewritten for it.
    void moveTo(const std::string& folder);

    // The same scene: the same keys and values, paths meaning the same files.
    bool sameAs(const AuthoredScene& other) const { return scene({}) == other.scene({}); }

    // The folder of the scene file at path, absolute.
    static std::string FolderOf(const std::string& path);

private:
    QJsonObject m_scene;
    std::string m_folder;
    // The stage as it stood when the scene last matched it: no angles,
    // absolute paths.
    QJsonObject m_standing;
};
