#include "AviPlayer.h"

#include "DecodeAhead.h"
#include "FrameDecoder.h"
#include "FrameStretcher.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <new>

std::vector<std::unique_ptr<CAvi>> g_aviPlayers;

namespace {

// The largest side of a clip's texture: UHD fits, and two pictures of it
// (shown and decoded ahead) take 128 MB.
constexpr int kLargestTexture = 4096;

// A clip that does not state its rate plays at the stage's own.
constexpr double kDefaultRate = 25;

// The time given is exact to a nanosecond or so; a frame's own start,
// reached by adding up frame periods, must not land in the frame before.
constexpr double kFrameTolerance = 1e-6;

bool g_decodeAhead = true;
bool g_textures = true;
std::FILE* g_failureLines = stdout;

bool fail(const VideoFailure& failure, const std::string& fileName, std::string* reason)
{
    if (g_failureLines) {
        std::fputs(FailureMessage(failure, fileName).c_str(), g_failureLines);
        // Standard output may be a pipe; the line belongs with this failure.
        std::fflush(g_failureLines);
    }
    if (reason)
        *reason = failure.reason;
    return false;
}

}

void VideoFormatDeleter::operator()(AVCodecParameters* format) const
{
    avcodec_parameters_free(&format);
}

std::uint32_t CAvi::Load(const std::string& fileName, std::string* reason)
{
    auto player = std::make_unique<CAvi>();
    if (!player->Open(fileName, reason))
        return 0;
    player->fileName = fileName;
    const std::uint32_t id = player->id;
    g_aviPlayers.push_back(std::move(player));
    return id;
}

void CAvi::Bind(std::uint32_t id, int shownWidth, int shownHeight)
{
    CAvi* player = Find(id);
    if (!player)
        return;
    player->BindPicture();
    const bool nearest = shownWidth == player->textureWidth && shownHeight == player->textureHeight;
    if (nearest != player->m_nearest) {
        const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        player->m_nearest = nearest;
    }
}

CAvi* CAvi::Find(std::uint32_t id)
{
    for (const auto& player : g_aviPlayers) {
        if (player->id == id)
            return player.get();
    }
    return nullptr;
}

void CAvi::UpdateAll(double elapsed)
{
    for (const auto& player : g_aviPlayers)
        player->Update(elapsed);
}

void CAvi::DestroyAll()
{
    for (auto& player : g_aviPlayers) {
        player->Close();
        player.reset();
    }
    g_aviPlayers.clear();
}

std::uint32_t CAvi::NextFreeId()
{
    std::uint32_t candidate = 1;
    for (;;) {
        bool taken = false;
        for (const auto& player : g_aviPlayers)
            taken = taken || player->id == candidate;
        if (!taken)
            return candidate;
        ++candidate;
    }
}

void CAvi::SetDecodeAhead(bool on)
{
    g_decodeAhead = on;
}

void CAvi::SetTextures(bool on)
{
    g_textures = on;
}

void CAvi::SetFailureLines(std::FILE* stream)
{
    g_failureLines = stream;
}

CAvi::CAvi()
    : id(NextFreeId())
{
}

CAvi::~CAvi()
{
    Close();
}

bool CAvi::Open(const std::string& fileName, std::string* reason)
{
    using Kind = VideoFailure::Kind;
    m_lossTold = false;
    m_damageTold = false;
    drawDib = std::make_unique<FrameStretcher>();

    VideoFailure failure;
    aviFile = AviFile::Open(fileName, failure);
    if (!aviFile)
        return fail(failure, fileName, reason);
    stream = aviFile->VideoStream();
    if (!stream)
        return fail({Kind::NoFrame, "it has no video stream"}, fileName, reason);
    if (!DetermineVideoFormat()) {
        if (reason)
            *reason = "out of memory";
        return false;
    }
    streamInfo = aviFile->StreamInfo();
    frameWidth = streamInfo.width;
    frameHeight = streamInfo.height;
    if (frameWidth <= 0 || frameHeight <= 0)
        return fail({Kind::NoFrame, "its video stream has no picture size"}, fileName, reason);

    // The picture keeps the clip's own pixels until it is shown at rest at
    // another size; only a clip larger than OpenGL's largest texture, or
    // than 4096 a side (a file may claim any size), is made smaller.
    // Without a current context OpenGL says nothing; the texture is made
    // later, where one is.
    GLint largest = 0;
    if (g_textures)
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    m_largest = largest > 0 ? std::clamp(largest, 64, kLargestTexture) : kLargestTexture;
    textureWidth = std::min(frameWidth, m_largest);
    textureHeight = std::min(frameHeight, m_largest);
    const std::size_t bytes = static_cast<std::size_t>(textureWidth) * static_cast<std::size_t>(textureHeight) * 4;
    dibBits.reset(new (std::nothrow) std::uint8_t[bytes]());
    if (!dibBits)
        return fail(OpenFailure(AVERROR(ENOMEM)), fileName, reason);

    // The texture starts black, the colour of the zeroed pixels; it is
    // made in the context current now, where the stage draws. Texturing
    // itself is switched on only by the frame that draws the background.
    m_uploadedWidth = 0;
    m_uploadedHeight = 0;
    BindPicture();

    getFrame = FrameDecoder::Open(*aviFile, *format, failure);
    if (!getFrame)
        return fail(failure, fileName, reason);

    m_rate = streamInfo.rateNum > 0 && streamInfo.rateDen > 0
                 ? static_cast<double>(streamInfo.rateNum) / static_cast<double>(streamInfo.rateDen)
                 : kDefaultRate;
    framePeriod = 1 / m_rate;
    // What the file states, until decoding finds how many frames there are.
    frameCount = streamInfo.length;
    frame = 0;
    elapsed = 0;
    m_wantWidth = textureWidth;
    m_wantHeight = textureHeight;
    if (!GrabFrame()) {
        const bool empty = getFrame->EndFound() && getFrame->FramesFound() == 0;
        return fail({Kind::NoFrame, empty ? "its video stream has no frames" : "its first frame cannot be decoded"},
                    fileName, reason);
    }
    if (g_decodeAhead) {
        m_ahead = std::make_unique<DecodeAhead>(*getFrame, *drawDib, textureWidth, textureHeight);
        if (!m_ahead->pixels())
            m_ahead.reset();
    }
    return true;
}

