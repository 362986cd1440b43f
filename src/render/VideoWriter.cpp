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
#include "FFmpegReason.h"
#include "HiddenTemporary.h"
#include "SystemReason.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A unique, empty file beside path, so the rename at the end stays on
// one file system.
// Sets the encoder's size, rate, colour tags and the codec's own options
// for frames of format.
void configure(AVCodecContext* encoder, const FrameFormat& format, bool prores)
{
    const AVRational rate{format.rate.num, format.rate.den};
    encoder->width = format.width;
    encoder->height = format.height;
    encoder->time_base = av_inv_q(rate);
    encoder->framerate = rate;
    encoder->sample_aspect_ratio = AVRational{format.pixelAspectNum, format.pixelAspectDen};
    // Standard definition is BT.601 as PAL has it, high definition BT.709;
    // players pick their conversion by these tags, and by the frame size
    // where there are none.
    const bool hd = format.height > 576;
    encoder->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
    encoder->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_BT470BG;
    encoder->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    encoder->color_range = AVCOL_RANGE_MPEG;
    // Whole frames, not fields: said so, players need not guess.
    encoder->field_order = AV_FIELD_PROGRESSIVE;
    if (prores) {
        encoder->pix_fmt = format.alpha ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV444P10LE;
        av_opt_set(encoder->priv_data, "profile", "4444", 0);
        if (format.alpha)
            av_opt_set_int(encoder->priv_data, "alpha_bits", 16, 0);
    } else {
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->gop_size = 50;
        av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
        av_opt_set(encoder->priv_data, "crf", "18", 0);
        // As the ffmpeg command has it: the encoder picks its own threads.
        encoder->thread_count = 0;
    }
}

// The container and encoder an output is written with.
struct Encoding {
    const char* container;
    const char* codec;
    bool prores;
    // The container as people call it.
    const char* name;
};

Encoding encodingOf(const OutputPath& output)
{
    if (output.kind == OutputKind::ProRes)
        return {"mov", "prores_ks", true, "QuickTime"};
    if (output.extension == "mkv")
        return {"matroska", "libx264", false, "Matroska"};
    return {"mp4", "libx264", false, "MP4"};
}

// A few frames encoded and muxed in memory, freed whatever happens.
struct Trial {
    ~Trial()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&encoder);
        if (muxer) {
            if (muxer->pb) {
                std::uint8_t* bytes = nullptr;
                avio_close_dyn_buf(muxer->pb, &bytes);
                av_free(bytes);
            }
            avformat_free_context(muxer);
        }
    }

    // The encoder's packets so far into the container; false when it
    // refuses one.
    bool mux(bool flushing)
    {
        for (;;) {
            const int result = avcodec_receive_packet(encoder, packet);
            if (result == AVERROR(EAGAIN) || (flushing && result == AVERROR_EOF))
                return true;
            if (result < 0)
                return false;
            av_packet_rescale_ts(packet, encoder->time_base, muxer->streams[0]->time_base);
            packet->stream_index = 0;
            if (av_interleaved_write_frame(muxer, packet) < 0)
                return false;
        }
    }

    AVFormatContext* muxer = nullptr;
    AVCodecContext* encoder = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
};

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

