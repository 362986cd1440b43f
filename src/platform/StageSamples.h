#pragma once

// Samples per pixel of the surfaces the stage is drawn on, in the window
// and in renders alike: they smooth the edges of logo fills.
inline constexpr int kStageSamples = 4;
