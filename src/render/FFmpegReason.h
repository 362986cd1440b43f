#pragma once

#include <string>

// What an FFmpeg error code means: the system's errors (small numbers;
// FFmpeg's own are tags) in the words Velmora gives them everywhere,
// FFmpeg's in its own.
std::string FFmpegReason(int code);
