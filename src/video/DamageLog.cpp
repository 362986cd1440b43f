/*
 * Collects FFmpeg's error lines per played file. Each DamageLog adds itself to a shared registry
 * on construction and leaves it on destruction. The callback installed by RouteFFmpegLog finds the
 * log a line belongs to through the context's opaque field. It writes the line only if that
 * pointer is still in the registry. One lock covers both the registry and every log's first line,
 * so decoder threads and the player's thread can read and write them together. Lines are kept only
 * after RouteFFmpegLog has run.
 */
#include "DamageLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>

namespace {

// Decoder threads log too, so the logs and their registry share a lock.
std::mutex g_lock;
// The registry is how the callback can tell whether an opaque pointer is still a live log; a log
// destroyed while a decoder thread still reports is then skipped.
std::set<DamageLog*> g_live;

}

DamageLog::DamageLog()
{
    const std::lock_guard<std::mutex> hold(g_lock);
    g_live.insert(this);
}

DamageLog::~DamageLog()
{
    const std::lock_guard<std::mutex> hold(g_lock);
    g_live.erase(this);
}

std::string DamageLog::First() const
{
    const std::lock_guard<std::mutex> hold(g_lock);
    return m_first;
}

void DamageLog::note(const std::string& line)
{
    // Callers hold g_lock here; any line after the first is dropped.
    if (m_first.empty())
        m_first = line;
}

void DamageLog::RouteFFmpegLog()
{
    av_log_set_callback([](void* context, int level, const char* format, va_list arguments) {
        // A level above AV_LOG_ERROR is less severe, such as warnings or info, and is dropped.
        if (level > AV_LOG_ERROR || !context)
            return;
        // Only the two context types that carry a user's opaque field can
        // be traced back to a file.
        const AVClass* type = *static_cast<const AVClass* const*>(context);
        void* owner = nullptr;
        if (type == avformat_get_class())
            owner = static_cast<AVFormatContext*>(context)->opaque;
        else if (type == avcodec_get_class())
            owner = static_cast<AVCodecContext*>(context)->opaque;
        if (!owner)
            return;
        char text[512];
        // Messages longer than 511 characters are cut short.
        std::vsnprintf(text, sizeof text, format, arguments);
        std::string line = std::string(type->item_name(context)) + ": " + text;
        // Trailing newlines and spaces are trimmed, so "Invalid data\n" is kept as "Invalid data".
        while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
            line.pop_back();
        const std::lock_guard<std::mutex> hold(g_lock);
        const auto found = g_live.find(static_cast<DamageLog*>(owner));
        if (found != g_live.end())
            (*found)->note(line);
    });
}
