#pragma once

#include <optional>
#include <string>

// Frames per second as an exact fraction: broadcast rates such as
// 30000/1001 have no exact decimal.
struct FrameRate {
    constexpr FrameRate(int perSecond = 25) : num(perSecond), den(1) {}
    constexpr FrameRate(int numerator, int denominator) : num(numerator), den(denominator) {}

    // "25", "12.5" or "30000/1001", above 0 and at most 1000 frames a
    // second. A decimal that rounds an NTSC rate (N x 1000/1001) is that
    // rate: 29.97 is 30000/1001, 23.976 is 24000/1001.
    static std::optional<FrameRate> Parse(const std::string& text);

    // Seconds from the start of frame 0 to the start of frame frames.
    double seconds(long long frames) const { return static_cast<double>(frames) * den / num; }

    // In lowest terms.
    int num;
    int den;
};
