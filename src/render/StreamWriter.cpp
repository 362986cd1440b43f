/*
 * Writes rendered frames as uncompressed 4:2:0 YUV onto a borrowed file descriptor, either as
 * YUV4MPEG2 (a text header, then "FRAME" and the planes for each frame) or through FFmpeg's NUT
 * muxer, whose output callback writes onto the same descriptor. Open starts the stream; write is
 * then called once per frame and finish once at the end. RGBA frames are converted to planes in
 * m_planes unless they already arrive as YUV. The matrix follows the height: BT.601 up to 576
 * lines, BT.709 above.
 */
#include "StreamWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include "FFmpegReason.h"
#include "SystemReason.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr const char* kName = "standard output";

bool highDefinition(const FrameFormat& format)
{
    // 576 lines is still standard definition; 720 or 1080 counts as high.
    return format.height > 576;
}

// FFmpeg's output written onto our descriptor.
int writePacket(void* opaque, std::uint8_t* data, int size)
{
    // opaque is the address of m_out, handed over in openNut, so the writer must outlive the
    // muxer.
    const int out = *static_cast<const int*>(opaque);
    int left = size;
    while (left > 0) {
        const ssize_t wrote = ::write(out, data, static_cast<std::size_t>(left));
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is reported as EIO so the loop cannot spin; FFmpeg gets a negative
        // AVERROR code.
        if (wrote <= 0)
            return AVERROR(wrote < 0 ? errno : EIO);
        data += wrote;
        left -= static_cast<int>(wrote);
    }
    // Returning size tells FFmpeg every byte was taken.
    return size;
}

}

StreamWriter::StreamWriter(const FrameFormat& format, int out)
    : m_format(format)
    , m_out(out)
    , m_yuv(highDefinition(format) ? YuvConverter::Matrix::BT709 : YuvConverter::Matrix::BT601)
{
    // Odd sizes round the chroma up: 5x3 gives 3x2 = 6 samples per chroma plane and a frame of 15
    // + 12 = 27 bytes.
    const std::size_t chroma = static_cast<std::size_t>((format.width + 1) / 2) * ((format.height + 1) / 2);
    m_frameSize = static_cast<std::size_t>(format.width) * format.height + 2 * chroma;
}

StreamWriter::~StreamWriter()
{
    // FFmpeg may replace pb->buffer, so the buffer freed is the one pb holds now;
    // avio_context_free leaves it alone.
    av_packet_free(&m_packet);
    if (m_muxer) {
        if (m_muxer->pb) {
            av_freep(&m_muxer->pb->buffer);
            avio_context_free(&m_muxer->pb);
        }
        avformat_free_context(m_muxer);
    }
}

std::unique_ptr<StreamWriter> StreamWriter::Open(const FrameFormat& format, int out, std::string& error)
{
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<StreamWriter> writer(new StreamWriter(format, out));
    if (format.stream == StreamFormat::Nut) {
        if (!writer->openNut(error))
            return nullptr;
        return writer;
    }
    // Chroma sited between the pixels it covers, as each sample is their
    // mean.
    char header[160];
    const int length = std::snprintf(header, sizeof header, "YUV4MPEG2 W%d H%d F%d:%d Ip A%d:%d C420jpeg XCOLORRANGE=LIMITED\n",
                                     format.width, format.height, format.rate.num, format.rate.den,
                                     format.pixelAspectNum, format.pixelAspectDen);
    // The header goes out before any frame; a reader gone already fails here.
    if (!writer->put(header, static_cast<std::size_t>(length), error))
        return nullptr;
    return writer;
}

