#pragma once

#include <cstdint>

// Program-wide scene state, shared by the commands that add to it, the
// dialogs that edit what it holds and the frame that draws it. Everything
// runs on the user-interface thread, so no locks guard it.
//
// The logo and text-block lists are declared beside their element types
// (Logo.h, TextBlock.h) so that this header needs none of them.

// Position in g_logoList of the logo drawn each frame and edited by the
// logo and spin dialogs. Readers require 0 <= index < count whenever the
// list is not empty; only the logo dialog's selector writes it.
extern std::int32_t g_currentLogoIndex;

// Id of the video player drawn behind the stage; 0 means no background.
extern std::uint32_t g_backgroundVideo;

// Ticks of the stage's 40 ms clock: raised by 1 after each of the stage
// view's timer frames and by 25 / F after each frame of a render at F
// frames a second, so a part of a tick at other rates. Each text block's
// line clock moves on by it.
extern double g_sentenceTicks;

// The stage's size in stage units: x runs from 0 to g_stageWidth, y from
// 0 to g_stageHeight. Everything laid out on the stage (the logo's
// centre, the text anchors, the pan's entry) scales with it; point sizes
// stay points.
inline constexpr std::int32_t kDefaultStageWidth = 720;
inline constexpr std::int32_t kDefaultStageHeight = 576;
extern std::int32_t g_stageWidth;
extern std::int32_t g_stageHeight;

// Puts the registry back to its start-up state (tests and the headless
// renderer load one scene after another in one process).
void ResetSceneRegistry();
