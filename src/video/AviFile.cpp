#include "AviFile.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
}

#include <cerrno>
#include <new>

std::unique_ptr<AviFile> AviFile::Open(const std::string& fileName, VideoFailure& failure)
{
    // Failures reach the user through the player's own messages; FFmpeg's
    // log lines would only repeat them, many times over for a damaged file.
    av_log_set_level(AV_LOG_QUIET);

    std::unique_ptr<AviFile> file(new (std::nothrow) AviFile());
    if (!file) {
        failure = OpenFailure(AVERROR(ENOMEM));
        return nullptr;
    }
    // A file name is a file: no URL schemes, and a playlist inside the
    // file may not reach beyond local files.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int result = avformat_open_input(&file->m_context, ("file:" + fileName).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        failure = OpenFailure(result);
        return nullptr;
    }
    result = avformat_find_stream_info(file->m_context, nullptr);
    if (result < 0) {
        failure = OpenFailure(result);
        return nullptr;
    }
    for (unsigned i = 0; i < file->m_context->nb_streams; ++i) {
        const AVStream* stream = file->m_context->streams[i];
        // Cover art shows up as a video stream of one picture; it is not a video.
        if (file->m_videoIndex < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
            && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            file->m_videoIndex = static_cast<int>(i);
    }
    for (unsigned i = 0; i < file->m_context->nb_streams; ++i) {
        if (static_cast<int>(i) != file->m_videoIndex)
            file->m_context->streams[i]->discard = AVDISCARD_ALL;
    }
    if (file->m_videoIndex >= 0 && !file->readStreamInfo()) {
        failure = OpenFailure(AVERROR(ENOMEM));
        return nullptr;
    }
    return file;
}

AviFile::~AviFile()
{
    avformat_close_input(&m_context);
}

AVStream* AviFile::VideoStream() const
{
    return m_videoIndex < 0 ? nullptr : m_context->streams[m_videoIndex];
}

bool AviFile::readStreamInfo()
{
    const AVStream* stream = VideoStream();
    m_info.width = stream->codecpar->width;
    m_info.height = stream->codecpar->height;

    std::int64_t scannedTicks = 0;
    if (stream->nb_frames > 0 && stream->nb_frames <= UINT32_MAX) {
        m_info.length = static_cast<std::uint32_t>(stream->nb_frames);
    } else {
        // Matroska and others do not count their frames: count the packets
        // and measure the time they cover, then start again.
        AVPacket* packet = av_packet_alloc();
        if (!packet)
            return false;
        std::int64_t first = AV_NOPTS_VALUE;
        std::int64_t end = AV_NOPTS_VALUE;
        std::uint32_t count = 0;
        while (count < UINT32_MAX && ReadPacket(packet)) {
            ++count;
            const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (pts != AV_NOPTS_VALUE) {
                if (first == AV_NOPTS_VALUE || pts < first)
                    first = pts;
                const std::int64_t stop = pts + packet->duration;
                if (end == AV_NOPTS_VALUE || stop > end)
                    end = stop;
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        m_info.length = count;
        if (first != AV_NOPTS_VALUE && end > first)
            scannedTicks = end - first;
        Rewind();
    }

    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0) {
        m_info.rateNum = stream->avg_frame_rate.num;
        m_info.rateDen = stream->avg_frame_rate.den;
    } else if (scannedTicks > 0 && m_info.length > 0 && stream->time_base.num > 0) {
        m_info.rateNum = static_cast<std::int64_t>(m_info.length) * stream->time_base.den;
        m_info.rateDen = scannedTicks * stream->time_base.num;
    } else if (stream->r_frame_rate.num > 0 && stream->r_frame_rate.den > 0) {
        m_info.rateNum = stream->r_frame_rate.num;
        m_info.rateDen = stream->r_frame_rate.den;
    }
    return true;
}

std::int64_t AviFile::SampleToTime(std::uint32_t sample) const
{
    if (m_info.rateNum <= 0)
        return 0;
    return av_rescale_rnd(sample, 1000 * m_info.rateDen, m_info.rateNum, AV_ROUND_DOWN);
}

bool AviFile::ReadPacket(AVPacket* packet)
{
    for (;;) {
        if (av_read_frame(m_context, packet) < 0)
            return false;
        if (packet->stream_index == m_videoIndex)
            return true;
        av_packet_unref(packet);
    }
}

bool AviFile::Rewind()
{
    const AVStream* stream = VideoStream();
    if (!stream)
        return false;
    const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    return avformat_seek_file(m_context, m_videoIndex, INT64_MIN, start, start, 0) >= 0
        || av_seek_frame(m_context, m_videoIndex, start, AVSEEK_FLAG_BACKWARD) >= 0;
}
