#pragma once

#include "PixelCanvas.h"
#include "SceneRegistry.h"
#include "StageCamera.h"

#include <cstdint>
#include <vector>

class FrameClock;
class LogoLayer;

// The frame code shared by the window, the headless renderer and the
// tests. Each function needs a current OpenGL context, but for SetView,
// Compose and CanCompose.
namespace stage {

struct FrameOptions {
    // The grey outline and diagonals of the stage: a window aid, left out
    // of renders unless asked for.
    bool guides = true;
    // Keep coverage in the alpha channel ("over" compositing), for outputs
    // that are keyed over other video. The colour channels are the same.
    bool alpha = false;
    // Ticks of the stage's 40 ms clock that the frame's motion (spin,
    // crawl, fades) moves on by: 1 for the window's timer frames, 25 / F
    // for a render at F frames a second.
    double ticks = 1;
    // Where the logo, drawn on the processor with exact edge coverage, is
    // laid over the frame, as composed frames have it; borrowed from the
    // host, which keeps one per surface. Without one OpenGL draws the logo
    // straight into the frame.
    LogoLayer* logoLayer = nullptr;
    // Where the stage fills the frame at rest, the clip is pictured at the
    // size it is shown, scaled once as it is decoded, and drawn texel for
    // pixel; otherwise it is shown at its own size and filtered. Renders
    // ask for it; the window, whose views change size, does not.
    bool scaleClip = false;
    // A frame nobody keeps (those before a last-frame picture): Compose
    // moves everything on as for a kept frame but makes no pixels.
    bool unread = false;
};

// How the stage is seen.
enum class Framing {
    // The stage is the picture: seen with a 55-degree field of view from
    // the distance at which its plane just fills it, so that at rest a
    // stage point (x, y) lands on pixel (x, H - y) at the stage's own size.
    Stage,
    // The wider view from 700 units away (for a 576-unit-high stage), with
    // room round the stage.
    Wide,
};

// The surface a frame is drawn on and how the stage sits in it.
struct View {
    int width = kDefaultStageWidth;
    int height = kDefaultStageHeight;
    Framing framing = Framing::Stage;
    // Width over height of one pixel as the picture is shown: 16/15 for
    // PAL at 4:3. Shapes are drawn so that they look right there.
    double pixelAspect = 1;
    // The most pixels per stage unit; 0 for as many as fit. The window
    // shows the stage at one pixel per unit unless it is too small.
    double largestScale = 0;
};

// The pixels the stage covers at rest, counted from the surface's lower
// left: the largest box of the stage's shape that fits (within
// largestScale), centred. In the stage framing nothing is drawn outside
// it, so that the bars round a stage of another shape stay black, as a
// player shows them. In the wide framing, where the stage lands.
struct StageBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};
StageBox FindStageBox(const View& view);

// GL state that holds for the whole life of a context.
void SetupGLState();

// Viewport and projection for view; the frames drawn after it use its
// pixel aspect. A height of 0 counts as 1.
void SetupProjection(const View& view);
// The view frames are made for, without touching OpenGL: for frames
// composed without a drawing context.
void SetView(const View& view);

// Clears and draws one frame through the camera: guides, background,
// text, logo. The caller then presents the frame (swap or read-back).
void Draw(const StageCamera& camera, const FrameOptions& options);

// Makes the frame Draw would, on the processor where it can: the stage
// filling the frame at rest (the stage framing, the camera where it
// starts, no guides) and the background, if any, pictured at the stage's
// size. The clip's picture is copied in, the text blended over it, and
// the logo drawn with exact edge coverage (LogoRaster) over them. Needs
// no drawing context, only the view set (SetView, or SetupProjection
// with the context); the pixels are RGBA8, top row first, as wide and
// high as the view, alpha as the frame's would be before it is read. With
// yuv they are 4:2:0 YUV planes in that matrix instead (see PixelCanvas),
// made where the stage is the whole frame, of even size, and the clip's
// picture can be YUV. False, with nothing drawn and nothing moved on,
// where it cannot: the caller draws the frame.
bool Compose(const StageCamera& camera, const FrameOptions& options, std::vector<std::uint8_t>& pixels,
             const YuvWeights* yuv = nullptr);
// Whether Compose can make frames of this view, camera and options (in
// YUV with yuv), as far as they decide it: the clip's picture is its own
// question. The view is the one SetupProjection was last given.
bool CanCompose(const StageCamera& camera, const FrameOptions& options, bool yuv);

// Ticks the clock and moves every video player on by the measured time:
// a frame drawn after it shows each clip at the clock's time, and the
// data sheet's latest version. A renderer
// whose clock is set to the next frame's moment calls it after a frame;
// the window, on real time, just before drawing one.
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
