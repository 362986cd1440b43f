#pragma once

#include "FrameWriter.h"
#include "YuvConverter.h"

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// Encodes frames with FFmpeg: H.264 in MP4 or Matroska, or ProRes 4444
// (with alpha when asked) in QuickTime. The file is written under a
// temporary name in the same folder and renamed when finished.
class VideoWriter : public FrameWriter {
public:
    ~VideoWriter() override;

    static std::unique_ptr<VideoWriter> Open(const OutputPath& output, const FrameFormat& format,
                                             std::string& error);

    // Whether output's container can store frames at format's rate: FFmpeg
    // refuses rates whose frames lie too far apart in some containers,
    // which would otherwise come up only after every frame is drawn. Says
    // why not in error.
    static bool StoresRate(const OutputPath& output, const FrameFormat& format, std::string& error);

    bool write(const std::uint8_t* pixels, int index, std::string& error) override;
    bool finish(std::string& error) override;
    const YuvConverter* yuvInput() const override { return m_yuv.get(); }

private:
    VideoWriter() = default;
    bool open(const OutputPath& output, const FrameFormat& format, std::string& error);
    bool drain(bool flushing, std::string& error);
    void release();

    std::string m_path;
    std::string m_temporary;
    FrameFormat m_format;
    AVFormatContext* m_container = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVStream* m_stream = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_convert = nullptr;
    std::unique_ptr<YuvConverter> m_yuv;
    bool m_headerWritten = false;
    bool m_finished = false;
};
