#pragma once

#include <chrono>
#include <cstdio>

// A one-line progress bar on a terminal: frames done, frames per second
// and the time left. Silent when the stream is not a terminal.
class Progress {
public:
    Progress(std::FILE* stream, int total, bool enabled);
    void update(int done);
    // Ends the line so that later output starts on a fresh one.
    void end();

private:
    std::FILE* m_stream;
    int m_total;
    bool m_enabled;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
};
