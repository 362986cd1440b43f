#pragma once

#include "DataFields.h"
#include "SceneRegistry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
    std::optional<DataRow> dataRow;
    // The ids of the players registered when the contents were taken.
    std::set<std::uint32_t> players;
};

// Puts each of the old stage's entries that matches one of the new
// stage's (same(from, to)) in its place, by what they are rather than
// where they stand, so a logo that moved up or down the list goes on
// turning. An entry in the same place is matched first. True when any was
// kept.
template <typename Entry>
bool KeepMatching(std::vector<std::unique_ptr<Entry>>& old, std::vector<std::unique_ptr<Entry>>& now,
                  const std::function<bool(std::size_t, std::size_t)>& same)
{
    bool kept = false;
    for (std::size_t to = 0; to < now.size(); ++to) {
        const auto free = [&](std::size_t from) { return old[from] != nullptr && same(from, to); };
        std::optional<std::size_t> match;
        if (to < old.size() && free(to))
            match = to;
        for (std::size_t from = 0; !match && from < old.size(); ++from) {
            if (free(from))
                match = from;
        }
        if (!match)
            continue;
        now[to] = std::move(old[*match]);
        kept = true;
    }
    return kept;
}
