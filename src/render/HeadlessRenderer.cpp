#include "HeadlessRenderer.h"

#include "AviPlayer.h"
#include "SceneRegistry.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {

// An RGBA8 pixel read as one word, with only its alpha byte set.
constexpr std::uint32_t kOpaque = std::bit_cast<std::uint32_t>(std::array<std::uint8_t, 4>{0, 0, 0, 255});

}

std::unique_ptr<HeadlessRenderer> HeadlessRenderer::Create(int width, int height, FrameRate rate, std::string& error)
{
    std::unique_ptr<HeadlessRenderer> renderer(new HeadlessRenderer(width, height, rate));
    if (!renderer->makeContext(error))
        return nullptr;
    return renderer;
}

std::unique_ptr<HeadlessRenderer> HeadlessRenderer::CreateWithoutContext(int width, int height, FrameRate rate)
{
    CAvi::SetTextures(false);
    return std::unique_ptr<HeadlessRenderer>(new HeadlessRenderer(width, height, rate));
}

HeadlessRenderer::HeadlessRenderer(int width, int height, FrameRate rate)
    : m_rate(rate)
    , m_ticksPerFrame(25.0 * rate.den / rate.num)
    , m_clock(&m_time)
{
    // VELMORA_COMPOSITE=0 draws every frame with OpenGL, as a moved
    // camera or the wide framing do anyway.
    const char* composite = std::getenv("VELMORA_COMPOSITE");
    m_compose = !composite || std::string(composite) != "0";
    m_view.width = width;
    m_view.height = height;
    stage::SetView(m_view);
    m_clock.Start();
}

bool HeadlessRenderer::makeContext(std::string& error)
{
    if (m_surface)
        return true;
    // Every frame the software renderer takes and frees the same large
    // blocks; handed back to the system each time, they cost a third of
    // the render's system time in page faults. Kept, they cost a few MB.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    m_surface = EglHeadlessSurface::Create(m_view.width, m_view.height, error);
    if (!m_surface)
        return false;
    CAvi::SetTextures(true);
    m_surface->makeCurrent();
    stage::SetupGLState();
    stage::SetupProjection(m_view);
    return true;
}

bool HeadlessRenderer::prepare(const StageCamera& camera, const stage::FrameOptions& options, std::string& error)
{
    setupView();
    if (m_compose && stage::CanCompose(camera, options, false))
        return true;
    return makeContext(error);
}

void HeadlessRenderer::setupView()
{
    if (m_surface) {
        m_surface->makeCurrent();
        stage::SetupProjection(m_view);
    } else {
        stage::SetView(m_view);
    }
}

void HeadlessRenderer::setView(stage::Framing framing, double pixelAspect)
{
    m_view.framing = framing;
    m_view.pixelAspect = pixelAspect;
    setupView();
}

HeadlessRenderer::~HeadlessRenderer()
{
    if (m_surface)
        m_surface->makeCurrent();
    CAvi::DestroyAll();
    // Players opened from now on keep textures again, as by default.
    CAvi::SetTextures(true);
}

const std::vector<std::uint8_t>& HeadlessRenderer::drawFrame(const StageCamera& camera,
                                                               const stage::FrameOptions& options)
{
    drawFrame(camera, options, m_pixels);
    return m_pixels;
}

bool HeadlessRenderer::compose(const StageCamera& camera, const stage::FrameOptions& options,
                               std::vector<std::uint8_t>& pixels, bool yuv)
{
    if (!m_compose || (yuv && !clipInMatrix()))
        return false;
    setupView();
    return stage::Compose(camera, timed(options), pixels, yuv ? &m_weights : nullptr);
}

bool HeadlessRenderer::draw(const StageCamera& camera, const stage::FrameOptions& options)
{
    std::string error;
    if (!makeContext(error)) {
        // Only where the context went missing after prepare found it could
        // be made: the frame stays empty rather than the render failing.
        return false;
    }
    setupView();
    stage::Draw(camera, timed(options));
    return true;
}

