#pragma once

#include "StageCamera.h"

class FrameClock;

// The frame code shared by the window, the headless renderer and the
// tests. Each function needs a current OpenGL context.
namespace stage {

inline constexpr int kStageWidth = 720;
inline constexpr int kStageHeight = 576;

struct FrameOptions {
    // The grey outline and diagonals of the stage.
    bool guides = true;
    // Keep coverage in the alpha channel ("over" compositing), for outputs
    // that are keyed over other video. The colour channels are the same.
    bool alpha = false;
};

// GL state that holds for the whole life of a context.
void SetupGLState();

// Viewport, perspective and the fixed look-at, for a client area of
// width by height pixels (a height of 0 counts as 1).
void SetupProjection(int width, int height);

// Clears and draws one frame through the camera: guides, background,
// text, logo. The caller then presents the frame (swap or read-back) and
// calls Advance.
void Draw(const StageCamera& camera, const FrameOptions& options);

// Ticks the clock and moves every video player on by the measured time,
// so the next frame shows what they prepare now.
void Advance(FrameClock& clock);

// Empties the scene: no logos, no text, no background, tick count 0,
// nothing waiting to be told. File > New does this, as do a renderer
// loading one scene after another, and tests. Video players are left to
// the caller, whose context holds their textures.
void ResetScene();

// Shows what the frame had to tell the user (a font file that would not
// open). Hosts call it after the frame, outside the drawing: a message
// box waits for the user while the frames go on.
void PostMessages();

}
