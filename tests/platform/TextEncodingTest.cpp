/*
 * Checks that IsUtf8 accepts only well-formed UTF-8, which DecodeUtf8 returns as its code points,
 * while any other bytes decode one code point per byte, as Latin-1.
 */
#include "TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextEncoding, Utf8IsKeptAndAnythingElseReadsAsLatin1)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool utf8;
        std::u32string codes;
    };
    const Case cases[] = {
        {"ASCII", "Velmora", true, U"Velmora"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAC", true, U"\u00E9\u20AC\U0001F3AC"},
        {"Latin-1", "Caf\xE9", false, U"Caf\u00E9"},
        {"cut short", "\xE2\x82", false, U"\u00E2\u0082"},
        {"overlong", "\xC0\xAF", false, U"\u00C0\u00AF"},
        {"surrogate", "\xED\xA0\x80", false, U"\u00ED\u00A0\u0080"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, U"\u00F4\u0090\u0080\u0080"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsUtf8(c.bytes), c.utf8);
        EXPECT_EQ(DecodeUtf8(c.bytes), c.codes);
        // The round trip through AsUtf8 must hold for the valid cases too, so text already in
        // UTF-8 is kept and not re-encoded byte by byte.
        const std::string utf8 = AsUtf8(c.bytes);
        EXPECT_TRUE(IsUtf8(utf8));
        EXPECT_EQ(DecodeUtf8(utf8), c.codes);
    }
}

}
