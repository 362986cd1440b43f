#pragma once

#include "AviFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class DecodeAhead;
class FrameDecoder;
class FrameStretcher;
struct AVCodecParameters;
struct AVStream;

// Frees a stream format copied by DetermineVideoFormat.
struct VideoFormatDeleter {
    void operator()(AVCodecParameters* format) const;
};

// A background video player: plays the first video stream of a file into
// a square OpenGL texture, one frame change per frame period of the time
// it is given, looping. Players are reached by id through the class
// operations. Open, GrabFrame, Close, Bind and destruction need the OpenGL
// context that holds the textures to be current.
class CAvi {
public:
    // Creates a player for fileName with a texture of textureSize by
    // textureSize pixels (a power of two from 2 to 4096; any other value
    // means 128), registers it and returns its id. Returns 0 when the file
    // cannot be played, with a reason for people in reason when given.
    static std::uint32_t Load(const std::string& fileName, int textureSize, std::string* reason = nullptr);
    // Binds the texture of the first player with that id; does nothing
    // when no player has it.
    static void Bind(std::uint32_t id);
    // Advances every player, shown or not, in registry order.
    static void UpdateAll(float elapsed);
    // Closes and destroys every player; the registry is then empty.
    static void DestroyAll();
    // The smallest positive id that no registered player holds.
    static std::uint32_t NextFreeId();
    // Whether players opened from now on decode the frame of their next
    // frame change on a thread of their own while the stage draws (the
    // default), or each frame at its change. The frames shown are the same.
    static void SetDecodeAhead(bool on);
    // Where a player that cannot open its file writes the failure's line:
    // standard output by default, nowhere when null (a program whose
    // standard output is for another, and that reports failures itself).
    static void SetFailureLines(std::FILE* stream);

    CAvi();
    ~CAvi();

    CAvi(const CAvi&) = delete;
    CAvi& operator=(const CAvi&) = delete;

    // Opens fileName into a new texture of textureSize (one of the allowed
    // sizes) that shows the first frame. On failure writes the failure's
    // line (see SetFailureLines), gives the reason and returns false.
    bool Open(const std::string& fileName, int textureSize, std::string* reason = nullptr);
    // Copies the stream's format into format; false when there is no
    // memory for it.
    bool DetermineVideoFormat();
    // Shows frame `frame`: decodes it, stretches it into dibBits and
    // uploads it. A frame the decoder cannot deliver leaves the texture
    // as it was.
    void GrabFrame();
    // Collects elapsed seconds; once more than a frame period has
    // gathered, shows the frame at the index and moves the index on by one.
    void Update(float elapsed);
    // Releases the file, decoder, pixels and texture; closing a closed
    // player does nothing more.
    void Close();

    std::uint32_t id;
    // The file a loaded player plays, as Load was given it.
    std::string fileName;
    // Seconds collected towards the next frame change.
    float elapsed = 0;
    float framePeriod = 0;
    unsigned texture = 0;
    std::int32_t textureSize = 0;
    std::int32_t frameWidth = 0;
    std::int32_t frameHeight = 0;
    // textureSize rows of textureSize pixels, bottom row first, 4 bytes
    // each in red, green, blue, alpha order: what the texture holds.
    std::unique_ptr<std::uint8_t[]> dibBits;
    // The first plane of the last frame the decoder handed out, inside
    // the decoder's own buffer; null until one was.
    const std::uint8_t* frameBits = nullptr;
    // Index of the frame shown at the next frame change.
    std::uint32_t frame = 0;
    // The frames that decode from the stream's start. Until decoding has
    // found the end, which it has by the time the last frame is shown,
    // the count the file states or the frames decoded so far, whichever
    // is more.
    std::uint32_t frameCount = 0;
    float frameStep = 1.0f;
    std::unique_ptr<AviFile> aviFile;
    // The file's first video stream, borrowed from aviFile.
    AVStream* stream = nullptr;
    AviStreamInfo streamInfo;
    std::unique_ptr<AVCodecParameters, VideoFormatDeleter> format;
    // Decodes frame n of the stream; borrows aviFile.
    std::unique_ptr<FrameDecoder> getFrame;
    // Stretches decoded frames into dibBits.
    std::unique_ptr<FrameStretcher> drawDib;

private:
    // Puts dibBits into the texture.
    void upload();

    // Works on the next frame change's frame; borrows getFrame and drawDib.
    std::unique_ptr<DecodeAhead> m_ahead;
};

// Every opened player, in load order, owned by the list.
extern std::vector<std::unique_ptr<CAvi>> g_aviPlayers;
