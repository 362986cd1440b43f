#include "AviPlayer.h"

#include "DecodeAhead.h"
#include "FrameDecoder.h"
#include "FrameStretcher.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <new>

std::vector<std::unique_ptr<CAvi>> g_aviPlayers;

namespace {

constexpr int kDefaultTextureSize = 128;
constexpr int kLargestTextureSize = 4096;

bool g_decodeAhead = true;
std::FILE* g_failureLines = stdout;

// Past this many periods, taking one period at a time would crawl, and in
// single precision it would stall once a period is below the value's step.
constexpr float kManyPeriods = 1024;

bool isTextureSize(int size)
{
    for (int allowed = 2; allowed <= kLargestTextureSize; allowed *= 2) {
        if (size == allowed)
            return true;
    }
    return false;
}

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

std::uint32_t CAvi::Load(const std::string& fileName, int textureSize, std::string* reason)
{
    if (!isTextureSize(textureSize))
        textureSize = kDefaultTextureSize;
    auto player = std::make_unique<CAvi>();
    if (!player->Open(fileName, textureSize, reason))
        return 0;
    player->fileName = fileName;
    const std::uint32_t id = player->id;
    g_aviPlayers.push_back(std::move(player));
    return id;
}

void CAvi::Bind(std::uint32_t id)
{
    for (const auto& player : g_aviPlayers) {
        if (player->id == id) {
            glBindTexture(GL_TEXTURE_2D, player->texture);
            return;
        }
    }
}

void CAvi::UpdateAll(float elapsed)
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

bool CAvi::Open(const std::string& fileName, int size, std::string* reason)
{
    using Kind = VideoFailure::Kind;
    textureSize = size;
    drawDib = std::make_unique<FrameStretcher>();

    VideoFailure failure;
    aviFile = AviFile::Open(fileName, failure);
    if (!aviFile)
        return fail(failure, fileName, reason);
    stream = aviFile->VideoStream();
    if (stream) {
        if (!DetermineVideoFormat()) {
            if (reason)
                *reason = "out of memory";
            return false;
        }
        streamInfo = aviFile->StreamInfo();
        frameWidth = streamInfo.width;
        frameHeight = streamInfo.height;
    }

    const std::size_t bytes = static_cast<std::size_t>(textureSize) * static_cast<std::size_t>(textureSize) * 4;
    dibBits.reset(new (std::nothrow) std::uint8_t[bytes]());
    if (!dibBits)
        return fail(OpenFailure(AVERROR(ENOMEM)), fileName, reason);

    // The texture starts black, the colour of the zeroed pixels. Texturing
    // itself is switched on only by the frame that draws the background.
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // The picture is opaque whatever alpha a clip carries, as a picture of
    // three colours would be.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureSize, textureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, dibBits.get());

    if (!stream)
        return fail({Kind::NoFrame, "it has no video stream"}, fileName, reason);
    getFrame = FrameDecoder::Open(*aviFile, *format, failure);
    if (!getFrame)
        return fail(failure, fileName, reason);

    // What the file states, until decoding finds how many frames there are.
    frameCount = streamInfo.length;
    frame = 0;
    GrabFrame();
    if (!frameBits) {
        const bool empty = getFrame->EndFound() && getFrame->FramesFound() == 0;
        return fail({Kind::NoFrame, empty ? "its video stream has no frames" : "its first frame cannot be decoded"},
                    fileName, reason);
    }
    // Whole milliseconds per frame: the stream's length in whole
    // milliseconds divided by its frames, so 300 frames in 10010 ms give
    // 33. Every count gives the same, so the one known now will do.
    const std::uint64_t milliseconds = static_cast<std::uint64_t>(aviFile->SampleToTime(frameCount));
    framePeriod = static_cast<float>(milliseconds / frameCount) / 1000.0f;
    if (g_decodeAhead) {
        m_ahead = std::make_unique<DecodeAhead>(*getFrame, *drawDib, textureSize);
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

void CAvi::GrabFrame()
{
    if (!getFrame)
        return;
    if (m_ahead && m_ahead->busy()) {
        const DecodeAhead::Result& ahead = m_ahead->wait();
        if (ahead.frame == frame) {
            frameCount = ahead.endFound ? ahead.framesFound : std::max(frameCount, ahead.framesFound);
            if (!ahead.drawn)
                return;
            std::swap(dibBits, m_ahead->pixels());
            frameBits = ahead.decoded->data[0];
            upload();
            return;
        }
    }
    const AVFrame* decoded = getFrame->GetFrame(frame);
    // Playback loops by the frames that decode: a cut file states frames it
    // does not have, and a file that does not say is counted as it plays.
    frameCount = getFrame->EndFound() ? getFrame->FramesFound() : std::max(frameCount, getFrame->FramesFound());
    if (!decoded)
        return;
    // A frame whose pixel format cannot be converted is as good as none.
    if (!drawDib->Draw(*decoded, dibBits.get(), textureSize))
        return;
    frameBits = decoded->data[0];
    upload();
}

void CAvi::upload()
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Red-green-blue-alpha bytes are the texture's own layout, so they are
    // copied as they are; any other layout is converted pixel by pixel.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, textureSize, textureSize, GL_RGBA, GL_UNSIGNED_BYTE, dibBits.get());
}

void CAvi::Update(float seconds)
{
    elapsed += seconds;
    if (!(elapsed > framePeriod))
        return;
    GrabFrame();
    if (framePeriod > 0) {
        if (elapsed > kManyPeriods * framePeriod) {
            elapsed = std::fmod(elapsed, framePeriod);
            if (elapsed == 0)
                elapsed = framePeriod;
        }
        while (elapsed > framePeriod)
            elapsed -= framePeriod;
    } else {
        // A period of 0 (a stream of more than a frame a millisecond, or
        // one that does not say its rate): every update shows a frame and
        // nothing is carried over.
        elapsed = 0;
    }
    frame = static_cast<std::uint32_t>(static_cast<float>(frame) + frameStep);
    if (frame >= frameCount)
        frame = 0;
    // Going on, the next frame is decoded while the stage draws. Back at
    // the start, the decoder can begin on frame 0 before it is due; the
    // file itself is opened again only when the frame is.
    if (m_ahead && getFrame->DecodesOn(frame))
        m_ahead->start(frame);
    else if (getFrame)
        getFrame->Prepare(frame);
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
    textureSize = 0;
    frameWidth = 0;
    frameHeight = 0;
    elapsed = 0;
    framePeriod = 0;
    frame = 0;
}
