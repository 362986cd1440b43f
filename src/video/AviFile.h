#pragma once

#include "DamageLog.h"
#include "VideoFailure.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct AVFormatContext;
struct AVPacket;
struct AVStream;

// What a video stream's header says about it.
struct AviStreamInfo {
    // The frame rectangle.
    int width = 0;
    int height = 0;
    // Frames in the stream as the file states them; 0 when it does not
    // say. Cut files and damaged ones may state more or fewer than decode.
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

    // The first video stream as the file was first opened, or null when
    // the file has none; it stays valid for the life of the file.
    AVStream* VideoStream() const;
    // Valid when there is a video stream.
    const AviStreamInfo& StreamInfo() const { return m_info; }
    // Milliseconds from the stream's start to the start of frame sample,
    // rounded down.
    std::int64_t SampleToTime(std::uint32_t sample) const;
    const std::string& FileName() const { return m_fileName; }
    // The first damage FFmpeg reported while reading or decoding the file;
    // empty while there has been none.
    std::string Damage() const { return m_damage.First(); }
    // What became of the file after it was opened, in words for people: it
    // could no longer be opened or read, or it shrank. Empty while the file
    // plays as it was; a decoding thread may note it while another asks.
    std::string Loss() const;
    // Notes a loss when the file under its name is now smaller than when it
    // was opened: damage met since may be the cut's doing. Safe beside a
    // decoding thread.
    void CheckSize();
    // Where the file's decoder logs: its opaque field points here.
    DamageLog* Log() { return &m_damage; }

    // The next packet of the video stream into packet (which the caller
    // unreferences); false at the end of the file or on a read error.
    bool ReadPacket(AVPacket* packet);
    // Seeks back to the stream's first packet; false when the seek fails
    // or lands elsewhere, as it can in a file without an exact index
    // (a transport stream) or one that starts off a keyframe.
    bool Seek();
    // Back to the very first packet for certain: opens the file again and
    // reads on from the new opening.
    bool Reopen();

private:
    AviFile() = default;
    // Opens and probes the file into context, skipping every stream but
    // the video one once it is known.
    int openContext(AVFormatContext*& context);
    AVFormatContext* reading() const { return m_reader ? m_reader : m_context; }
    void readStreamInfo();
    // Keeps the first loss only.
    void noteLoss(const std::string& what);
    // The next video packet from the file itself.
    bool readNext(AVPacket* packet);

    std::string m_fileName;
    DamageLog m_damage;
    // The first opening, whose stream the player borrows.
    AVFormatContext* m_context = nullptr;
    // A later opening that packets come from, once the file was reopened.
    AVFormatContext* m_reader = nullptr;
    int m_videoIndex = -1;
    AviStreamInfo m_info;
    // Where the stream's first packet is, by which a seek is checked.
    std::int64_t m_firstPosition = -1;
    std::int64_t m_firstDts = 0;
    bool m_firstRead = false;
    // The file's size in bytes when first opened; -1 when not known.
    std::int64_t m_size = -1;
    mutable std::mutex m_lossLock;
    std::string m_loss;
    // The packet a seek landed on, handed out next.
    AVPacket* m_landed = nullptr;
};
