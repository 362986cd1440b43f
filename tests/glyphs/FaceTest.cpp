/*
 * Exercises a chain of FreeType wrappers. A session owns the engine. A face file opens a font
 * through a session and maps character codes to glyph indices. A sized face sets resolution and
 * point size on that face, a glyph slot loads one code at a sized face, and a glyph table holds a
 * slot for each code from 0 to 255. Each object takes a pointer to the one before it and yields
 * nothing usable when that one is null or not ready, so the tests build the chain in that order.
 */
#include "FTFaceFile.h"
#include "FTGlyphSlot.h"
#include "FTGlyphTable.h"
#include "FTSession.h"
#include "FTSizedFace.h"
#include "GlyphFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <unistd.h>

namespace {

using fixtures::font;

// Checks the whole byte range, because index 0 is what a closed or failed face file must give for
// every code.
void expectAllCodesUnmapped(const FTFaceFile& faceFile)
{
    for (int code = 0; code < 256; ++code)
        ASSERT_EQ(faceFile.glyphIndex(code), 0u) << "code " << code;
}

// The expected index is looked up by the glyph's name in the face itself, so the checks hold
// whatever glyph order the font has.
std::uint32_t glyphNamed(FT_Face face, const char* name)
{
    return FT_Get_Name_Index(face, name);
}

TEST(FTSession, DefaultSessionStartsOnceAndIsShared)
{
    FTSession* session = defaultSession();
    ASSERT_NE(session, nullptr);
    EXPECT_NE(session->engine(), nullptr);
    // Repeated calls give the very object that g_ftSession holds.
    EXPECT_EQ(defaultSession(), session);
    EXPECT_EQ(g_ftSession.get(), session);
    // Initializing the shared session again still reports success and keeps the same engine.
    EXPECT_TRUE(session->initialize());
    EXPECT_EQ(defaultSession()->engine(), session->engine());
}

TEST(FTSession, FaceFileOpensThroughItsOwnSession)
{
    FTSession own;
    FTFaceFile notStarted(&own);
    // A session that has not been initialized cannot open faces, so initialize must come before
    // any face file that uses it opens.
    EXPECT_FALSE(notStarted.open(fixtures::kDejaVuSans.c_str()));
    ASSERT_TRUE(own.initialize());
    FTFaceFile started(&own);
    EXPECT_TRUE(started.open(fixtures::kDejaVuSans.c_str()));
    // The glyph slot belongs to the engine of the session the face was opened through, not to the
    // default session.
    EXPECT_EQ(started.handle()->glyph->library, own.engine());
}

TEST(FTFaceFile, UnicodeMapGivesTheFacesGlyphs)
{
    FTFaceFile faceFile;
    ASSERT_TRUE(faceFile.open(fixtures::kDejaVuSans.c_str()));
    ASSERT_NE(faceFile.handle(), nullptr);
    EXPECT_EQ(faceFile.glyphIndex('A'), glyphNamed(faceFile.handle(), "A"));
    EXPECT_EQ(faceFile.glyphIndex(0xE9), glyphNamed(faceFile.handle(), "eacute"));
    EXPECT_NE(faceFile.glyphIndex('A'), faceFile.glyphIndex('B'));
    // Control codes have no glyph in a Unicode map.
    EXPECT_EQ(faceFile.glyphIndex(1), 0u);
}

TEST(FTFaceFile, FirstUnicodeMapInTheFacesOrderWins)
{
    // Maps in order (3, 0), (0, 0), (3, 1): the Apple Unicode map comes
    // before the Microsoft one.
    FTFaceFile faceFile;
    ASSERT_TRUE(faceFile.open(font("cmap-order.ttf").c_str()));
    FT_Face face = faceFile.handle();
    // The fixture's map order is asserted first, so a changed fixture fails here rather than as a
    // wrong glyph.
    ASSERT_EQ(face->num_charmaps, 3);
    EXPECT_EQ(face->charmaps[0]->platform_id, 3);
    EXPECT_EQ(face->charmaps[0]->encoding_id, 0);
    EXPECT_EQ(faceFile.glyphIndex('A'), glyphNamed(face, "apple_unicode"));
    // 'B' is only in the (3, 1) map, so the chosen map leaves it at 0.
    EXPECT_EQ(faceFile.glyphIndex('B'), 0u);
}

TEST(FTFaceFile, UncoveredCodeShowsTheMissingGlyph)
{
    fixtures::LoadedFace loaded;
    ASSERT_TRUE(loaded.load(font("cmap-order.ttf"), 72));
    FTGlyphSlot* missing = loaded.table->glyph('B');
    // 'B' has no glyph under the chosen map, yet the table still holds a slot for it, loaded from
    // glyph 0.
    ASSERT_NE(missing, nullptr);
    FTGlyphSlot* notdef = loaded.table->glyph(0);
    ASSERT_NE(notdef, nullptr);
    EXPECT_EQ(missing->metrics().xMax, notdef->metrics().xMax);
    // Metrics are in 26.6 fixed point, 64 to a pixel. At 72 points and 96 dpi one unit of this
    // fixture is one pixel, so the missing glyph's box reaches 72 pixels.
    EXPECT_EQ(missing->metrics().xMax, 72 * 64);
}

TEST(FTFaceFile, SymbolMapIsUsedWhenThereIsNoUnicodeMap)
{
    FTFaceFile faceFile;
    ASSERT_TRUE(faceFile.open(font("symbol-only.ttf").c_str()));
    // With no Unicode map the symbol map is chosen; it covers 'A' but not 'B'.
    EXPECT_EQ(faceFile.glyphIndex('A'), glyphNamed(faceFile.handle(), "symbol_a"));
    EXPECT_EQ(faceFile.glyphIndex('B'), 0u);
}

TEST(FTFaceFile, FaceWithoutCharMapMapsEveryCodeToGlyphZero)
{
    FTFaceFile faceFile;
    ASSERT_TRUE(faceFile.open(font("no-cmap.ttf").c_str()));
    EXPECT_NE(faceFile.handle(), nullptr);
    // A face with no character map still opens; only the lookups give 0.
    expectAllCodesUnmapped(faceFile);
}

TEST(FTFaceFile, CodesOutsideTheByteRangeReadAsCodeZero)
{
    FTFaceFile faceFile;
    ASSERT_TRUE(faceFile.open(font("contours.ttf").c_str()));
    ASSERT_EQ(faceFile.glyphIndex(0), glyphNamed(faceFile.handle(), "arch"));
    // Negative codes and codes past 255 look up as code 0, whose glyph here is a real one, so this
    // is not a comparison of two zeros.
    for (int code : {-1, 256, 300, -1000})
        EXPECT_EQ(faceFile.glyphIndex(code), faceFile.glyphIndex(0)) << code;
}

TEST(FTFaceFile, ReopeningReplacesTheTableAndAFailedOpenLeavesItEmpty)
{
    FTFaceFile faceFile;
    ASSERT_TRUE(faceFile.open(fixtures::kDejaVuSans.c_str()));
    const std::uint32_t dejavuA = faceFile.glyphIndex('A');
    // Opening a second font over an open one replaces both the face and its code map.
    ASSERT_TRUE(faceFile.open(font("contours.ttf").c_str()));
    EXPECT_NE(faceFile.glyphIndex('A'), dejavuA);
    EXPECT_EQ(faceFile.glyphIndex('A'), glyphNamed(faceFile.handle(), "hole_first"));

    EXPECT_FALSE(faceFile.open(font("no-such-font.ttf").c_str()));
    // A failed open drops the previous face, so lookups give 0 rather than the earlier font's
    // glyphs.
    EXPECT_EQ(faceFile.handle(), nullptr);
    expectAllCodesUnmapped(faceFile);

    ASSERT_TRUE(faceFile.open(fixtures::kDejaVuSans.c_str()));
    faceFile.close();
    // close leaves the same empty state as a failed open.
    EXPECT_EQ(faceFile.handle(), nullptr);
    expectAllCodesUnmapped(faceFile);
    // A null path fails rather than opening anything.
    EXPECT_FALSE(faceFile.open(nullptr));
}

// The width of the box that 'A' is in the face-number fixtures, at 72
// points: one font unit a pixel.
double WidthOfA(const std::string& path)
{
    fixtures::LoadedFace face;
    // Returns -1 when the face does not load or has no glyph for 'A', which the cases use for
    // every failure.
    if (!face.load(path, 72) || !face.table->glyph('A'))
        return -1;
    // xMax and xMin are in 26.6; for example, a box from 0 to 96*64 gives 96 pixels.
    return face.table->glyph('A')->metrics().xMax / 64.0 - face.table->glyph('A')->metrics().xMin / 64.0;
}

// A "#" and a face number after a file's path pick a face of a collection
// or a named style of a variable font; the number travels in the path.
TEST(FTFaceFile, FaceNumberAfterThePathPicksTheFace)
{
    // Without '#', face 0 opens, so pair.ttc and pair.ttc#0 agree. For variable.ttf the number is
    // FreeType's packed face index with the named instance in the high 16 bits: 65536 is instance
    // 1 of face 0, and 262144 asks for a fourth instance the font lacks. An empty number, a sign,
    // trailing letters, a number too large and a missing file all count as Unreadable.
    const struct {
        std::string path;
        double width;
        FaceFailure failure;
    } cases[] = {
        {font("pair.ttc"), 96, FaceFailure::None},
        {font("pair.ttc#0"), 96, FaceFailure::None},
        {font("pair.ttc#1"), 24, FaceFailure::None},
        {font("pair.ttc#2"), -1, FaceFailure::NoSuchFace},
        {font("variable.ttf"), 48, FaceFailure::None},
        {font("variable.ttf#65536"), 24, FaceFailure::None},
        {font("variable.ttf#131072"), 48, FaceFailure::None},
        {font("variable.ttf#196608"), 96, FaceFailure::None},
        {font("variable.ttf#262144"), -1, FaceFailure::NoSuchFace},
        {font("contours.ttf#1"), -1, FaceFailure::NoSuchFace},
        {font("pair.ttc#"), -1, FaceFailure::Unreadable},
        {font("pair.ttc#-1"), -1, FaceFailure::Unreadable},
        {font("pair.ttc#1x"), -1, FaceFailure::Unreadable},
        {font("pair.ttc#99999999999"), -1, FaceFailure::Unreadable},
        {font("gone.ttc#1"), -1, FaceFailure::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Width goes through the sized fixture chain and open through a bare face file, so both
        // paths must read the number the same way.
        EXPECT_EQ(WidthOfA(c.path), c.width);
        FTFaceFile faceFile;
        EXPECT_EQ(faceFile.open(c.path.c_str()), c.failure == FaceFailure::None);
        // failure() gives the reason for the last open, None after a success.
        EXPECT_EQ(faceFile.failure(), c.failure);
    }
}

TEST(FTFaceFile, FileWhoseNameEndsInANumberOpensAsItself)
{
    // A file really named with '#1' exists here, so the path opens as itself (face 0, width 96)
    // rather than as face 1 of pair.ttc. The process id keeps concurrent runs from sharing the
    // copy.
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() / ("velmora-" + std::to_string(::getpid()) + "-pair.ttc#1");
    std::filesystem::copy_file(font("pair.ttc"), copy, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(WidthOfA(copy.string()), 96) << "face 0 of the file of that name";
    std::filesystem::remove(copy);
}

// Only faces with outlines open; what went wrong is told in words.
TEST(FTFaceFile, FontsThatCannotBeUsedSayWhy)
{
    const struct {
        std::string path;
        FaceFailure failure;
        const char* says;
    } cases[] = {
        {font("bitmap.bdf"), FaceFailure::NoOutlines, "a bitmap font, without the outlines that logos and text are "
                                                      "drawn from"},
        {font("make_fixtures.py"), FaceFailure::NotAFont, "not a font file that can be read"},
        {font("no-such-font.ttf"), FaceFailure::Unreadable, ""},
        {font(""), FaceFailure::Unreadable, ""},
        {font("pair.ttc#5"), FaceFailure::NoSuchFace, "the file has no face of that number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FTFaceFile faceFile;
        // A good font is opened first, so each case shows that a failed open discards it and
        // resets failure().
        ASSERT_TRUE(faceFile.open(fixtures::kDejaVuSans.c_str()));
        EXPECT_EQ(faceFile.failure(), FaceFailure::None);
        EXPECT_FALSE(faceFile.open(c.path.c_str()));
        EXPECT_EQ(faceFile.handle(), nullptr);
        expectAllCodesUnmapped(faceFile);
        EXPECT_EQ(faceFile.failure(), c.failure);
        // Unreadable has empty text, while each of the other failures has a sentence.
        EXPECT_STREQ(FaceFailureText(c.failure), c.says);
    }
}

TEST(FTSizedFace, NeedsAnOpenFace)
{
    FTFaceFile closed;
    EXPECT_FALSE(closed.open(font("no-such-font.ttf").c_str()));
    FTSizedFace sized(&closed);
    // A sized face over a face file that failed to open cannot be created, and resolution and size
    // then fail too.
    EXPECT_FALSE(sized.create());
    EXPECT_EQ(sized.handle(), nullptr);
    EXPECT_FALSE(sized.setResolutions(96, 96));
    EXPECT_FALSE(sized.setPointSize(90));
    // It still reports the face file it was given.
    EXPECT_EQ(sized.faceFile(), &closed);

    // A null face file gives the same failures.
    FTSizedFace orphan(nullptr);
    EXPECT_FALSE(orphan.create());
    EXPECT_FALSE(orphan.setPointSize(90));
}

TEST(FTSizedFace, SizesAtPointsAndResolution)
{
    FTFaceFile faceFile;
    ASSERT_TRUE(faceFile.open(font("contours.ttf").c_str()));
    FTSizedFace sized(&faceFile);
    ASSERT_TRUE(sized.create());
    // create may be called a second time and succeeds again.
    EXPECT_TRUE(sized.create());
    ASSERT_NE(sized.handle(), nullptr);
    ASSERT_TRUE(sized.setResolutions(96, 96));
    ASSERT_TRUE(sized.setPointSize(90));
    // 90 points at 96 dpi: an em of 120 pixels.
    EXPECT_EQ(sized.handle()->metrics.y_ppem, 120);
    // Changing the resolution after the size rescales at once: 90 points at 72 dpi is 90 pixels
    // per em.
    ASSERT_TRUE(sized.setResolutions(72, 72));
    EXPECT_EQ(sized.handle()->metrics.y_ppem, 90);
}

TEST(FTSizedFace, TwoSizesOfOneFaceEachLoadTheirOwnGlyphs)
{
    FTFaceFile faceFile;
    ASSERT_TRUE(faceFile.open(font("contours.ttf").c_str()));
    FTSizedFace small(&faceFile);
    FTSizedFace large(&faceFile);
    ASSERT_TRUE(small.create() && small.setResolutions(96, 96) && small.setPointSize(36));
    ASSERT_TRUE(large.create() && large.setResolutions(96, 96) && large.setPointSize(72));

    // The large size was set last; the small one must still load small.
    FTGlyphSlot smallSpace(&small);
    ASSERT_TRUE(smallSpace.load(' '));
    FTGlyphSlot largeSpace(&large);
    ASSERT_TRUE(largeSpace.load(' '));
    FTGlyphSlot smallAgain(&small);
    ASSERT_TRUE(smallAgain.load(' '));
    // Each slot loads at its own sized face. The 36-point size gives a 20-pixel space and the
    // 72-point size 40, even right after the larger size was set.
    EXPECT_EQ(smallSpace.advance(), 20 * 64);
    EXPECT_EQ(largeSpace.advance(), 40 * 64);
    EXPECT_EQ(smallAgain.advance(), 20 * 64);
}

TEST(FTGlyphSlot, LoadsScaledGlyphWithMetrics)
{
    FTFaceFile faceFile;
    ASSERT_TRUE(faceFile.open(font("contours.ttf").c_str()));
    FTSizedFace sized(&faceFile);
    ASSERT_TRUE(sized.create() && sized.setResolutions(96, 96) && sized.setPointSize(72));
    FTGlyphSlot slot(&sized);
    EXPECT_EQ(slot.handle(), nullptr);
    // Before any load a slot has no handle and an advance of 0.
    EXPECT_EQ(slot.advance(), 0);
    ASSERT_TRUE(slot.load('E'));
    ASSERT_NE(slot.handle(), nullptr);
    EXPECT_EQ(slot.code(), 'E');
    EXPECT_EQ(slot.sizedFace(), &sized);
    // At 72 points and 96 dpi this fixture has one pixel per unit, so the advance is 96 pixels,
    // written in 26.6.
    EXPECT_EQ(slot.advance(), 96 * 64);
    // The arch spans 0..40 by 0..40 with its control point on top.
    EXPECT_EQ(slot.metrics().xMin, 0);
    EXPECT_EQ(slot.metrics().xMax, 40 * 64);
    EXPECT_EQ(slot.metrics().yMax, 40 * 64);
}

TEST(FTGlyphSlot, FailsWithoutACreatedSizedFace)
{
    FTFaceFile faceFile;
    ASSERT_TRUE(faceFile.open(font("contours.ttf").c_str()));
    FTSizedFace notCreated(&faceFile);
    FTGlyphSlot slot(&notCreated);
    EXPECT_FALSE(slot.load('A'));
    EXPECT_EQ(slot.handle(), nullptr);
    // A failed load still records the code it was asked for, but leaves no handle and a zero
    // advance.
    EXPECT_EQ(slot.code(), 'A');
    EXPECT_EQ(slot.advance(), 0);
    FTGlyphSlot orphan(nullptr);
    EXPECT_FALSE(orphan.load('A'));
}

TEST(FTGlyphTable, HoldsASlotForEveryCodeWhoseGlyphLoads)
{
    fixtures::LoadedFace loaded;
    ASSERT_TRUE(loaded.load(fixtures::kLiberationSans, 90));
    for (int code = 0; code < 256; ++code) {
        FTGlyphSlot* slot = loaded.table->glyph(code);
        ASSERT_NE(slot, nullptr) << code;
        EXPECT_EQ(slot->code(), code);
        EXPECT_NE(slot->handle(), nullptr);
    }
    // Codes outside 0..255 give null rather than a slot.
    EXPECT_EQ(loaded.table->glyph(-1), nullptr);
    EXPECT_EQ(loaded.table->glyph(256), nullptr);
    // Recreating loads afresh.
    FTGlyphSlot* before = loaded.table->glyph('A');
    const int advance = before->advance();
    EXPECT_TRUE(loaded.table->create());
    ASSERT_NE(loaded.table->glyph('A'), nullptr);
    // After create the advance is read through a fresh lookup of 'A', not through the pointer
    // taken before it.
    EXPECT_EQ(loaded.table->glyph('A')->advance(), advance);
}

TEST(FTGlyphTable, WithoutUsableSizedFaceHasNoGlyphs)
{
    FTGlyphTable orphan(nullptr);
    EXPECT_FALSE(orphan.create());
    for (int code = 0; code < 256; ++code)
        ASSERT_EQ(orphan.glyph(code), nullptr);

    // A sized face whose face failed to open: create succeeds, nothing loads.
    FTFaceFile closed;
    FTSizedFace sized(&closed);
    EXPECT_FALSE(sized.create());
    FTGlyphTable table(&sized);
    // A table over an uncreated sized face reports success, yet no code gets a slot because no
    // glyph can load.
    EXPECT_TRUE(table.create());
    for (int code = 0; code < 256; ++code)
        ASSERT_EQ(table.glyph(code), nullptr);
}

}
