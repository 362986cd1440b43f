#include "FTGlyphSlot.h"
#include "FTGlyphVectorizer.h"
#include "GlyphFixtures.h"
#include "GlyphTessCallbacks.h"
#include "GlyphTessellator.h"
#include "WholeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Counts what GLU hands back without drawing, so no GL context is needed.
struct CountingCallbacks : GlyphTessCallbacks {
    int vertices = 0;
    void begin(unsigned) override {}
    void vertex(const GlyphPoint*) override { ++vertices; }
    void end() override {}
    void error(unsigned) override {}
};

class BadFonts : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("velmora-bad-fonts-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        std::ifstream in(fixtures::kLiberationSans, std::ios::binary);
        m_font.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_GT(m_font.size(), 10000u);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path m_dir;
    std::string m_font;
};

void expectUnopened(FTFaceFile& faceFile, const std::string& path)
{
    EXPECT_FALSE(faceFile.open(path.c_str())) << path;
    EXPECT_EQ(faceFile.handle(), nullptr);
    for (int code = 0; code < 256; ++code)
        ASSERT_EQ(faceFile.glyphIndex(code), 0u) << path << " code " << code;
}

// Either the file does not open, as a missing one does, or it opens and
// every glyph either fails to load or goes safely through the whole road
// of a logo glyph.
void expectOpensSafelyOrNotAtAll(const std::string& path)
{
    SCOPED_TRACE(path);
    fixtures::LoadedFace face;
    if (!face.faceFile.open(path.c_str())) {
        expectUnopened(face.faceFile, path);
        return;
    }
    face.sizedFace = std::make_unique<FTSizedFace>(&face.faceFile);
    if (!face.sizedFace->create() || !face.sizedFace->setResolutions(96, 96) || !face.sizedFace->setPointSize(90))
        return;
    face.table = std::make_unique<FTGlyphTable>(face.sizedFace.get());
    ASSERT_TRUE(face.table->create());
    for (int code = 0; code < 256; ++code) {
        FTGlyphSlot* slot = face.table->glyph(code);
        if (!slot)
            continue;
        FTGlyphVectorizer vectorizer;
        vectorizer.setPrecision(4.0);
        if (!vectorizer.init(slot)) {
            EXPECT_EQ(vectorizer.contourCount(), 0);
            continue;
        }
        ASSERT_TRUE(vectorizer.vectorize());
        for (int i = 0; i < vectorizer.contourCount(); ++i)
            ASSERT_GE(vectorizer.contour(i)->count, 2);
        CountingCallbacks counting;
        g_currentTessCallbacks = &counting;
        EXPECT_TRUE(GlyphTessellator(&vectorizer).tessellate());
        EXPECT_EQ(g_currentTessCallbacks, nullptr);
    }
}

TEST_F(BadFonts, MissingEmptyAndRandomFilesDoNotOpen)
{
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    // An sfnt header promising tables the file does not have.
    const std::string header = m_font.substr(0, 12);
    for (const std::string& path : {(m_dir / "missing.ttf").string(), write("empty.ttf", ""),
                                    write("noise.ttf", noise), write("header.ttf", header)}) {
        FTFaceFile faceFile;
        // Opened on a good face first, so that a failed open has to clear.
        ASSERT_TRUE(faceFile.open(fixtures::kLiberationSans.c_str()));
        expectUnopened(faceFile, path);
    }
}

TEST_F(BadFonts, TruncatedFontsFailSafely)
{
    for (std::size_t length : {std::size_t{100}, std::size_t{1000}, m_font.size() / 4, m_font.size() / 2,
                               m_font.size() - 4096})
        expectOpensSafelyOrNotAtAll(write("cut-" + std::to_string(length) + ".ttf", m_font.substr(0, length)));
}

