#pragma once

#include <string>
#include <string_view>

// Text Velmora shows is UTF-8. Files that are not are taken as Latin-1,
// which every byte sequence is, so older files keep showing as they did.

// True when every byte sequence of text is well-formed UTF-8 (no
// overlong forms, surrogates or code points beyond U+10FFFF).
bool IsUtf8(std::string_view text);
// Each byte as the code point of the same number, in UTF-8.
std::string Latin1ToUtf8(std::string_view text);
// text as it is when it is UTF-8, otherwise read as Latin-1.
std::string AsUtf8(std::string_view text);
// The code points of text; a byte that starts no well-formed sequence
// stands for the Latin-1 code point of its value.
std::u32string DecodeUtf8(std::string_view text);
// Appends code point c in UTF-8.
void AppendUtf8(std::string& out, char32_t c);
