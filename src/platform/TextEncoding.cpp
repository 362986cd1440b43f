/*
 * Validates, decodes and encodes UTF-8 through one sequence reader. That reader rejects overlong,
 * surrogate and out-of-range forms, and each caller treats a rejected byte as Latin-1 or as
 * failure.
 */
#include "TextEncoding.h"

namespace {

// The length of the well-formed sequence at text[i] and its code point;
// 0 when none starts there.
std::size_t sequenceAt(std::string_view text, std::size_t i, char32_t& code)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    // 0xC0 and 0xC1 are left out because they only begin overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of text is not well-formed.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds its low six bits.
        value = (value << 6) | (next & 0x3F);
    }
    // E0 80 80 gives 0, below 0x800, so it is overlong. ED A0 80 gives 0xD800, a surrogate. F4 90
    // 80 80 gives 0x110000, which is too large.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    code = value;
    return length;
}

}

bool IsUtf8(std::string_view text)
{
    char32_t code = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceAt(text, i, code);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Latin1ToUtf8(std::string_view text)
{
    std::string out;
    // Each byte becomes at least one byte, so text's size is a lower bound.
    out.reserve(text.size());
    for (const char c : text)
        AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string AsUtf8(std::string_view text)
{
    // Pure ASCII passes IsUtf8, so it is returned unchanged.
    return IsUtf8(text) ? std::string(text) : Latin1ToUtf8(text);
}

std::u32string DecodeUtf8(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length = sequenceAt(text, i, code);
        // A lone 0xE9 becomes U+00E9, and reading resumes at the very next byte.
        if (length == 0) {
            out += static_cast<char32_t>(static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        out += code;
        i += length;
    }
    return out;
}
