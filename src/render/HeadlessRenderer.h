#pragma once

#include "ClockSource.h"
#include "EglHeadlessSurface.h"
#include "FrameClock.h"
#include "FrameRate.h"
#include "LogoLayer.h"
#include "RenderStats.h"
#include "StageFrame.h"
#include "YuvConverter.h"

#include <memory>
#include <string>
#include <vector>

// Draws the stage without a window, on an exact clock: frame k shows the
// stage at k / F seconds. At 25 frames a second that is frame for frame
// what the window's timer draws; at any other rate motion counted in the
// stage's 40 ms ticks moves on 25 / F ticks a frame, so it is at the same
// place at the same moment. Where the stage fills the frame at rest, the
// frame is composed on the processor, logo and all (stage::Compose), with
// no drawing context.
class HeadlessRenderer {
public:
    // Leaves the new context current, ready for a scene to load into it.
    static std::unique_ptr<HeadlessRenderer> Create(int width, int height, FrameRate rate, std::string& error);
    // A renderer with no drawing context yet, for a scene that may need
    // none: video players keep no textures (CAvi::SetTextures) until
    // prepare finds frames that OpenGL draws.
    static std::unique_ptr<HeadlessRenderer> CreateWithoutContext(int width, int height, FrameRate rate);
    // Makes the drawing context, if there is none, where frames of this
    // camera and options need one: frames that cannot be composed. False,
    // with error, when it cannot be made.
    bool prepare(const StageCamera& camera, const stage::FrameOptions& options, std::string& error);
    // Whether there is a drawing context (and with it the software
    // renderer loaded).
    bool hasContext() const { return m_surface != nullptr; }
    // The video players' textures live in this context, so they end with it.
    ~HeadlessRenderer();

    // Draws the next frame and returns its pixels (RGBA8, top row first).
    // With options.alpha the colours are straight (not premultiplied);
    // without it, alpha is 255 throughout.
    const std::vector<std::uint8_t>& drawFrame(const StageCamera& camera, const stage::FrameOptions& options);
    // The same, into pixels of the caller's.
    void drawFrame(const StageCamera& camera, const stage::FrameOptions& options, std::vector<std::uint8_t>& pixels);
    // For a writer that takes 4:2:0 YUV in converter's matrix (borrowed):
    // where frames of this camera and options can be composed, drawFrame
    // gives such planes (laid out as in PixelCanvas) from now on and true
    // is returned; a frame that cannot be composed after all is drawn and
    // converted by converter. False leaves frames in RGBA.
    bool outputYuv(const YuvConverter* converter, const StageCamera& camera, const stage::FrameOptions& options);
    // Draws the next frame without reading it back: for frames nobody
    // keeps, such as those before a last-frame picture. Everything moves
    // on as for a frame that is read.
    void drawUnread(const StageCamera& camera, const stage::FrameOptions& options);

    // How the stage sits in the frames: the stage framing with square
    // pixels until told otherwise.
    void setView(stage::Framing framing, double pixelAspect);

    // One timer tick after the frame: the exact clock moves on, the video
    // players follow it, and the text's tick count rises.
    void tick();

    // Adds drawing, read-back, conversion and decoding time to stats
    // (borrowed).
    void measure(RenderStats* stats) { m_stats = stats; }

    int width() const { return m_view.width; }
    int height() const { return m_view.height; }

private:
    HeadlessRenderer(int width, int height, FrameRate rate);
    // Makes the context current and sets the view up in it; without a
    // context, only the view.
    void setupView();
    // The context, made now if there is none; false with error when it
    // cannot be made.
    bool makeContext(std::string& error);
    // options, with the motion of one frame at the render's rate, and
    // the renderer's logo layer.
    stage::FrameOptions timed(const stage::FrameOptions& options);
    // Composes the frame (in YUV with yuv) where it can; false where it
    // cannot, with nothing moved on.
    bool compose(const StageCamera& camera, const stage::FrameOptions& options, std::vector<std::uint8_t>& pixels,
                 bool yuv);
    // Draws the frame with OpenGL, making the context if there is none;
    // false, with nothing drawn, when it cannot be made.
    bool draw(const StageCamera& camera, const stage::FrameOptions& options);
    // drawFrame in RGBA.
    void drawRgba(const StageCamera& camera, const stage::FrameOptions& options, std::vector<std::uint8_t>& pixels);
    // Whether the background, if any, is coded in the YUV frames' matrix.
    bool clipInMatrix() const;

    std::unique_ptr<EglHeadlessSurface> m_surface;
    FrameRate m_rate;
    // Ticks of the stage's 40 ms clock per frame.
    double m_ticksPerFrame;
    stage::View m_view;
    long long m_frames = 0;
    ManualClockSource m_time;
    FrameClock m_clock;
    std::vector<std::uint8_t> m_pixels;
    RenderStats* m_stats = nullptr;
    // Whether frames are composed on the processor where they can be
    // (stage::Compose), rather than all drawn with OpenGL.
    bool m_compose = true;
    const YuvConverter* m_yuv = nullptr;
    YuvWeights m_weights{};
    // An RGBA frame on its way to YUV.
    std::vector<std::uint8_t> m_rgba;
    // After the surface, so that it goes while the surface's context is
    // still there.
    LogoLayer m_logoLayer;
};
