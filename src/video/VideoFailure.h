#pragma once

#include <string>

// Why a video cannot be played: which line the player writes to standard
// output, and a reason for people that the window and the render command
// show with the file's name.
struct VideoFailure {
    enum class Kind {
        // Missing, or not a file that FFmpeg can read.
        BadFormat,
        Memory,
        FileRead,
        // FFmpeg reads the file but has no decoder for its video.
        Unsupported,
        // No video stream, or no frame of it could be had.
        NoFrame,
    };

    Kind kind = Kind::BadFormat;
    std::string reason;
};

// The standard-output line (ending in a newline) for a failure of fileName.
std::string FailureMessage(const VideoFailure& failure, const std::string& fileName);

// What an FFmpeg error code met while opening a file means for the player.
VideoFailure OpenFailure(int code);