bool VideoWriter::StoresRate(const OutputPath& output, const FrameFormat& format, std::string& error)
{
    DamageLog::RouteFFmpegLog();
    // Named, not a structured binding: the lambda below uses it, which
    // clang before 16 does not allow for a binding.
    const Encoding encoding = encodingOf(output);
    const AVCodec* codec = avcodec_find_encoder_by_name(encoding.codec);
    if (!codec)
        return true;
    // Frame times are the same whatever the picture's size: a small black
    // picture tells in a few milliseconds. With more frames than the
    // encoder holds back for reordering, every gap between the times the
    // container keeps has come up.
    constexpr int kTrialFrames = 24;
    FrameFormat small = format;
    small.width = 16;
    small.height = 16;
    Trial trial;
    const bool stored = [&] {
        if (avformat_alloc_output_context2(&trial.muxer, nullptr, encoding.container, nullptr) < 0 || !trial.muxer)
            return true;
        AVStream* stream = avformat_new_stream(trial.muxer, nullptr);
        trial.encoder = avcodec_alloc_context3(codec);
        trial.frame = av_frame_alloc();
        trial.packet = av_packet_alloc();
        if (!stream || !trial.encoder || !trial.frame || !trial.packet)
            return true;
        configure(trial.encoder, small, encoding.prores);
        trial.encoder->thread_count = 1;
        if (trial.muxer->oformat->flags & AVFMT_GLOBALHEADER)
            trial.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(trial.encoder, codec, nullptr) < 0
            || avcodec_parameters_from_context(stream->codecpar, trial.encoder) < 0)
            return true;
        stream->time_base = trial.encoder->time_base;
        stream->avg_frame_rate = trial.encoder->framerate;
        trial.frame->format = trial.encoder->pix_fmt;
        trial.frame->width = small.width;
        trial.frame->height = small.height;
        if (av_frame_get_buffer(trial.frame, 0) < 0 || avio_open_dyn_buf(&trial.muxer->pb) < 0)
            return true;
        for (int i = 0; i < AV_NUM_DATA_POINTERS && trial.frame->buf[i]; ++i)
            std::memset(trial.frame->buf[i]->data, 0, trial.frame->buf[i]->size);
        if (avformat_write_header(trial.muxer, nullptr) < 0)
            return false;
        for (int k = 0; k < kTrialFrames; ++k) {
            trial.frame->pts = k;
            if (avcodec_send_frame(trial.encoder, trial.frame) < 0 || !trial.mux(false))
                return false;
        }
        return avcodec_send_frame(trial.encoder, nullptr) >= 0 && trial.mux(true)
            && av_write_trailer(trial.muxer) >= 0;
    }();
    if (!stored) {
        const std::string rate = std::to_string(format.rate.num)
                                 + (format.rate.den == 1 ? "" : "/" + std::to_string(format.rate.den));
        error = output.path + ": " + encoding.name + " cannot store frames at --fps " + rate + "; a PNG output can";
    }
    return stored;
}

