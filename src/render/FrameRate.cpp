#include "FrameRate.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstdint>
#include <numeric>

namespace {

constexpr std::int64_t kLargestTerm = 1'000'000;
constexpr double kFastest = 1000;
constexpr std::size_t kMostDigits = 15;
constexpr std::int64_t kLargestDecimal = 999'999'999'999'999;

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
    // A decimal is the fraction of its digits over a power of ten, under
    // the same rule as a fraction written out: 0.004 is 4/1000.
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    if (point != std::string::npos && fraction.empty())
        return std::nullopt;
    // Zeros at the end change nothing; without them, 15 digits hold any
    // rate there is room for, and keep the sums below in 64 bits.
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::int64_t num = 0;
    if (whole.empty() || !parseWhole(whole + fraction, num) || fraction.size() > kMostDigits || num > kLargestDecimal)
        return std::nullopt;
    std::int64_t scale = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i)
        scale *= 10;
    // A decimal that is N x 1000/1001 rounded to the digits it has is that
    // rate, as the family's rates are written (29.97, 23.976, 59.94); a
    // whole number is itself, and so is any other decimal (1.001 stays
    // 1001/1000). In whole numbers: |num/scale - N x 1000/1001| is below
    // half a unit of the last digit.
    if (num % scale != 0) {
        const std::int64_t ntsc = (num * 1001 + 500 * scale) / (1000 * scale);
        if (ntsc >= 1 && std::abs(2 * 1001 * num - 2 * 1000 * ntsc * scale) < 1001)
            return reduced(ntsc * 1000, 1001);
    }
    return reduced(num, scale);
}
