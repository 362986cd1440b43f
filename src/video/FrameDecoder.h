#pragma once

#include "VideoFailure.h"

#include <cstdint>
#include <memory>

class AviFile;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;

// Hands out the frames of a file's video stream by index, counting the
// frames that decode from the stream's start: a file may state more or
// fewer. Playback asks for the frames in order and then starts again at
// 0, so going forward decodes on and going back starts the file again.
// The decoder works one frame ahead, so it knows the stream has ended by
// the time it hands out the last frame.
class FrameDecoder {
public:
    // Borrows file, which must outlive the decoder. Null on failure, with
    // the failure described.
    static std::unique_ptr<FrameDecoder> Open(AviFile& file, const AVCodecParameters& format, VideoFailure& failure);
    ~FrameDecoder();

    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Frame n, held by the decoder until the next call; null when the
    // stream has no frame n or the file can no longer be read.
    const AVFrame* GetFrame(std::uint32_t n);
    // Frame n is wanted next. Going back to the start, the decoder's
    // threads begin on it at once, so the change that shows it is no
    // slower than any other.
    void Prepare(std::uint32_t n);

    // Whether frame n comes by decoding on from where the decoder stands,
    // without going back to the start of the file.
    bool DecodesOn(std::uint32_t n) const;

    // Whether decoding has reached the end of the stream since it last
    // started from the beginning.
    bool EndFound() const { return m_endFound; }
    // Frames the stream has: all of them once EndFound, until then as
    // many as are known to decode.
    std::uint32_t FramesFound() const;

private:
    explicit FrameDecoder(AviFile& file) : m_file(&file) {}
    // Moves m_frame on to the next frame and looks one frame ahead.
    bool step();
    // The next frame of the stream into frame; false at its end.
    bool decodeNext(AVFrame* frame);
    // Back to the stream's start: by a seek that lands on its first
    // packet, or else by opening the file again.
    bool restart();

    AviFile* m_file;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    // Frame m_index, when m_haveFrame; and frame m_index + 1 when m_haveAhead.
    AVFrame* m_frame = nullptr;
    AVFrame* m_ahead = nullptr;
    std::uint32_t m_index = 0;
    bool m_haveFrame = false;
    bool m_haveAhead = false;
    // Index of the frame decodeNext gives next.
    std::uint32_t m_next = 0;
    bool m_endFound = false;
    std::uint32_t m_end = 0;
    // A seek has missed the start before: reopen straight away.
    bool m_seekMisses = false;
    // The last start over failed; try again on the next frame asked for.
    bool m_lost = false;
};
