#include "FrameDecoder.h"

#include "AviFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cerrno>
#include <new>

std::unique_ptr<FrameDecoder> FrameDecoder::Open(AviFile& file, const AVCodecParameters& format, VideoFailure& failure)
{
    const AVCodec* codec = avcodec_find_decoder(format.codec_id);
    if (!codec) {
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        av_fourcc_make_string(tag, format.codec_tag);
        const std::string name = format.codec_id != AV_CODEC_ID_NONE ? avcodec_get_name(format.codec_id) : tag;
        failure = {VideoFailure::Kind::Unsupported, "FFmpeg has no decoder for its video format (" + name + ")"};
        return nullptr;
    }
    std::unique_ptr<FrameDecoder> decoder(new (std::nothrow) FrameDecoder(file));
    if (!decoder) {
        failure = OpenFailure(AVERROR(ENOMEM));
        return nullptr;
    }
    decoder->m_codec = avcodec_alloc_context3(codec);
    decoder->m_frame = av_frame_alloc();
    decoder->m_packet = av_packet_alloc();
    if (!decoder->m_codec || !decoder->m_frame || !decoder->m_packet
        || avcodec_parameters_to_context(decoder->m_codec, &format) < 0) {
        failure = OpenFailure(AVERROR(ENOMEM));
        return nullptr;
    }
    if (const AVStream* stream = file.VideoStream())
        decoder->m_codec->pkt_timebase = stream->time_base;
    // Frame threads decode ahead between frame changes, so a large frame
    // costs the stage little; the output is the same as with one thread.
    decoder->m_codec->thread_count = 0;
    const int result = avcodec_open2(decoder->m_codec, codec, nullptr);
    if (result < 0) {
        failure = result == AVERROR(ENOMEM) ? OpenFailure(result)
                                            : VideoFailure{VideoFailure::Kind::NoFrame, "its video decoder cannot start"};
        return nullptr;
    }
    return decoder;
}

FrameDecoder::~FrameDecoder()
{
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
}

const AVFrame* FrameDecoder::GetFrame(std::uint32_t n)
{
    if (m_haveFrame && n + 1 == m_next)
        return m_frame;
    if (m_endKnown && n >= m_end)
        return nullptr;
    if (n < m_next)
        rewind();
    while (m_next <= n) {
        m_haveFrame = false;
        if (!decodeNext())
            return nullptr;
        ++m_next;
        m_haveFrame = true;
    }
    return m_frame;
}

void FrameDecoder::Prepare(std::uint32_t n)
{
    if (n >= m_next || !(m_codec->active_thread_type & FF_THREAD_FRAME))
        return;
    rewind();
    // With frame threads a packet is handed to a thread and decoded in the
    // background; one decoder thread alone would decode it here and now.
    if (m_file->ReadPacket(m_packet)) {
        avcodec_send_packet(m_codec, m_packet);
        av_packet_unref(m_packet);
    }
}

bool FrameDecoder::decodeNext()
{
    for (;;) {
        const int received = avcodec_receive_frame(m_codec, m_frame);
        if (received == 0)
            return true;
        if (received == AVERROR_EOF) {
            m_endKnown = true;
            m_end = m_next;
            return false;
        }
        // Any other error is a frame that could not be decoded; later
        // packets may still give frames.
        if (received != AVERROR(EAGAIN))
            return false;
        if (m_file->ReadPacket(m_packet)) {
            // A damaged packet gives no frame; the next one may.
            avcodec_send_packet(m_codec, m_packet);
            av_packet_unref(m_packet);
        } else {
            // The end of the file: the decoder gives up what it holds.
            avcodec_send_packet(m_codec, nullptr);
        }
    }
}

void FrameDecoder::rewind()
{
    m_file->Rewind();
    avcodec_flush_buffers(m_codec);
    m_next = 0;
    m_haveFrame = false;
}
