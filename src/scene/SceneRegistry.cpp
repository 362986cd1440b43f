/*
 * Defines the registry's globals at their start-up values, and resets them there, clearing the
 * data row and data source as well.
 */
#include "SceneRegistry.h"

#include "DataFields.h"

std::int32_t g_currentLogoIndex = 0;
std::uint32_t g_backgroundVideo = 0;
double g_sentenceTicks = 0;
std::int32_t g_stageWidth = kDefaultStageWidth;
std::int32_t g_stageHeight = kDefaultStageHeight;

void ResetSceneRegistry()
{
    g_currentLogoIndex = 0;
    g_backgroundVideo = 0;
    g_sentenceTicks = 0;
    g_stageWidth = kDefaultStageWidth;
    g_stageHeight = kDefaultStageHeight;
    g_dataRow.reset();
    g_dataSource.reset();
}
