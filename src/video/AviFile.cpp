#include "AviFile.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/mathematics.h>
}

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

// A FIFO, a device or a socket: FFmpeg would wait for a FIFO's writer
// without end, or read a device for ever. Missing files and folders are
// left to FFmpeg, which names them.
bool isStream(const std::string& fileName)
{
    struct stat info {};
    return ::stat(fileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// How FFmpeg opens a file by default, which every open on a clip's behalf
// goes through once it has passed openRegularFile.
using IoOpen = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);
IoOpen defaultOpen()
{
    static const IoOpen open = [] {
        AVFormatContext* context = avformat_alloc_context();
        const IoOpen found = context ? context->io_open : nullptr;
        avformat_free_context(context);
        return found;
    }();
    return open;
}

// The file a playlist named that openRegularFile refused, for the message.
thread_local std::string t_refused;

// A playlist (.m3u8, .ffconcat) makes FFmpeg open the files it names: each
// is held to the rule the clip's own file is, so that none can be a FIFO
// or device that would hang the stage.
int openRegularFile(AVFormatContext* context, AVIOContext** pb, const char* url, int flags, AVDictionary** options)
{
    std::string_view name(url);
    if (name.starts_with("file:"))
        name.remove_prefix(5);
    if (isStream(std::string(name))) {
        t_refused = name;
        return AVERROR(EINVAL);
    }
    return defaultOpen()(context, pb, url, flags, options);
}

// The first entry of an ffconcat playlist (or of one it names, a few deep)
// that is a FIFO, a device or a socket; empty when there is none. FFmpeg's
// concat reader opens its entries with a reader of its own, which
// openRegularFile never sees, so they are checked here before it runs,
// read with FFmpeg's own tokenizer.
std::string streamInConcat(const std::string& playlist, int depth = 0)
{
    constexpr std::size_t kMostRead = 1 << 20;
    std::ifstream in(playlist, std::ios::binary);
    std::string text(kMostRead, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (!text.starts_with("ffconcat version"))
        return {};
    const std::size_t slash = playlist.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : playlist.substr(0, slash + 1);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const char* at = line.c_str();
        const std::unique_ptr<char, decltype(&av_free)> keyword(av_get_token(&at, " \t\r"), &av_free);
        if (!keyword || std::string_view(keyword.get()) != "file")
            continue;
        at += std::strspn(at, " \t\r");
        const std::unique_ptr<char, decltype(&av_free)> name(av_get_token(&at, " \t\r"), &av_free);
        std::string entry = name ? name.get() : "";
        if (entry.starts_with("file:"))
            entry.erase(0, 5);
        if (entry.empty())
            continue;
        if (entry.front() != '/')
            entry = folder + entry;
        if (isStream(entry))
            return entry;
        if (depth < 4) {
            if (std::string inner = streamInConcat(entry, depth + 1); !inner.empty())
                return inner;
        }
    }
    return {};
}

// The first video stream that is a video: cover art shows up as a video
// stream of one picture.
std::string describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string cutShort(std::int64_t from, std::int64_t to)
{
    return "it was cut short from " + std::to_string(from) + " to " + std::to_string(to) + " bytes";
}

int firstVideoStream(const AVFormatContext* context)
{
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return static_cast<int>(i);
    }
    return -1;
}

}

std::unique_ptr<AviFile> AviFile::Open(const std::string& fileName, VideoFailure& failure)
{
    // Failures reach the user through the player's own messages; FFmpeg's
    // log lines would only repeat them, many times over for a damaged file.
    DamageLog::RouteFFmpegLog();

    std::unique_ptr<AviFile> file(new (std::nothrow) AviFile());
    if (!file) {
        failure = OpenFailure(AVERROR(ENOMEM));
        return nullptr;
    }
    file->m_fileName = fileName;
    if (isStream(fileName)) {
        failure = {VideoFailure::Kind::FileRead, "not a regular file"};
        return nullptr;
    }
    if (const std::string entry = streamInConcat(fileName); !entry.empty()) {
        failure = {VideoFailure::Kind::FileRead, "names " + entry + ", which is not a regular file"};
        return nullptr;
    }
    t_refused.clear();
    const int result = file->openContext(file->m_context);
    if (result < 0) {
        failure = t_refused.empty() ? OpenFailure(result)
                                    : VideoFailure{VideoFailure::Kind::FileRead, "names " + t_refused + ", which is not a regular file"};
        return nullptr;
    }
    if (file->m_context->pb)
        file->m_size = avio_size(file->m_context->pb);
    file->m_videoIndex = firstVideoStream(file->m_context);
    if (file->m_videoIndex >= 0)
        file->readStreamInfo();
    return file;
}

int AviFile::openContext(AVFormatContext*& context)
{
    context = avformat_alloc_context();
    if (!context)
        return AVERROR(ENOMEM);
    context->opaque = &m_damage;
    if (defaultOpen())
        context->io_open = openRegularFile;
    // A file name is a file: no URL schemes, and a playlist inside the
    // file may not reach beyond local files.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int result = avformat_open_input(&context, ("file:" + m_fileName).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0)
        return result;
    result = avformat_find_stream_info(context, nullptr);
    if (result < 0)
        return result;
    const int video = firstVideoStream(context);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (static_cast<int>(i) != video)
            context->streams[i]->discard = AVDISCARD_ALL;
    }
    return 0;
}

