#pragma once

#include "VideoFailure.h"

#include <cstdint>
#include <memory>
#include <string>

struct AVFormatContext;
struct AVPacket;
struct AVStream;

// What a video stream's header says about it.
struct AviStreamInfo {
    // The frame rectangle.
    int width = 0;
    int height = 0;
    // Frames in the stream.
    std::uint32_t length = 0;
    // Frames per second as the fraction rateNum / rateDen; 0 / 1 when the
    // file does not say.
    std::int64_t rateNum = 0;
    std::int64_t rateDen = 1;
};

// A media file opened for reading with libavformat, reduced to its first
// video stream: the demuxer skips every other stream.
class AviFile {
public:
    // Null on failure, with the failure described.
    static std::unique_ptr<AviFile> Open(const std::string& fileName, VideoFailure& failure);
    ~AviFile();

    AviFile(const AviFile&) = delete;
    AviFile& operator=(const AviFile&) = delete;

    // The first video stream, or null when the file has none.
    AVStream* VideoStream() const;
    // Valid when there is a video stream.
    const AviStreamInfo& StreamInfo() const { return m_info; }
    // Milliseconds from the stream's start to the start of frame sample,
    // rounded down.
    std::int64_t SampleToTime(std::uint32_t sample) const;

    // The next packet of the video stream into packet (which the caller
    // unreferences); false at the end of the file or on a read error.
    bool ReadPacket(AVPacket* packet);
    // Back to the first packet of the video stream.
    bool Rewind();

private:
    AviFile() = default;
    // Length and rate from the header, or from the packets themselves
    // where the container does not count its frames.
    bool readStreamInfo();

    AVFormatContext* m_context = nullptr;
    int m_videoIndex = -1;
    AviStreamInfo m_info;
};
