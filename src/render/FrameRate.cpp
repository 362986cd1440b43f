#include "FrameRate.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace {

constexpr std::int64_t kLargestTerm = 1'000'000;
constexpr double kFastest = 1000;

bool parseWhole(const std::string& text, std::int64_t& value)
{
    const char* end = text.data() + text.size();
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

std::optional<FrameRate> reduced(std::int64_t num, std::int64_t den)
{
    if (num <= 0 || den <= 0 || static_cast<double>(num) / static_cast<double>(den) > kFastest)
        return std::nullopt;
    const std::int64_t divisor = std::gcd(num, den);
    num /= divisor;
    den /= divisor;
    if (num > kLargestTerm || den > kLargestTerm)
        return std::nullopt;
    return FrameRate(static_cast<int>(num), static_cast<int>(den));
}

}

std::optional<FrameRate> FrameRate::Parse(const std::string& text)
{
    const std::size_t slash = text.find('/');
    if (slash != std::string::npos) {
        std::int64_t num = 0;
        std::int64_t den = 0;
        if (!parseWhole(text.substr(0, slash), num) || !parseWhole(text.substr(slash + 1), den))
            return std::nullopt;
        return reduced(num, den);
    }
    // Digits, with at most six after a point.
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    std::int64_t wholeValue = 0;
    std::int64_t fractionValue = 0;
    if (!parseWhole(whole, wholeValue) || fraction.size() > 6
        || (point != std::string::npos && !parseWhole(fraction, fractionValue)) || whole.size() > 4)
        return std::nullopt;
    std::int64_t scale = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i)
        scale *= 10;
    if (fractionValue != 0) {
        // Within rounding of N x 1000/1001, as rates of that family are
        // written (29.97, 23.976, 59.94), it is that rate.
        const double value = static_cast<double>(wholeValue) + static_cast<double>(fractionValue) / static_cast<double>(scale);
        const std::int64_t ntsc = std::llround(value * 1.001);
        if (std::abs(value - static_cast<double>(ntsc) * 1000.0 / 1001.0) < 0.005)
            return reduced(ntsc * 1000, 1001);
    }
    return reduced(wholeValue * scale + fractionValue, scale);
}