void HeadlessRenderer::drawFrame(const StageCamera& camera, const stage::FrameOptions& options,
                                 std::vector<std::uint8_t>& pixels)
{
    if (m_yuv) {
        bool composed = false;
        {
            StageTime time(m_stats, RenderStats::Draw);
            composed = compose(camera, options, pixels, true);
        }
        if (!composed) {
            // Drawn in RGBA, then converted as a writer would.
            drawRgba(camera, options, m_rgba);
            StageTime time(m_stats, RenderStats::Convert);
            const int width = m_view.width;
            const int height = m_view.height;
            const std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
            const int chromaWidth = (width + 1) / 2;
            pixels.resize(area + 2 * static_cast<std::size_t>(chromaWidth) * ((height + 1) / 2));
            std::uint8_t* const planes[3] = {pixels.data(), pixels.data() + area,
                                             pixels.data() + area + static_cast<std::size_t>(chromaWidth) * ((height + 1) / 2)};
            const int linesizes[3] = {width, chromaWidth, chromaWidth};
            m_yuv->convert(m_rgba.data(), static_cast<std::ptrdiff_t>(width) * 4, width, height, planes, linesizes);
        }
        stage::PostMessages();
        return;
    }
    drawRgba(camera, options, pixels);
    stage::PostMessages();
}

void HeadlessRenderer::drawRgba(const StageCamera& camera, const stage::FrameOptions& options,
                                std::vector<std::uint8_t>& pixels)
{
    bool composed = false;
    bool drawn = false;
    {
        StageTime time(m_stats, RenderStats::Draw);
        composed = compose(camera, options, pixels, false);
        drawn = !composed && draw(camera, options);
    }
    if (drawn) {
        StageTime time(m_stats, RenderStats::ReadBack);
        m_surface->readPixels(pixels);
    } else if (!composed) {
        pixels.assign(static_cast<std::size_t>(m_view.width) * static_cast<std::size_t>(m_view.height) * 4, 0);
    }
    StageTime time(m_stats, RenderStats::Convert);
    if (options.alpha) {
        // The alpha blend leaves colours multiplied by coverage; outputs
        // with alpha expect them straight.
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            const unsigned a = pixels[i + 3];
            if (a == 0 || a == 255)
                continue;
            for (std::size_t c = 0; c < 3; ++c)
                pixels[i + c] = static_cast<std::uint8_t>(std::min(255u, (pixels[i + c] * 255u + a / 2) / a));
        }
    } else {
        // Whole pixels at a time, which the compiler turns into vector code;
        // byte by byte every fourth byte cost a third of a millisecond.
        std::uint8_t* data = pixels.data();
        const std::size_t size = pixels.size();
        for (std::size_t i = 0; i + 4 <= size; i += 4) {
            std::uint32_t pixel;
            std::memcpy(&pixel, data + i, 4);
            pixel |= kOpaque;
            std::memcpy(data + i, &pixel, 4);
        }
    }
}

bool HeadlessRenderer::outputYuv(const YuvConverter* converter, const StageCamera& camera,
                                 const stage::FrameOptions& options)
{
    setupView();
    // Where frames are drawn with OpenGL anyway, the writer's thread
    // converts them, beside the drawing.
    if (!converter || !m_compose || !stage::CanCompose(camera, options, true))
        return false;
    m_yuv = converter;
    m_weights = converter->weights();
    return true;
}

bool HeadlessRenderer::clipInMatrix() const
{
    // The clip's YUV is copied as it is coded, which is right only in the
    // frames' own matrix.
    const CAvi* player = g_backgroundVideo != 0 ? CAvi::Find(g_backgroundVideo) : nullptr;
    return !player || player->CodedMatrix() == (m_yuv->matrix() == YuvConverter::Matrix::BT709 ? 709 : 601);
}

void HeadlessRenderer::drawUnread(const StageCamera& camera, const stage::FrameOptions& options)
{
    {
        StageTime time(m_stats, RenderStats::Draw);
        stage::FrameOptions unread = options;
        unread.unread = true;
        if (!compose(camera, unread, m_pixels, m_yuv && clipInMatrix()) && draw(camera, options)) {
            // The renderer's threads work on this frame while the next is set up.
            glFlush();
        }
    }
    stage::PostMessages();
}

void HeadlessRenderer::tick()
{
    StageTime time(m_stats, RenderStats::Decode);
    ++m_frames;
    m_time.setSeconds(m_rate.seconds(m_frames));
    stage::Advance(m_clock);
    g_sentenceTicks += m_ticksPerFrame;
}

stage::FrameOptions HeadlessRenderer::timed(const stage::FrameOptions& options)
{
    stage::FrameOptions frame = options;
    frame.ticks = m_ticksPerFrame;
    frame.logoLayer = &m_logoLayer;
    frame.scaleClip = true;
    return frame;
}
