#include "FrameDecoder.h"

#include "AviFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cerrno>
#include <new>
#include <utility>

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
    decoder->m_ahead = av_frame_alloc();
    decoder->m_packet = av_packet_alloc();
    if (!decoder->m_codec || !decoder->m_frame || !decoder->m_ahead || !decoder->m_packet
        || avcodec_parameters_to_context(decoder->m_codec, &format) < 0) {
        failure = OpenFailure(AVERROR(ENOMEM));
        return nullptr;
    }
    if (const AVStream* stream = file.VideoStream())
        decoder->m_codec->pkt_timebase = stream->time_base;
    decoder->m_codec->opaque = file.Log();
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
    av_frame_free(&m_ahead);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
}

std::uint32_t FrameDecoder::FramesFound() const
{
    if (m_endFound)
        return m_end;
    if (m_haveAhead)
        return m_index + 2;
    return m_haveFrame ? m_index + 1 : 0;
}

const AVFrame* FrameDecoder::GetFrame(std::uint32_t n)
{
    if (m_haveFrame && n == m_index)
        return m_frame;
    if (m_endFound && n >= m_end)
        return nullptr;
    const std::uint32_t next = m_haveFrame ? m_index + 1 : m_next;
    if ((m_lost || n < next) && !restart())
        return nullptr;
    while (!m_haveFrame || m_index < n) {
        if (!step())
            return nullptr;
    }
    return m_frame;
}

bool FrameDecoder::DecodesOn(std::uint32_t n) const
{
    if (m_haveFrame && n == m_index)
        return true;
    const std::uint32_t next = m_haveFrame ? m_index + 1 : m_next;
    return !m_lost && n >= next;
}

void FrameDecoder::Prepare(std::uint32_t n)
{
    const std::uint32_t next = m_haveFrame ? m_index + 1 : m_next;
    if (n >= next || !(m_codec->active_thread_type & FF_THREAD_FRAME) || !restart())
        return;
    // With frame threads a packet is handed to a thread and decoded in the
    // background; one decoder thread alone would decode it here and now.
    if (m_file->ReadPacket(m_packet)) {
        avcodec_send_packet(m_codec, m_packet);
        av_packet_unref(m_packet);
    }
}

bool FrameDecoder::step()
{
    if (m_haveAhead) {
        std::swap(m_frame, m_ahead);
        m_haveAhead = false;
        ++m_index;
    } else {
        m_haveFrame = false;
        if (!decodeNext(m_frame))
            return false;
        m_index = m_next - 1;
        m_haveFrame = true;
    }
    if (!m_endFound)
        m_haveAhead = decodeNext(m_ahead);
    return true;
}

bool FrameDecoder::decodeNext(AVFrame* frame)
{
    for (;;) {
        const int received = avcodec_receive_frame(m_codec, frame);
        if (received == 0) {
            ++m_next;
            return true;
        }
        if (received == AVERROR_EOF) {
            m_endFound = true;
            m_end = m_next;
            return false;
        }
        // Any other error is a frame lost to damage: the stream's frames
        // are the ones that decode, and later packets may.
        if (received != AVERROR(EAGAIN))
            continue;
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

bool FrameDecoder::restart()
{
    avcodec_flush_buffers(m_codec);
    m_haveFrame = false;
    m_haveAhead = false;
    m_next = 0;
    // Each pass finds the end anew: a file copied over while it played may
    // have been caught short for a moment, and must not loop short for ever.
    m_endFound = false;
    // A file whose seek has missed the start once is reopened from then on.
    if (!m_seekMisses && m_file->Seek()) {
        m_lost = false;
        return true;
    }
    m_seekMisses = true;
    m_lost = !m_file->Reopen();
    return !m_lost;
}
