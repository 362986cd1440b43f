#include "CVelmoraDoc.h"

#include "AviPlayer.h"
#include "FontOpenReport.h"
#include "Logo.h"
#include "SceneFile.h"
#include "SceneRegistry.h"
#include "SceneWriter.h"
#include "ShapeFont.h"
#include "TextBlock.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

// What the stage holds, taken off it while another scene loads, so that a
// scene that fails to load can be undone without a trace.
struct StageContents {
    std::vector<std::unique_ptr<Logo>> logos;
    std::vector<std::unique_ptr<TextBlock>> texts;
    std::int32_t currentLogo = 0;
    std::uint32_t background = 0;
    std::int32_t sentenceTicks = 0;
    std::int32_t stageWidth = kDefaultStageWidth;
    std::int32_t stageHeight = kDefaultStageHeight;
    std::set<std::uint32_t> players;

    static StageContents Take()
    {
        StageContents taken;
        taken.logos = std::move(g_logoList);
        taken.texts = std::move(g_textList);
        taken.currentLogo = g_currentLogoIndex;
        taken.background = g_backgroundVideo;
        taken.sentenceTicks = g_sentenceTicks;
        taken.stageWidth = g_stageWidth;
        taken.stageHeight = g_stageHeight;
        for (const auto& player : g_aviPlayers)
            taken.players.insert(player->id);
        g_logoList.clear();
        g_textList.clear();
        ResetSceneRegistry();
        return taken;
    }

    // Drops whatever the failed load made and puts this back.
    void restore()
    {
        std::erase_if(g_aviPlayers, [&](const auto& player) { return !players.contains(player->id); });
        g_logoList = std::move(logos);
        g_textList = std::move(texts);
        g_currentLogoIndex = currentLogo;
        g_backgroundVideo = background;
        g_sentenceTicks = sentenceTicks;
        g_stageWidth = stageWidth;
        g_stageHeight = stageHeight;
    }
};

}

void CVelmoraDoc::OnNewDocument(const StageCamera& camera)
{
    m_pathName.clear();
    m_saved = SceneWriter::Fingerprint(camera);
}

bool CVelmoraDoc::OnOpenDocument(const std::string& path, StageCamera& camera, std::string& reason)
{
    StageContents old = StageContents::Take();
    StageCamera loaded;
    std::string error;
    if (!SceneFile::LoadFile(path, loaded, error)) {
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
    m_saved = SceneWriter::Fingerprint(camera);
    return true;
}

bool CVelmoraDoc::OnSaveDocument(const std::string& path, const StageCamera& camera, std::string& reason)
{
    if (!SceneWriter::Save(path, camera, reason))
        return false;
    m_pathName = path;
    m_saved = SceneWriter::Fingerprint(camera);
    return true;
}

bool CVelmoraDoc::IsModified(const StageCamera& camera) const
{
    return SceneWriter::Fingerprint(camera) != m_saved;
}

std::string CVelmoraDoc::GetTitle() const
{
    if (m_pathName.empty())
        return "Untitled";
    const std::size_t slash = m_pathName.find_last_of('/');
    return slash == std::string::npos ? m_pathName : m_pathName.substr(slash + 1);
}