bool StreamWriter::openNut(std::string& error)
{
    // Everything is allocated before one check; on failure the destructor frees m_muxer and
    // m_packet, but the buffer is not yet owned and is freed here.
    int result = avformat_alloc_output_context2(&m_muxer, nullptr, "nut", nullptr);
    AVStream* stream = m_muxer ? avformat_new_stream(m_muxer, nullptr) : nullptr;
    m_packet = av_packet_alloc();
    constexpr int kBuffer = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
    if (result < 0 || !stream || !m_packet || !buffer) {
        av_free(buffer);
        error = std::string(kName) + ": cannot start a NUT stream: " + FFmpegReason(result < 0 ? result : AVERROR(ENOMEM));
        return false;
    }
    // Write-only, with no read or seek callback.
    m_muxer->pb = avio_alloc_context(buffer, kBuffer, 1, &m_out, nullptr, writePacket, nullptr);
    if (!m_muxer->pb) {
        av_free(buffer);
        error = std::string(kName) + ": cannot start a NUT stream: " + FFmpegReason(AVERROR(ENOMEM));
        return false;
    }
    const bool hd = highDefinition(m_format);
    AVCodecParameters& p = *stream->codecpar;
    p.codec_type = AVMEDIA_TYPE_VIDEO;
    p.codec_id = AV_CODEC_ID_RAWVIDEO;
    p.format = AV_PIX_FMT_YUV420P;
    p.codec_tag = avcodec_pix_fmt_to_codec_tag(AV_PIX_FMT_YUV420P);
    p.width = m_format.width;
    p.height = m_format.height;
    p.sample_aspect_ratio = AVRational{m_format.pixelAspectNum, m_format.pixelAspectDen};
    p.color_range = AVCOL_RANGE_MPEG;
    p.color_space = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
    p.color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_BT470BG;
    p.color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    p.chroma_location = AVCHROMA_LOC_CENTER;
    p.field_order = AV_FIELD_PROGRESSIVE;
    // One tick per frame: 25 fps gives a time base of 1/25.
    stream->time_base = AVRational{m_format.rate.den, m_format.rate.num};
    stream->avg_frame_rate = AVRational{m_format.rate.num, m_format.rate.den};
    stream->sample_aspect_ratio = p.sample_aspect_ratio;
    // The header may change the stream's time base, which is why write rescales each packet.
    result = avformat_write_header(m_muxer, nullptr);
    if (result < 0) {
        error = std::string(kName) + ": cannot write: " + FFmpegReason(result);
        return false;
    }
    return true;
}

bool StreamWriter::put(const void* data, std::size_t size, std::string& error)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t wrote = ::write(m_out, bytes, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            error = std::string(kName) + ": cannot write: " + SystemReason(wrote < 0 ? errno : EIO);
            return false;
        }
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

bool StreamWriter::write(const std::uint8_t* pixels, int index, std::string& error)
{
    StageTime time(m_stats, RenderStats::Encode);
    // Without YUV input the RGBA frame is split into planes: U starts after the luma area, V one
    // chroma plane later, e.g. 720x576 puts U at 414720 and V at 518400.
    if (!m_yuvFrames) {
        const int width = m_format.width;
        const int height = m_format.height;
        const int chromaWidth = (width + 1) / 2;
        const std::size_t area = static_cast<std::size_t>(width) * height;
        m_planes.resize(m_frameSize);
        std::uint8_t* const planes[3] = {m_planes.data(), m_planes.data() + area,
                                         m_planes.data() + area + (m_frameSize - area) / 2};
        const int linesizes[3] = {width, chromaWidth, chromaWidth};
        m_yuv.convert(pixels, static_cast<std::ptrdiff_t>(width) * 4, width, height, planes, linesizes);
        pixels = m_planes.data();
    }
    if (!m_muxer) {
        static constexpr char kFrame[] = "FRAME\n";
        // sizeof counts the terminating NUL, hence the minus one.
        return put(kFrame, sizeof kFrame - 1, error) && put(pixels, m_frameSize, error);
    }
    av_packet_unref(m_packet);
    // The packet points at the frame's bytes without owning them; data and size are cleared after
    // writing so the next unref does not touch them.
    m_packet->data = const_cast<std::uint8_t*>(pixels);
    m_packet->size = static_cast<int>(m_frameSize);
    // The frame index, counted in 1/rate units, is rescaled to the stream's time base.
    m_packet->pts = m_packet->dts = index;
    m_packet->duration = 1;
    // Every raw frame stands alone, so each is a key frame.
    m_packet->flags |= AV_PKT_FLAG_KEY;
    m_packet->stream_index = 0;
    av_packet_rescale_ts(m_packet, AVRational{m_format.rate.den, m_format.rate.num}, m_muxer->streams[0]->time_base);
    const int result = av_write_frame(m_muxer, m_packet);
    m_packet->data = nullptr;
    m_packet->size = 0;
    if (result < 0) {
        error = std::string(kName) + ": cannot write: " + FFmpegReason(result);
        return false;
    }
    return true;
}

bool StreamWriter::finish(std::string& error)
{
    // YUV4MPEG2 has no trailer.
    if (!m_muxer)
        return true;
    int result = av_write_trailer(m_muxer);
    if (result >= 0) {
        // The flush pushes buffered bytes through writePacket, and pb->error then carries any
        // failure it returned.
        avio_flush(m_muxer->pb);
        result = m_muxer->pb->error;
    }
    if (result < 0) {
        error = std::string(kName) + ": cannot write: " + FFmpegReason(result);
        return false;
    }
    return true;
}
