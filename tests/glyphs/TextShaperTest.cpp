#include "FTFaceFile.h"
#include "FTGlyphSlot.h"
#include "FTPixmapGlyphTable.h"
#include "FTSizedFace.h"
#include "GlyphFixtures.h"
#include "PixmapFont.h"

#include <gtest/gtest.h>
#include <hb-ft.h>
#include <hb.h>

#include <string>
#include <vector>

namespace {

const std::string kFreeSans = "/usr/share/fonts/truetype/freefont/FreeSans.ttf";

// A raster font on a face file of its own, as the text draws with.
struct Font {
    FTFaceFile file;
    PixmapFont font;
    bool open(const std::string& path, int points)
    {
        font.setFace(&file);
        return file.open(path.c_str()) && font.create(points);
    }
};

// HarfBuzz's own layout of the whole string in one face at the font's
// size, its direction and script guessed from the text.
struct Reference {
    std::vector<std::uint32_t> glyphs;
    std::vector<long> x;
    long advance = 0;
};

Reference harfBuzzLayout(const std::string& path, int points, const std::string& text)
{
    FTFaceFile file;
    EXPECT_TRUE(file.open(path.c_str())) << path;
    FTSizedFace sized(&file);
    EXPECT_TRUE(sized.create() && sized.setResolutions(96, 96) && sized.setPointSize(points) && sized.activate());
    hb_font_t* font = hb_ft_font_create_referenced(file.handle());
    hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    Reference reference;
    for (unsigned i = 0; i < count; ++i) {
        reference.glyphs.push_back(infos[i].codepoint);
        reference.x.push_back(reference.advance + positions[i].x_offset);
        reference.advance += positions[i].x_advance;
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    return reference;
}

std::uint32_t glyphOf(const std::string& path, char32_t code)
{
    FTFaceFile file;
    EXPECT_TRUE(file.open(path.c_str()));
    return FT_Get_Char_Index(file.handle(), code);
}

// Kerning, ligatures, Arabic joining and Indic clusters: each line comes
// out glyph for glyph where HarfBuzz puts it.
TEST(TextLayout, LinesAreLaidOutAsHarfBuzzLaysThemOut)
{
    struct Case {
        const char* name;
        std::string path;
        int points;
        std::string text;
    };
    const Case cases[] = {
        {"kerning", fixtures::kLiberationSans, 72, "AVAVAVAV"},
        {"kerning and ligatures", fixtures::kDejaVuSans, 30, "To Wave office flags"},
        {"Arabic joining, right to left", fixtures::kDejaVuSans, 30, "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
        {"Devanagari clusters", kFreeSans, 30, "\u0928\u092E\u0938\u094D\u0924\u0947 \u0915\u094D\u0937\u093F"},
        {"Greek and Cyrillic", fixtures::kDejaVuSans, 20, "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u041F\u0440\u0438\u0432\u0435\u0442"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Font font;
        ASSERT_TRUE(font.open(c.path, c.points));
        const ShapedLine& line = font.font.shaped(c.text);
        const Reference reference = harfBuzzLayout(c.path, c.points, c.text);
        ASSERT_EQ(line.glyphs.size(), reference.glyphs.size());
        for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
            EXPECT_EQ(line.glyphs[i].face, 0u) << i;
            EXPECT_EQ(line.glyphs[i].index, reference.glyphs[i]) << i;
            EXPECT_EQ(line.glyphs[i].x, reference.x[i]) << i;
        }
        EXPECT_EQ(line.advance, reference.advance);
        EXPECT_EQ(font.font.width(c.text), reference.advance / 64);
    }

    // Kerned: narrower than the glyphs' own advances side by side.
    Font liberation;
    ASSERT_TRUE(liberation.open(fixtures::kLiberationSans, 72));
    const int a = liberation.font.glyphTable()->glyph('A')->advance();
    const int v = liberation.font.glyphTable()->glyph('V')->advance();
    EXPECT_LT(liberation.font.width("AVAVAVAV"), (4 * a + 4 * v) / 64 - 10);
}

// A right-to-left run inside a left-to-right line is shown in display
// order, and a line that starts right to left is laid out from the right.
TEST(TextLayout, RightToLeftRunsAreInDisplayOrder)
{
    Font font;
    ASSERT_TRUE(font.open(fixtures::kDejaVuSans, 20));
    const auto index = [](char32_t code) { return glyphOf(fixtures::kDejaVuSans, code); };
    const auto glyphs = [&](const std::string& text) {
        std::vector<std::uint32_t> out;
        for (const ShapedGlyph& glyph : font.font.shaped(text).glyphs)
            out.push_back(glyph.index);
        return out;
    };
    const std::uint32_t alef = index(U'\u05D0'), bet = index(U'\u05D1'), gimel = index(U'\u05D2');
    const std::uint32_t a = index(U'a'), b = index(U'b'), space = index(U' '), one = index(U'1'), two = index(U'2');
    EXPECT_EQ(glyphs("ab \u05D0\u05D1\u05D2 ab"), (std::vector<std::uint32_t>{a, b, space, gimel, bet, alef, space, a, b}));
    // Numbers keep their own order inside right-to-left text.
    EXPECT_EQ(glyphs("\u05D0\u05D1 12"), (std::vector<std::uint32_t>{one, two, space, bet, alef}));
}

// A character the face lacks comes from an installed face that has it;
// only one that no face has shows the face's own box.
TEST(TextLayout, MissingCharactersComeFromAFaceThatHasThem)
{
    Font font;
    ASSERT_TRUE(font.open(fixtures::kLiberationSans, 30));
    const std::string arabic = "\u0645\u0631\u062D\u0628\u0627";
    const ShapedLine& line = font.font.shaped("Hi " + arabic);
    ASSERT_GE(line.glyphs.size(), 4u);
    EXPECT_EQ(line.glyphs[0].face, 0u);
    EXPECT_EQ(line.glyphs[0].index, glyphOf(fixtures::kLiberationSans, 'H'));
    const std::size_t stand = line.glyphs.back().face;
    ASSERT_NE(stand, 0u);
    ASSERT_NE(font.font.faceTable(stand), nullptr);
    for (std::size_t i = 3; i < line.glyphs.size(); ++i) {
        EXPECT_EQ(line.glyphs[i].face, stand) << i;
        EXPECT_NE(line.glyphs[i].index, 0u) << i;
        EXPECT_NE(font.font.faceTable(stand)->glyphPixmap(line.glyphs[i].index), nullptr) << i;
    }

    // U+0378 is assigned to nothing: no face has it, so the box is drawn.
    const ShapedLine& none = font.font.shaped("\u0378");
    ASSERT_EQ(none.glyphs.size(), 1u);
    EXPECT_EQ(none.glyphs[0].face, 0u);
    EXPECT_EQ(none.glyphs[0].index, 0u);
    EXPECT_NE(font.font.faceTable(0)->glyphPixmap(0), nullptr);
}

// Tabs stop every eight spaces from the line's start; bytes that are not
// UTF-8 read as Latin-1.
TEST(TextLayout, TabsStopEveryEightSpacesAndOtherBytesReadAsLatin1)
{
    Font font;
    ASSERT_TRUE(font.open(fixtures::kDejaVuSans, 20));
    const long space = font.font.shaped(" ").advance;
    ASSERT_GT(space, 0);
    const struct {
        std::string text;
        long bAt;
    } tabs[] = {{"\tb", 8 * space}, {"a\tb", 8 * space}, {"abcdefghij\tb", 16 * space}, {"\t\tb", 16 * space}};
    for (const auto& c : tabs) {
        const ShapedLine& line = font.font.shaped(c.text);
        ASSERT_FALSE(line.glyphs.empty());
        EXPECT_EQ(line.glyphs.back().x, c.bAt) << c.text;
    }

    const ShapedLine& latin1 = font.font.shaped("Caf\xE9 \xFC");
    const ShapedLine& utf8 = font.font.shaped("Caf\u00E9 \u00FC");
    ASSERT_EQ(latin1.glyphs.size(), utf8.glyphs.size());
    for (std::size_t i = 0; i < utf8.glyphs.size(); ++i)
        EXPECT_EQ(latin1.glyphs[i].index, utf8.glyphs[i].index);
}

}
