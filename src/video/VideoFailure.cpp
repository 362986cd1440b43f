/*
 * Maps an FFmpeg error code met while opening a file to a VideoFailure, and a VideoFailure to the
 * fixed line the player prints for it. Only the FileRead reasons and the fallback BadFormat reason
 * quote FFmpeg's own text for the code.
 */
#include "VideoFailure.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

std::string FailureMessage(const VideoFailure& failure, const std::string& fileName)
{
    switch (failure.kind) {
    case VideoFailure::Kind::BadFormat:
        return "File Corrupt or Not In Existance! " + fileName + "\n";
    case VideoFailure::Kind::Memory:
        return "File out of memory " + fileName + "\n";
    case VideoFailure::Kind::FileRead:
        return "Error reading avifile " + fileName + "\n";
    case VideoFailure::Kind::Unsupported:
        return "Error: Avi type unsupported " + fileName + "\n";
    case VideoFailure::Kind::NoFrame:
        // NoFrame breaks out to the shared line below, which, unlike the other kinds, does not
        // name the file.
        break;
    }
    return "Couldn't retrieve first AVI frame\n";
}

VideoFailure OpenFailure(int code)
{
    using Kind = VideoFailure::Kind;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // The text is filled in before any test so that both the read failure and the fallback can
    // quote it. ENOMEM and ENOENT give fixed reasons instead.
    av_strerror(code, text, sizeof text);
    if (code == AVERROR(ENOMEM))
        return {Kind::Memory, "out of memory"};
    if (code == AVERROR(ENOENT))
        return {Kind::BadFormat, "no such file"};
    if (code == AVERROR(EIO) || code == AVERROR(EISDIR) || code == AVERROR(EACCES) || code == AVERROR(EPERM))
        return {Kind::FileRead, std::string("cannot read it (") + text + ")"};
    if (code == AVERROR_DEMUXER_NOT_FOUND || code == AVERROR_DECODER_NOT_FOUND)
        return {Kind::Unsupported, "FFmpeg cannot play its format"};
    return {Kind::BadFormat, std::string("not a video file that FFmpeg can read (") + text + ")"};
}
