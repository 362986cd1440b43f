#include "CVelmoraDoc.h"

#include "AviPlayer.h"
#include "FontOpenReport.h"
#include "Logo.h"
#include "SceneFile.h"
#include "SceneRegistry.h"
#include "SceneWriter.h"
#include "ShapeFont.h"
#include "StageContents.h"
#include "TextBlock.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The stage's entries as the scene writer puts them, angles aside.
QJsonObject standing(const StageCamera& camera)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(SceneWriter::Fingerprint(camera))).object();
}

// The start angle a scene gives a logo; none is upright.
QJsonValue startAngle(const QJsonObject& scene, std::size_t index)
{
    return scene.value(QStringLiteral("logos")).toArray().at(static_cast<qsizetype>(index)).toObject().value(
        QStringLiteral("angle"));
}

}

void CVelmoraDoc::OnNewDocument(const StageCamera& camera)
{
    m_pathName.clear();
    m_scene.takeStage(camera);
    m_saved = m_scene;
}

bool CVelmoraDoc::OnOpenDocument(const std::string& path, StageCamera& camera, std::string& reason)
{
    StageContents old = StageContents::Take();
    StageCamera loaded;
    std::string text;
    std::string error;
    if (!SceneFile::ReadFile(path, text, error) || !SceneFile::Load(path, text, loaded, error)) {
        old.restore();
        // The message names the file already.
        const std::string prefix = path + ": ";
        reason = error.starts_with(prefix) ? error.substr(prefix.size()) : error;
        return false;
    }
    // The old scene's videos go with it.
    std::erase_if(g_aviPlayers, [](const auto& player) { return player->id != g_backgroundVideo; });
    g_logoGlyphs.clear();
    LogoFontReport().reset();
    TextFontReport().reset();
    camera = loaded;
    m_pathName = path;
    m_scene.opened(QJsonDocument::fromJson(QByteArray::fromStdString(text)).object(), path, camera);
    m_saved = m_scene;
    return true;
}

bool CVelmoraDoc::OnSaveDocument(const std::string& path, std::string& reason)
{
    const std::string folder = AuthoredScene::FolderOf(path);
    if (!SceneWriter::SaveText(path, m_scene.text(folder), reason))
        return false;
    m_scene.moveTo(folder);
    m_pathName = path;
    m_saved = m_scene;
    return true;
}

bool CVelmoraDoc::Restage(const AuthoredScene& scene, bool keepUnchanged, StageCamera& camera, std::string& reason)
{
    const QJsonObject was = standing(camera);
    QJsonObject next = scene.scene({});
    // The clip playing stays, without starting over, when the scene still names it.
    const QString backgroundKey = QStringLiteral("background");
    const bool keepBackground = keepUnchanged && g_backgroundVideo != 0 && next.contains(backgroundKey)
        && next.value(backgroundKey) == was.value(backgroundKey);
    if (keepBackground)
        next.remove(backgroundKey);

    const std::string path = m_pathName.empty() ? std::string("Untitled") : m_pathName;
    StageContents old = StageContents::Take();
    StageCamera loaded;
    std::string error;
    if (!SceneFile::Load(path, QJsonDocument(next).toJson(QJsonDocument::Compact).toStdString(), loaded, error)) {
        old.restore();
        const std::string prefix = path + ": ";
        reason = error.starts_with(prefix) ? error.substr(prefix.size()) : error;
        return false;
    }
    if (keepUnchanged) {
        // What the scene leaves as it was goes on, mid-turn and mid-line.
        const QJsonObject now = standing(loaded);
        const QJsonObject authored = m_scene.scene({});
        const QJsonObject wanted = scene.scene({});
        const QJsonArray oldLogos = was.value(QStringLiteral("logos")).toArray();
        const QJsonArray newLogos = now.value(QStringLiteral("logos")).toArray();
        KeepMatching(old.logos, g_logoList, [&](std::size_t from, std::size_t to) {
            return oldLogos.at(static_cast<qsizetype>(from)) == newLogos.at(static_cast<qsizetype>(to))
                && startAngle(authored, from) == startAngle(wanted, to);
        });
        const QJsonArray oldTexts = was.value(QStringLiteral("texts")).toArray();
        const QJsonArray newTexts = now.value(QStringLiteral("texts")).toArray();
        // Each block counts its lines by the stage's clock, which goes on
        // for the blocks kept.
        if (KeepMatching(old.texts, g_textList, [&](std::size_t from, std::size_t to) {
                return oldTexts.at(static_cast<qsizetype>(from)) == newTexts.at(static_cast<qsizetype>(to));
            }))
            g_sentenceTicks = old.sentenceTicks;
        if (keepBackground)
            g_backgroundVideo = old.background;
        // The blocks kept show the row the scene shows now.
        for (const auto& block : g_textList)
            block->refillFields();
    }
    // Clips the scene no longer plays go, as on Open.
    std::erase_if(g_aviPlayers, [](const auto& player) { return player->id != g_backgroundVideo; });
    LogoFontReport().reset();
    TextFontReport().reset();
    camera = loaded;
    const std::string folder = m_scene.folder();
    m_scene = scene;
    m_scene.moveTo(folder);
    m_scene.staged(camera);
    return true;
}

std::string CVelmoraDoc::GetTitle() const
{
    if (m_pathName.empty())
        return "Untitled";
    const std::size_t slash = m_pathName.find_last_of('/');
    return slash == std::string::npos ? m_pathName : m_pathName.substr(slash + 1);
}
