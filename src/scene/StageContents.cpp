/*
 * Moves the registry's logos, texts and scalar state into a StageContents and back, so a scene
 * load can start on an empty stage and be undone. Take notes the ids of the registered players,
 * and restore drops any player registered after that.
 */
#include "StageContents.h"

#include "AviPlayer.h"
#include "Logo.h"
#include "SceneRegistry.h"
#include "TextBlock.h"

#include <algorithm>

StageContents::StageContents() = default;
StageContents::~StageContents() = default;
StageContents::StageContents(StageContents&&) noexcept = default;
StageContents& StageContents::operator=(StageContents&&) noexcept = default;

StageContents StageContents::Take()
{
    StageContents taken;
    taken.logos = std::move(g_logoList);
    taken.texts = std::move(g_textList);
    taken.currentLogo = g_currentLogoIndex;
    taken.background = g_backgroundVideo;
    taken.sentenceTicks = g_sentenceTicks;
    taken.stageWidth = g_stageWidth;
    taken.stageHeight = g_stageHeight;
    taken.dataRow = g_dataRow;
    for (const auto& player : g_aviPlayers)
        taken.players.insert(player->id);
    // Moved-from vectors are valid but unspecified, so they are cleared to make sure the stage is
    // empty.
    g_logoList.clear();
    g_textList.clear();
    ResetSceneRegistry();
    return taken;
}

void StageContents::restore()
{
    // Players not present at Take are erased before the old lists come back.
    std::erase_if(g_aviPlayers, [&](const auto& player) { return !players.contains(player->id); });
    g_logoList = std::move(logos);
    g_textList = std::move(texts);
    g_currentLogoIndex = currentLogo;
    g_backgroundVideo = background;
    g_sentenceTicks = sentenceTicks;
    g_stageWidth = stageWidth;
    g_stageHeight = stageHeight;
    g_dataRow = std::move(dataRow);
}
