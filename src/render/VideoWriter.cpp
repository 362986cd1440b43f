#include "VideoWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "DamageLog.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// A unique, empty file beside path, so the rename at the end stays on
// one file system.
bool makeTemporary(const std::string& path, std::string& temporary)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string pattern = folder + "." + name + ".velmora-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;
    // mkstemp makes the file private; the output gets the mode any new
    // file gets, so that others can read a video rendered for them. The
    // mask can only be read by setting it.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    temporary = pattern;
    return true;
}

}

std::unique_ptr<VideoWriter> VideoWriter::Open(const OutputPath& output, const FrameFormat& format,
                                               std::string& error)
{
    // The encoder's own statistics are noise on a command line, and its
    // errors are reported through error.
    DamageLog::RouteFFmpegLog();
    std::unique_ptr<VideoWriter> writer(new VideoWriter());
    if (!writer->open(output, format, error))
        return nullptr;
    return writer;
}

bool VideoWriter::open(const OutputPath& output, const FrameFormat& format, std::string& error)
{
    m_path = output.path;
    m_format = format;
    const bool prores = output.kind == OutputKind::ProRes;
    const char* container = prores ? "mov" : (output.extension == "mkv" ? "matroska" : "mp4");
    const char* codecName = prores ? "prores_ks" : "libx264";

    if (!prores && (format.width % 2 != 0 || format.height % 2 != 0)) {
        error = m_path + ": H.264 needs an even width and height";
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
    if (!codec) {
        error = m_path + std::string(": FFmpeg has no ") + codecName + " encoder";
        return false;
    }
    if (!makeTemporary(m_path, m_temporary)) {
        error = m_path + ": cannot write in its folder";
        return false;
    }
    int result = avformat_alloc_output_context2(&m_container, nullptr, container, m_temporary.c_str());
    if (result < 0 || !m_container) {
        error = m_path + ": cannot set up the " + container + " container: " + describe(result);
        return false;
    }
    m_stream = avformat_new_stream(m_container, nullptr);
    m_encoder = avcodec_alloc_context3(codec);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_stream || !m_encoder || !m_frame || !m_packet) {
        error = m_path + ": out of memory";
        return false;
    }

    const AVRational rate{format.rate.num, format.rate.den};
    m_encoder->width = format.width;
    m_encoder->height = format.height;
    m_encoder->time_base = av_inv_q(rate);
    m_encoder->framerate = rate;
    m_encoder->sample_aspect_ratio = AVRational{format.pixelAspectNum, format.pixelAspectDen};
    // Standard definition is BT.601 as PAL has it, high definition BT.709;
    // players pick their conversion by these tags, and by the frame size
    // where there are none.
    const bool hd = format.height > 576;
    m_encoder->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
    m_encoder->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_BT470BG;
    m_encoder->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    m_encoder->color_range = AVCOL_RANGE_MPEG;
    if (prores) {
        m_encoder->pix_fmt = format.alpha ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV444P10LE;
        av_opt_set(m_encoder->priv_data, "profile", "4444", 0);
        if (format.alpha)
            av_opt_set_int(m_encoder->priv_data, "alpha_bits", 16, 0);
    } else {
        m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        m_encoder->gop_size = 50;
        av_opt_set(m_encoder->priv_data, "preset", "veryfast", 0);
        av_opt_set(m_encoder->priv_data, "crf", "18", 0);
        // As the ffmpeg command has it: the encoder picks its own threads.
        m_encoder->thread_count = 0;
    }
    if (m_container->oformat->flags & AVFMT_GLOBALHEADER)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    result = avcodec_open2(m_encoder, codec, nullptr);
    if (result < 0) {
        error = m_path + ": cannot start the " + codecName + " encoder: " + describe(result);
        return false;
    }
    result = avcodec_parameters_from_context(m_stream->codecpar, m_encoder);
    if (result < 0) {
        error = m_path + ": cannot set up the video stream: " + describe(result);
        return false;
    }
    m_stream->time_base = m_encoder->time_base;
    m_stream->avg_frame_rate = rate;
    m_stream->sample_aspect_ratio = m_encoder->sample_aspect_ratio;

    m_frame->format = m_encoder->pix_fmt;
    m_frame->width = format.width;
    m_frame->height = format.height;
    // ProRes writes each frame's own tags.
    m_frame->colorspace = m_encoder->colorspace;
    m_frame->color_primaries = m_encoder->color_primaries;
    m_frame->color_trc = m_encoder->color_trc;
    m_frame->color_range = m_encoder->color_range;
    m_frame->sample_aspect_ratio = m_encoder->sample_aspect_ratio;
    result = av_frame_get_buffer(m_frame, 0);
    if (result < 0) {
        error = m_path + ": out of memory";
        return false;
    }
    if (prores) {
        m_convert = sws_getContext(format.width, format.height, AV_PIX_FMT_RGBA, format.width, format.height,
                                   m_encoder->pix_fmt, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!m_convert) {
            error = m_path + ": cannot convert frames to the encoder's pixel format";
            return false;
        }
        // The conversion matches the tags: full-range RGB into limited-range
        // YUV with the tagged matrix.
        const int* matrix = sws_getCoefficients(hd ? SWS_CS_ITU709 : SWS_CS_ITU601);
        sws_setColorspaceDetails(m_convert, matrix, 1, matrix, 0, 0, 1 << 16, 1 << 16);
    } else {
        m_yuv = std::make_unique<YuvConverter>(hd ? YuvConverter::Matrix::BT709 : YuvConverter::Matrix::BT601);
    }

    result = avio_open(&m_container->pb, m_temporary.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        error = m_path + ": cannot write: " + describe(result);
        return false;
    }
    result = avformat_write_header(m_container, nullptr);
    if (result < 0) {
        error = m_path + ": cannot write the container header: " + describe(result);
        return false;
    }
    m_headerWritten = true;
    return true;
}

