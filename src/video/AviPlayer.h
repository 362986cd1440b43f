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
// an OpenGL texture of the clip's own size, following the time it is
// given: the texture shows the frame whose time span holds the time
// played, looping. Players are reached by id through the class
// operations. Open, GrabFrame, Close, Bind and destruction need the OpenGL
// context that holds the textures to be current.
class CAvi {
public:
    // Creates a player for fileName, registers it and returns its id.
    // Returns 0 when the file cannot be played, with a reason for people
    // in reason when given.
    static std::uint32_t Load(const std::string& fileName, std::string* reason = nullptr);
    // Binds the texture of the first player with that id, with its latest
    // picture; does nothing when no player has it. A picture shown at rest
    // at its own size, shownWidth by shownHeight pixels, is sampled texel
    // for pixel, which gives it exactly at less cost; otherwise it is
    // filtered.
    static void Bind(std::uint32_t id, int shownWidth = 0, int shownHeight = 0);
    // The first player with that id; null when none has it.
    static CAvi* Find(std::uint32_t id);
    // Advances every player, shown or not, in registry order, by seconds.
    static void UpdateAll(double elapsed);
    // Closes and destroys every player; the registry is then empty.
    static void DestroyAll();
    // The smallest positive id that no registered player holds.
    static std::uint32_t NextFreeId();
    // Whether players opened from now on decode the frame of their next
    // frame change on a thread of their own while the stage draws (the
    // default), or each frame at its change. The frames shown are the same.
    static void SetDecodeAhead(bool on);
    // Whether players keep their pictures in OpenGL textures (the
    // default). Off, they make no OpenGL call at all, for frames composed
    // without a drawing context; on again, each makes its texture in the
    // current context when it is next bound.
    static void SetTextures(bool on);
    // Where a player that cannot open its file writes the failure's line:
    // standard output by default, nowhere when null (a program whose
    // standard output is for another, and that reports failures itself).
    static void SetFailureLines(std::FILE* stream);

    CAvi();
    ~CAvi();

    CAvi(const CAvi&) = delete;
    CAvi& operator=(const CAvi&) = delete;

    // Opens fileName into a new texture of the clip's size that shows the
    // first frame. On failure writes the failure's line (see
    // SetFailureLines), gives the reason and returns false.
    bool Open(const std::string& fileName, std::string* reason = nullptr);
    // Copies the stream's format into format; false when there is no
    // memory for it.
    bool DetermineVideoFormat();
    // Shows frame `frame`: decodes it, converts it into dibBits and
    // uploads it. A frame the decoder cannot deliver leaves the texture
    // as it was, and gives false.
    bool GrabFrame();
    // Plays on by seconds: shows the frame whose time span holds the time
    // played since the clip's start, going round to the start past its
    // end. Frames whose time was passed over are not shown.
    void Update(double seconds);
    // Makes the picture width by height pixels, the clip scaled to it as
    // each frame is converted, so that it is scaled once and well and then
    // shown texel for pixel: at once when the decoder still holds the
    // frame shown, else from the next frame. 0 keeps the size it has.
    // yuv makes it 4:2:0 YUV planes in the clip's own matrix rather than
    // RGBA (see FrameStretcher), for frames composed in a video encoder's
    // pixels; such a picture is never put into the texture.
    void ShowAt(int width, int height, bool yuv = false);
    // Whether the picture is YUV planes (ShowAt).
    bool PictureYuv() const { return m_yuv; }
    // The matrix the clip's colours are coded in: 601 (also where the file
    // does not say), 709, or 0 for another or for a clip coded in RGB.
    int CodedMatrix() const;
    // Binds the texture, with the latest picture put into it.
    void BindPicture();
    // Releases the file, decoder, pixels and texture; closing a closed
    // player does nothing more.
    void Close();
    // What became of the clip since it was opened, in words for people,
    // each thing once: it went away, shrank or can no longer be read
    // (damage met in a file cut short is the cut's), or else it is
    // damaged, in FFmpeg's first word on it. Empty while there is nothing
    // new to tell.
    std::string TakeTrouble();

    std::uint32_t id;
    // The file a loaded player plays, as Load was given it.
    std::string fileName;
    // Seconds played since the start of the clip's current pass.
    double elapsed = 0;
    // Seconds per frame, by the rate the stream states; a stream that
    // states none plays at the stage's 25 frames a second.
    double framePeriod = 0;
    unsigned texture = 0;
    // The picture's size: the frame's, or the size it is shown at rest
    // (ShowAt), within what OpenGL can hold.
    std::int32_t textureWidth = 0;
    std::int32_t textureHeight = 0;
    std::int32_t frameWidth = 0;
    std::int32_t frameHeight = 0;
    // textureHeight rows of textureWidth pixels, bottom row first, 4 bytes
    // each in red, green, blue, alpha order: the frame shown, which the
    // texture takes when it is next bound.
    std::unique_ptr<std::uint8_t[]> dibBits;
    // The first plane of the last frame the decoder handed out, inside
    // the decoder's own buffer; null until one was.
    const std::uint8_t* frameBits = nullptr;
    // Index of the frame the texture shows.
    std::uint32_t frame = 0;
    // The frames that decode from the stream's start. Until decoding has
    // found the end, which it has by the time the last frame is shown,
    // the count the file states or the frames decoded so far, whichever
    // is more.
    std::uint32_t frameCount = 0;
    std::unique_ptr<AviFile> aviFile;
    // The file's first video stream, borrowed from aviFile.
    AVStream* stream = nullptr;
    AviStreamInfo streamInfo;
    std::unique_ptr<AVCodecParameters, VideoFormatDeleter> format;
    // Decodes frame n of the stream; borrows aviFile.
    std::unique_ptr<FrameDecoder> getFrame;
    // Converts decoded frames into dibBits.
    std::unique_ptr<FrameStretcher> drawDib;

private:
    // Gives dibBits (and the frames decoded ahead) the wanted size.
    void resizePicture();
    // The index of the frame whose time span holds seconds into a pass,
    // counted on past the pass's end.
    std::uint64_t frameAt(double seconds) const;
    // Takes the decoder's count of frames after it handed one out.
    void countFrames(bool endFound, std::uint32_t framesFound);
    // Has the frame due at seconds into the pass decoded while the stage
    // draws, or the decoder ready for it.
    void prepare(double seconds);

    // Whether the texture is sampled texel for pixel (Bind).
    bool m_nearest = false;
    // The largest side a picture may have here.
    int m_largest = 0;
    // The size and kind ShowAt asked for, which the next frame converted
    // takes; and the kind the picture is.
    int m_wantWidth = 0;
    int m_wantHeight = 0;
    bool m_wantYuv = false;
    bool m_yuv = false;
    // The texture's allocated size, and whether dibBits changed since it
    // was filled.
    int m_uploadedWidth = 0;
    int m_uploadedHeight = 0;
    bool m_stale = false;
    // What TakeTrouble has told.
    bool m_lossTold = false;
    bool m_damageTold = false;

    // Frames per second: 1 / framePeriod, kept whole for exactness.
    double m_rate = 0;
    // Whether decoding reached the stream's end on this pass, so that
    // frameCount is every frame the pass has.
    bool m_endFound = false;

    // Works on the next frame change's frame; borrows getFrame and drawDib.
    std::unique_ptr<DecodeAhead> m_ahead;
};

// Every opened player, in load order, owned by the list.
extern std::vector<std::unique_ptr<CAvi>> g_aviPlayers;
