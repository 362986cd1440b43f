#pragma once

#include "VideoFailure.h"

#include <cstdint>
#include <memory>

class AviFile;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;

// Hands out the frames of a file's video stream by index, counting from
// the stream's first frame. Playback asks for the frames in order and then
// starts again at 0, so going forward decodes on and going back rewinds
// the file.
class FrameDecoder {
public:
    // Borrows file, which must outlive the decoder. Null on failure, with
    // the failure described.
    static std::unique_ptr<FrameDecoder> Open(AviFile& file, const AVCodecParameters& format, VideoFailure& failure);
    ~FrameDecoder();

    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Frame n, held by the decoder until the next call; null when the
    // stream has no frame n or it cannot be decoded.
    const AVFrame* GetFrame(std::uint32_t n);
    // Frame n is wanted next. Going back to the start, the decoder's
    // threads begin on it at once, so the change that shows it is no
    // slower than any other.
    void Prepare(std::uint32_t n);

private:
    explicit FrameDecoder(AviFile& file) : m_file(&file) {}
    // The next frame of the stream into m_frame.
    bool decodeNext();
    void rewind();

    AviFile* m_file;
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    // Index of the frame decodeNext gives next; m_frame holds the one
    // before it when m_haveFrame.
    std::uint32_t m_next = 0;
    bool m_haveFrame = false;
    // The stream's frames end here, as found by decoding to its end.
    bool m_endKnown = false;
    std::uint32_t m_end = 0;
};