TEST_F(BadFonts, CorruptedFontsFailSafely)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        std::string bytes = m_font;
        // Past the table directory, so that the face usually still opens
        // and the damage lands in the tables themselves.
        std::uniform_int_distribution<std::size_t> where(512, bytes.size() - 1);
        for (int k = 0; k < 400; ++k)
            bytes[where(random)] = static_cast<char>(random());
        expectOpensSafelyOrNotAtAll(write("noisy-" + std::to_string(seed) + ".ttf", bytes));
    }
}

// A face is read from the file's bytes in memory. A font file truncated
// in place while its face is open, as cp over it does for a moment, leaves
// the open face whole: its glyphs load and outline as before, where a face
// read from a mapping of the file would be killed by SIGBUS. Opened again,
// the file is what it now is.
TEST_F(BadFonts, FileTruncatedUnderAnOpenFaceChangesNothingUntilItIsOpenedAgain)
{
    const std::string path = write("in-use.ttf", m_font);
    fixtures::LoadedFace before;
    ASSERT_TRUE(before.load(path, 90));
    for (const std::size_t length : {std::size_t{0}, m_font.size() / 3}) {
        SCOPED_TRACE(length);
        fixtures::LoadedFace face;
        ASSERT_TRUE(face.faceFile.open(path.c_str()));
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0);
        face.sizedFace = std::make_unique<FTSizedFace>(&face.faceFile);
        ASSERT_TRUE(face.sizedFace->create() && face.sizedFace->setResolutions(96, 96)
                    && face.sizedFace->setPointSize(90));
        face.table = std::make_unique<FTGlyphTable>(face.sizedFace.get());
        ASSERT_TRUE(face.table->create());
        for (const int code : {'A', 'g', '@'}) {
            FTGlyphVectorizer now;
            FTGlyphVectorizer then;
            ASSERT_TRUE(now.init(face.table->glyph(code)) && now.vectorize());
            ASSERT_TRUE(then.init(before.table->glyph(code)) && then.vectorize());
            ASSERT_EQ(now.contourCount(), then.contourCount()) << char(code);
            for (int c = 0; c < now.contourCount(); ++c) {
                ASSERT_EQ(now.contour(c)->count, then.contour(c)->count);
                for (int p = 0; p < now.contour(c)->count; ++p) {
                    EXPECT_EQ(now.contour(c)->points[p].x, then.contour(c)->points[p].x);
                    EXPECT_EQ(now.contour(c)->points[p].y, then.contour(c)->points[p].y);
                }
            }
        }
        if (length == 0) {
            FTFaceFile again;
            EXPECT_FALSE(again.open(path.c_str()));
            EXPECT_EQ(again.failure(), FaceFailure::NotAFont);
        } else {
            expectOpensSafelyOrNotAtAll(path);
        }
        std::ofstream(path, std::ios::binary) << m_font;
    }
}

// Files that are no regular file are refused before a byte of them is
// read (a FIFO would wait for a writer without end), and so is one whose
// size alone is past the limit.
TEST_F(BadFonts, FifosDevicesAndHugeFilesAreRefusedUnread)
{
    const std::string fifo = (m_dir / "fifo.ttf").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = write("huge.ttf", m_font);
    ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(kFontFileLimit) + 1), 0);
    struct Case {
        std::string path;
        FaceFailure failure;
        std::string text;
    };
    const Case cases[] = {
        {fifo, FaceFailure::NotAFile, "not a regular file"},
        {"/dev/zero", FaceFailure::NotAFile, "not a regular file"},
        {huge, FaceFailure::TooLarge, "larger than the 128 MiB allowed for a font file"},
        {fifo + "#1", FaceFailure::NotAFile, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FTFaceFile faceFile;
        ASSERT_TRUE(faceFile.open(fixtures::kLiberationSans.c_str()));
        expectUnopened(faceFile, c.path);
        EXPECT_EQ(faceFile.failure(), c.failure);
        EXPECT_EQ(FaceFailureText(faceFile.failure()), c.text);
    }
}

}