bool CAvi::DetermineVideoFormat()
{
    format.reset(avcodec_parameters_alloc());
    if (!format || avcodec_parameters_copy(format.get(), stream->codecpar) < 0) {
        if (g_failureLines) {
            std::fputs("{ CAvi::DetermineVideoFormat } Failed to allocate memory\n", g_failureLines);
            std::fflush(g_failureLines);
        }
        return false;
    }
    return true;
}

void CAvi::countFrames(bool endFound, std::uint32_t framesFound)
{
    // Playback loops by the frames that decode: a cut file states frames it
    // does not have, and a file that does not say is counted as it plays.
    m_endFound = endFound;
    frameCount = endFound ? framesFound : std::max(frameCount, framesFound);
}

bool CAvi::GrabFrame()
{
    if (!getFrame)
        return false;
    const bool resize = m_wantWidth != textureWidth || m_wantHeight != textureHeight || m_wantYuv != m_yuv;
    if (m_ahead && m_ahead->busy()) {
        const DecodeAhead::Result& ahead = m_ahead->wait();
        // A frame stretched to the size the picture had is done again, from
        // the decoder, which still holds it.
        if (ahead.frame == frame && !resize) {
            countFrames(ahead.endFound, ahead.framesFound);
            if (!ahead.drawn)
                return false;
            std::swap(dibBits, m_ahead->pixels());
            frameBits = ahead.decoded->data[0];
            m_stale = true;
            BindPicture();
            return true;
        }
    }
    const AVFrame* decoded = getFrame->GetFrame(frame);
    countFrames(getFrame->EndFound(), getFrame->FramesFound());
    if (!decoded)
        return false;
    if (resize)
        resizePicture();
    // A frame whose pixel format cannot be converted is as good as none.
    if (!drawDib->Draw(*decoded, dibBits.get(), textureWidth, textureHeight))
        return false;
    frameBits = decoded->data[0];
    m_stale = true;
    BindPicture();
    return true;
}

void CAvi::ShowAt(int width, int height, bool yuv)
{
    if (width <= 0 || height <= 0 || !getFrame)
        return;
    m_wantWidth = std::min(width, m_largest);
    m_wantHeight = std::min(height, m_largest);
    m_wantYuv = yuv;
    if (m_wantWidth == textureWidth && m_wantHeight == textureHeight && m_wantYuv == m_yuv)
        return;
    // Stretched again at once when the decoder still holds the frame
    // shown; otherwise the next frame comes at the new size.
    if (m_ahead && m_ahead->busy())
        m_ahead->wait();
    if (getFrame->DecodesOn(frame))
        GrabFrame();
}

void CAvi::resizePicture()
{
    const std::size_t bytes
        = static_cast<std::size_t>(m_wantWidth) * static_cast<std::size_t>(m_wantHeight) * 4;
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[bytes]());
    if (!pixels) {
        // Without the memory the picture stays as it is.
        m_wantWidth = textureWidth;
        m_wantHeight = textureHeight;
        m_wantYuv = m_yuv;
        return;
    }
    const bool ahead = m_ahead != nullptr;
    m_ahead.reset();
    dibBits = std::move(pixels);
    textureWidth = m_wantWidth;
    textureHeight = m_wantHeight;
    m_yuv = m_wantYuv;
    drawDib->SetPicture(m_yuv ? FrameStretcher::Picture::Yuv420 : FrameStretcher::Picture::Rgba);
    if (ahead) {
        m_ahead = std::make_unique<DecodeAhead>(*getFrame, *drawDib, textureWidth, textureHeight);
        if (!m_ahead->pixels())
            m_ahead.reset();
    }
}

