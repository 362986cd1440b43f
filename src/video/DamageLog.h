#pragma once

#include <string>

// What FFmpeg says about damage in one file being played: its first error
// line, kept until someone shows it. The file's reader and decoder
// contexts point at their log through their opaque field.
class DamageLog {
public:
    DamageLog();
    ~DamageLog();

    DamageLog(const DamageLog&) = delete;
    DamageLog& operator=(const DamageLog&) = delete;

    // The first error FFmpeg reported, as "component: message"; empty
    // while there has been none.
    std::string First() const;

    // Takes over FFmpeg's log for the whole process: error lines about a
    // context whose opaque field is a live DamageLog go to that log, and
    // every other line is dropped, since Velmora reports failures itself.
    static void RouteFFmpegLog();

private:
    void note(const std::string& line);

    std::string m_first;
};