AviFile::~AviFile()
{
    av_packet_free(&m_landed);
    avformat_close_input(&m_reader);
    avformat_close_input(&m_context);
}

AVStream* AviFile::VideoStream() const
{
    return m_videoIndex < 0 ? nullptr : m_context->streams[m_videoIndex];
}

void AviFile::readStreamInfo()
{
    const AVStream* stream = VideoStream();
    m_info.width = stream->codecpar->width;
    m_info.height = stream->codecpar->height;
    if (stream->nb_frames > 0 && stream->nb_frames <= UINT32_MAX)
        m_info.length = static_cast<std::uint32_t>(stream->nb_frames);
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0) {
        m_info.rateNum = stream->avg_frame_rate.num;
        m_info.rateDen = stream->avg_frame_rate.den;
    } else if (stream->r_frame_rate.num > 0 && stream->r_frame_rate.den > 0) {
        m_info.rateNum = stream->r_frame_rate.num;
        m_info.rateDen = stream->r_frame_rate.den;
    }
}

std::int64_t AviFile::SampleToTime(std::uint32_t sample) const
{
    if (m_info.rateNum <= 0)
        return 0;
    return av_rescale_rnd(sample, 1000 * m_info.rateDen, m_info.rateNum, AV_ROUND_DOWN);
}

bool AviFile::ReadPacket(AVPacket* packet)
{
    if (m_landed && m_landed->data) {
        av_packet_move_ref(packet, m_landed);
        return true;
    }
    if (!readNext(packet))
        return false;
    if (!m_firstRead) {
        m_firstRead = true;
        m_firstPosition = packet->pos;
        m_firstDts = packet->dts;
    }
    return true;
}

std::string AviFile::Loss() const
{
    const std::lock_guard<std::mutex> hold(m_lossLock);
    return m_loss;
}

void AviFile::CheckSize()
{
    struct stat info {};
    if (m_size > 0 && stat(m_fileName.c_str(), &info) == 0 && info.st_size < m_size)
        noteLoss(cutShort(m_size, info.st_size));
}

void AviFile::noteLoss(const std::string& what)
{
    const std::lock_guard<std::mutex> hold(m_lossLock);
    if (m_loss.empty())
        m_loss = what;
}

bool AviFile::readNext(AVPacket* packet)
{
    for (;;) {
        const int result = av_read_frame(reading(), packet);
        if (result < 0) {
            // The end of a file that has since shrunk is not the end of
            // the video that was opened.
            AVIOContext* io = reading()->pb;
            const std::int64_t size = io ? avio_size(io) : -1;
            if (m_size > 0 && size >= 0 && size < m_size)
                noteLoss(cutShort(m_size, size));
            // The system's errors are small numbers; FFmpeg's own (the end,
            // damaged data) are tags.
            if (result != AVERROR_EOF && result != AVERROR(EAGAIN) && result > -4096)
                noteLoss("it can no longer be read (" + describe(result) + ")");
            return false;
        }
        if (packet->stream_index == m_videoIndex)
            return true;
        av_packet_unref(packet);
    }
}

bool AviFile::Seek()
{
    if (m_videoIndex < 0 || !m_firstRead)
        return false;
    if (!m_landed && !(m_landed = av_packet_alloc()))
        return false;
    av_packet_unref(m_landed);
    AVFormatContext* context = reading();
    const AVStream* stream = context->streams[m_videoIndex];
    const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (avformat_seek_file(context, m_videoIndex, INT64_MIN, start, start, 0) < 0 || !readNext(m_landed))
        return false;
    // The same packet is at the same place in the file; without places,
    // the same decoding time stamp will do.
    const bool landed = m_firstPosition >= 0 ? m_landed->pos == m_firstPosition
                                             : m_firstDts != AV_NOPTS_VALUE && m_landed->dts == m_firstDts;
    if (!landed)
        av_packet_unref(m_landed);
    return landed;
}

bool AviFile::Reopen()
{
    if (m_videoIndex < 0)
        return false;
    AVFormatContext* fresh = nullptr;
    // The same file opens the same way, but it may have changed or gone.
    if (isStream(m_fileName)) {
        noteLoss("it is no longer a regular file");
        return false;
    }
    if (const std::string entry = streamInConcat(m_fileName); !entry.empty()) {
        noteLoss("it names " + entry + ", which is not a regular file");
        return false;
    }
    const int result = openContext(fresh);
    if (result < 0) {
        avformat_close_input(&fresh);
        noteLoss("it can no longer be opened (" + OpenFailure(result).reason + ")");
        return false;
    }
    if (firstVideoStream(fresh) != m_videoIndex
        || fresh->streams[m_videoIndex]->codecpar->codec_id != VideoStream()->codecpar->codec_id) {
        avformat_close_input(&fresh);
        noteLoss("it is no longer the same video");
        return false;
    }
    avformat_close_input(&m_reader);
    m_reader = fresh;
    if (m_landed)
        av_packet_unref(m_landed);
    return true;
}