int CAvi::CodedMatrix() const
{
    if (!format)
        return 0;
    const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format->format));
    if (!description || (description->flags & AV_PIX_FMT_FLAG_RGB))
        return 0;
    switch (format->color_space) {
    case AVCOL_SPC_UNSPECIFIED:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return 601;
    case AVCOL_SPC_BT709:
        return 709;
    default:
        return 0;
    }
}

void CAvi::BindPicture()
{
    if (!dibBits || !g_textures)
        return;
    if (texture == 0) {
        glGenTextures(1, &texture);
        m_uploadedWidth = 0;
        m_uploadedHeight = 0;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    // YUV planes are no texture; the texture keeps what it had.
    if (m_yuv)
        return;
    if (!m_stale && m_uploadedWidth == textureWidth && m_uploadedHeight == textureHeight)
        return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Red-green-blue-alpha bytes are the texture's own layout, so they are
    // copied as they are.
    if (m_uploadedWidth == textureWidth && m_uploadedHeight == textureHeight) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, textureWidth, textureHeight, GL_RGBA, GL_UNSIGNED_BYTE, dibBits.get());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     dibBits.get());
        m_uploadedWidth = textureWidth;
        m_uploadedHeight = textureHeight;
        // Clamped, so that filtering at the picture's edges takes no colour
        // from the opposite edge; filtered until Bind finds it shown at its
        // own size.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        m_nearest = false;
        // The picture is opaque whatever alpha a clip carries, as a picture
        // of three colours would be.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    m_stale = false;
}

std::uint64_t CAvi::frameAt(double seconds) const
{
    const double frames = std::floor(seconds * m_rate + kFrameTolerance);
    // A pause of years is still a frame index.
    return frames <= 0 ? 0 : static_cast<std::uint64_t>(std::min(frames, 1e18));
}

void CAvi::Update(double seconds)
{
    if (!getFrame || !(seconds >= 0))
        return;
    elapsed += seconds;
    // Twice at most: a pass may end at a frame that turns out not to exist.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::uint64_t due = frameAt(elapsed);
        if (m_endFound && frameCount > 0 && due >= frameCount) {
            // Past the end: the next pass begins where this one ended.
            const std::uint64_t passes = due / frameCount;
            elapsed -= static_cast<double>(passes) * static_cast<double>(frameCount) / m_rate;
            elapsed = std::max(elapsed, 0.0);
            due = std::min<std::uint64_t>(frameAt(elapsed), frameCount - 1);
        }
        if (due == frame)
            break;
        frame = static_cast<std::uint32_t>(std::min<std::uint64_t>(due, UINT32_MAX));
        if (GrabFrame() || !(m_endFound && frame >= frameCount))
            break;
    }
    // The next frame is most likely due after as long again.
    prepare(elapsed + seconds);
}

void CAvi::prepare(double seconds)
{
    if (m_ahead && m_ahead->busy())
        return;
    std::uint64_t next = frameAt(seconds);
    if (m_endFound && frameCount > 0 && next >= frameCount)
        next %= frameCount;
    if (next == frame || next > UINT32_MAX)
        return;
    const auto n = static_cast<std::uint32_t>(next);
    // Going on, the frame is decoded while the stage draws. Back at the
    // start, the decoder can begin on frame 0 before it is due; the file
    // itself is opened again only when the frame is.
    if (m_ahead && getFrame->DecodesOn(n))
        m_ahead->start(n);
    else
        getFrame->Prepare(n);
}

std::string CAvi::TakeTrouble()
{
    if (!aviFile || m_lossTold)
        return {};
    const std::string damage = aviFile->Damage();
    if (!damage.empty())
        aviFile->CheckSize();
    const std::string loss = aviFile->Loss();
    if (!loss.empty()) {
        m_lossTold = true;
        return "the video changed while it played: " + loss;
    }
    if (damage.empty() || m_damageTold)
        return {};
    m_damageTold = true;
    return "the video is damaged (" + damage + ")";
}

void CAvi::Close()
{
    // The decoder borrows the file, and frameBits points into the decoder;
    // the frame in hand is finished first.
    m_ahead.reset();
    getFrame.reset();
    frameBits = nullptr;
    stream = nullptr;
    aviFile.reset();
    format.reset();
    drawDib.reset();
    dibBits.reset();
    if (texture != 0)
        glDeleteTextures(1, &texture);
    texture = 0;
    textureWidth = 0;
    textureHeight = 0;
    m_wantWidth = 0;
    m_wantHeight = 0;
    m_uploadedWidth = 0;
    m_uploadedHeight = 0;
    m_stale = false;
    m_wantYuv = false;
    m_yuv = false;
    frameWidth = 0;
    frameHeight = 0;
    elapsed = 0;
    framePeriod = 0;
    frame = 0;
    m_rate = 0;
    m_endFound = false;
}
