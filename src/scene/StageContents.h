#pragma once

#include "SceneRegistry.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class Logo;
class TextBlock;

// What the stage holds, taken off it while another scene loads, so that a
// scene that fails to load can be undone without a trace.
class StageContents {
public:
    StageContents();
    ~StageContents();
    StageContents(StageContents&&) noexcept;
    StageContents& operator=(StageContents&&) noexcept;

    // Empties the stage into the returned contents; the video players stay
    // registered, and are noted.
    static StageContents Take();

    // Drops whatever a failed load made and puts these contents back.
    void restore();

    std::vector<std::unique_ptr<Logo>> logos;
    std::vector<std::unique_ptr<TextBlock>> texts;
    std::int32_t currentLogo = 0;
    std::uint32_t background = 0;
    double sentenceTicks = 0;
    std::int32_t stageWidth = kDefaultStageWidth;
    std::int32_t stageHeight = kDefaultStageHeight;
    // The ids of the players registered when the contents were taken.
    std::set<std::uint32_t> players;
};