bool VideoWriter::open(const OutputPath& output, const FrameFormat& format, std::string& error)
{
    m_path = output.path;
    m_format = format;
    const Encoding encoding = encodingOf(output);
    const char* container = encoding.container;
    const char* codecName = encoding.codec;
    const bool prores = encoding.prores;
    // Standard definition is converted as PAL has it, high definition as
    // BT.709, as the encoder's tags say.
    const bool hd = format.height > 576;

    if (!prores && (format.width % 2 != 0 || format.height % 2 != 0)) {
        error = m_path + ": H.264 needs an even width and height";
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
    if (!codec) {
        error = m_path + std::string(": FFmpeg has no ") + codecName + " encoder";
        return false;
    }
    // What a killed render left here long ago goes first.
    const std::size_t slash = m_path.find_last_of('/');
    HiddenTemporary::Sweep(slash == std::string::npos ? std::string() : m_path.substr(0, slash));
    if (!HiddenTemporary::MakeFile(m_path, m_temporary)) {
        error = m_path + ": cannot write in its folder: " + SystemReason(errno);
        return false;
    }
    // The name is a file's, whatever it holds: "news-12:30.mp4" or a folder
    // named "pipe:" is no protocol to FFmpeg, here nor where the muxer
    // opens the file again to move an MP4's index to the front.
    const std::string url = "file:" + m_temporary;
    int result = avformat_alloc_output_context2(&m_container, nullptr, container, url.c_str());
    if (result < 0 || !m_container) {
        error = m_path + ": cannot set up the " + container + " container: " + FFmpegReason(result);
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

    configure(m_encoder, format, prores);
    if (m_container->oformat->flags & AVFMT_GLOBALHEADER)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    result = avcodec_open2(m_encoder, codec, nullptr);
    if (result < 0) {
        error = m_path + ": cannot start the " + codecName + " encoder: " + FFmpegReason(result);
        return false;
    }
    result = avcodec_parameters_from_context(m_stream->codecpar, m_encoder);
    if (result < 0) {
        error = m_path + ": cannot set up the video stream: " + FFmpegReason(result);
        return false;
    }
    m_stream->time_base = m_encoder->time_base;
    m_stream->avg_frame_rate = m_encoder->framerate;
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

    AVDictionary* files = nullptr;
    av_dict_set(&files, "protocol_whitelist", "file", 0);
    result = avio_open2(&m_container->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &files);
    av_dict_free(&files);
    if (result < 0) {
        error = m_path + ": cannot write: " + FFmpegReason(result);
        return false;
    }
    // An MP4's index goes before its frames, so that a player on the web
    // can start before it has the whole file.
    AVDictionary* options = nullptr;
    if (std::strcmp(m_container->oformat->name, "mp4") == 0)
        av_dict_set(&options, "movflags", "+faststart", 0);
    result = avformat_write_header(m_container, &options);
    av_dict_free(&options);
    if (result < 0) {
        error = m_path + ": cannot write the container header: " + FFmpegReason(result);
        return false;
    }
    m_headerWritten = true;
    return true;
}

bool VideoWriter::write(const std::uint8_t* pixels, int index, std::string& error)
{
    int result = av_frame_make_writable(m_frame);
    if (result < 0) {
        error = m_path + ": out of memory";
        return false;
    }
    {
        StageTime time(m_stats, RenderStats::Convert);
        const int sourceStride[1] = {m_format.width * 4};
        if (m_yuvFrames) {
            const int width = m_format.width;
            const int height = m_format.height;
            const int chromaWidth = (width + 1) / 2;
            const int chromaHeight = (height + 1) / 2;
            const std::uint8_t* u = pixels + static_cast<std::ptrdiff_t>(width) * height;
            const std::uint8_t* v = u + static_cast<std::ptrdiff_t>(chromaWidth) * chromaHeight;
            av_image_copy_plane(m_frame->data[0], m_frame->linesize[0], pixels, width, width, height);
            av_image_copy_plane(m_frame->data[1], m_frame->linesize[1], u, chromaWidth, chromaWidth, chromaHeight);
            av_image_copy_plane(m_frame->data[2], m_frame->linesize[2], v, chromaWidth, chromaWidth, chromaHeight);
        } else if (m_yuv) {
            m_yuv->convert(pixels, sourceStride[0], m_format.width, m_format.height, m_frame->data, m_frame->linesize);
        } else {
            const std::uint8_t* source[1] = {pixels};
            sws_scale(m_convert, source, sourceStride, 0, m_format.height, m_frame->data, m_frame->linesize);
        }
    }
    StageTime time(m_stats, RenderStats::Encode);
    m_frame->pts = index;
    result = avcodec_send_frame(m_encoder, m_frame);
    if (result < 0) {
        error = m_path + ": the encoder failed: " + FFmpegReason(result);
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
            error = m_path + ": the encoder failed: " + FFmpegReason(result);
            return false;
        }
        av_packet_rescale_ts(m_packet, m_encoder->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        result = av_interleaved_write_frame(m_container, m_packet);
        if (result < 0) {
            error = m_path + ": cannot write: " + FFmpegReason(result);
            return false;
        }
    }
}

bool VideoWriter::finish(std::string& error)
{
    StageTime time(m_stats, RenderStats::Encode);
    int result = avcodec_send_frame(m_encoder, nullptr);
    if (result < 0) {
        error = m_path + ": the encoder failed: " + FFmpegReason(result);
        return false;
    }
    if (!drain(true, error))
        return false;
    result = av_write_trailer(m_container);
    m_headerWritten = false;
    if (result < 0) {
        error = m_path + ": cannot finish the file: " + FFmpegReason(result);
        return false;
    }
    result = avio_closep(&m_container->pb);
    if (result < 0) {
        error = m_path + ": cannot write: " + FFmpegReason(result);
        return false;
    }
    if (std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        error = m_path + ": cannot move the finished file into place: " + SystemReason(errno);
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
