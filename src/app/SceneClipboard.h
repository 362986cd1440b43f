#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>
#include <string>

class QMimeData;

// Logos and text blocks on the clipboard, as a scene file gives them:
// {"logos": [...]} or {"texts": [...]}, with absolute paths so that they
// paste into a scene in any folder. The same JSON goes as plain text, for
// other programs, and under a type of Velmora's own.
class SceneClipboard {
public:
    static const QString kMimeType;

    // The clipboard's data for entries.
    static std::unique_ptr<QMimeData> Data(const QJsonObject& entries);

    // The entries the clipboard's data holds, Velmora's own type first,
    // else its plain text. False, with a line saying why, when it holds
    // no logo or text block, or anything else besides them.
    static bool Read(const QMimeData* data, QJsonObject& entries, std::string& problem);

    // A loading problem with the pasted scene ("logos[3].scale: out of
    // range") told by the entry's place on the clipboard, which follows
    // logosBefore logos and textsBefore text blocks in the scene.
    static std::string Renumbered(const std::string& problem, int logosBefore, int textsBefore);
};