bool VideoWriter::write(const std::uint8_t* rgba, int index, std::string& error)
{
    int result = av_frame_make_writable(m_frame);
    if (result < 0) {
        error = m_path + ": out of memory";
        return false;
    }
    {
        StageTime time(m_stats, RenderStats::Convert);
        const int sourceStride[1] = {m_format.width * 4};
        if (m_yuv) {
            m_yuv->convert(rgba, sourceStride[0], m_format.width, m_format.height, m_frame->data, m_frame->linesize);
        } else {
            const std::uint8_t* source[1] = {rgba};
            sws_scale(m_convert, source, sourceStride, 0, m_format.height, m_frame->data, m_frame->linesize);
        }
    }
    StageTime time(m_stats, RenderStats::Encode);
    m_frame->pts = index;
    result = avcodec_send_frame(m_encoder, m_frame);
    if (result < 0) {
        error = m_path + ": the encoder failed: " + describe(result);
        return false;
    }
    return drain(false, error);
}

bool VideoWriter::drain(bool flushing, std::string& error)
{
    for (;;) {
        int result = avcodec_receive_packet(m_encoder, m_packet);
        if (result == AVERROR(EAGAIN) || (flushing && result == AVERROR_EOF))
            return true;
        if (result < 0) {
            error = m_path + ": the encoder failed: " + describe(result);
            return false;
        }
        av_packet_rescale_ts(m_packet, m_encoder->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        result = av_interleaved_write_frame(m_container, m_packet);
        if (result < 0) {
            error = m_path + ": cannot write: " + describe(result);
            return false;
        }
    }
}

bool VideoWriter::finish(std::string& error)
{
    StageTime time(m_stats, RenderStats::Encode);
    int result = avcodec_send_frame(m_encoder, nullptr);
    if (result < 0) {
        error = m_path + ": the encoder failed: " + describe(result);
        return false;
    }
    if (!drain(true, error))
        return false;
    result = av_write_trailer(m_container);
    m_headerWritten = false;
    if (result < 0) {
        error = m_path + ": cannot finish the file: " + describe(result);
        return false;
    }
    result = avio_closep(&m_container->pb);
    if (result < 0) {
        error = m_path + ": cannot write: " + describe(result);
        return false;
    }
    if (std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        error = m_path + ": cannot move the finished file into place";
        return false;
    }
    m_finished = true;
    return true;
}

void VideoWriter::release()
{
    sws_freeContext(m_convert);
    m_convert = nullptr;
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_encoder);
    if (m_container) {
        if (m_container->pb)
            avio_closep(&m_container->pb);
        avformat_free_context(m_container);
        m_container = nullptr;
    }
    if (!m_finished && !m_temporary.empty())
        std::remove(m_temporary.c_str());
}

VideoWriter::~VideoWriter()
{
    release();
}
