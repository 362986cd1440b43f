/*
 * Tests for TextBlock: its defaults, how it joins a font path, how loadLines decodes a file,
 * splits it into lines and joins them into one pan line, how a failed load leaves the block as it
 * was, and how the anchor and print-method choices set the row and column. TextFile writes the
 * given bytes to a file in a temporary folder of its own and removes the whole folder when it goes
 * out of scope. The error test adds a FIFO and an oversized file to that folder. Each test builds
 * its own TextBlock, so no state passes from one test to the next.
 */
#include "TextBlock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file of the given bytes in a folder of its own, removed afterwards.
class TextFile {
public:
    // The folder name is the test temporary folder plus the process id and a count bumped before
    // use, so the first TextFile in a process gets a name ending in "-1".
    explicit TextFile(const std::string& bytes)
        // Tests run side by side in processes of their own, each counting
        // from one: the process id keeps their folders apart.
        : m_folder(std::filesystem::path(::testing::TempDir())
                   / ("velmora-text-" + std::to_string(::getpid()) + "-" + std::to_string(++s_count)))
    {
        std::filesystem::create_directories(m_folder);
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any test reads it; binary mode keeps "\r\n" and high bytes exactly as
        // given.
        std::ofstream(path(), std::ios::binary) << bytes;
    }
    // remove_all also takes anything a test added beside lines.txt, such as the FIFO and the
    // oversized file.
    ~TextFile() { std::filesystem::remove_all(m_folder); }

    std::string path() const { return (m_folder / "lines.txt").string(); }
    std::string folder() const { return m_folder.string(); }

private:
    // One counter is shared by every TextFile in the process, so no two of them share a folder.
    static inline int s_count = 0;
    std::filesystem::path m_folder;
};

// fontDir ends in '/', so fontPath is the plain concatenation of fontDir and fontFile with no
// separator added.
TEST(TextBlock, NewBlockHasItsDefaults)
{
    const TextBlock block;
    EXPECT_EQ(block.fontFile, "LiberationSans-Regular.ttf");
    EXPECT_EQ(block.fontDir.back(), '/');
    EXPECT_EQ(block.fontPath, block.fontDir + block.fontFile);
    EXPECT_EQ(block.active, 0);
    EXPECT_EQ(block.text, "hello");
    EXPECT_EQ(block.posX, 50);
    EXPECT_EQ(block.posY, 450);
    EXPECT_EQ(block.colour.red, 1.0f);
    EXPECT_EQ(block.colour.alpha, 1.0f);
    EXPECT_EQ(block.displayAlpha, 0.0f);
    EXPECT_EQ(block.fadeLevel, 0.0f);
    EXPECT_EQ(block.sentenceTicks, 0);
    EXPECT_EQ(block.pointSize, 20);
    EXPECT_TRUE(block.lines.empty());
    EXPECT_EQ(block.location, 1);
    EXPECT_EQ(block.lineIndex, 0);
    EXPECT_EQ(block.sentenceTime, 125);
    EXPECT_EQ(block.printMethod, 0);
    EXPECT_EQ(block.fadeTicks, 25);
    EXPECT_EQ(block.fadeStep, 0.04f);
    EXPECT_EQ(block.panOffset, 0);
    EXPECT_EQ(block.panSpeed, 10);
    EXPECT_EQ(block.fadeIn, 1);
    EXPECT_EQ(block.fadeOut, 1);
}

// A relative name is appended to fontDir, an absolute one is used as it stands, and an empty name
// leaves only the folder.
TEST(TextBlock, FontFileIsOpenedFromTheFontFolderUnlessItIsAbsolute)
{
    TextBlock block;
    block.fontDir = "/fonts/";
    block.fontFile = "face.ttf";
    EXPECT_EQ(block.fullFontPath(), "/fonts/face.ttf");
    block.fontFile = "/elsewhere/other.ttf";
    EXPECT_EQ(block.fullFontPath(), "/elsewhere/other.ttf");
    block.fontFile.clear();
    EXPECT_EQ(block.fullFontPath(), "/fonts/");
}

TEST(TextBlock, LoadLinesReadsUtf8OrLatin1AndSplitsAtAnyLineEnd)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // 1 << 20 is 1,048,576 bytes, which is half the 2 MiB limit, so this line must load in full.
    const std::string longLine(1 << 20, 'x');
    // A single bad or truncated sequence makes the whole file Latin-1, so even the valid
    // "\xC3\xA9" in the first line becomes two characters. The embedded NUL survives because the
    // string is built with an explicit length of 7.
    const Case cases[] = {
        {"CR LF pairs", "ab\r\n\r\ncd\r\n", {"ab", "", "cd"}},
        {"no final line feed", "ab\ncd", {"ab", "cd"}},
        {"empty file", "", {}},
        {"empty middle line", "ab\n\ncd\n", {"ab", "", "cd"}},
        {"one empty line", "\n", {""}},
        {"lone carriage returns end lines too", "a\rb\nc\r", {"a", "b", "c"}},
        {"UTF-8 as it is", "Caf\xC3\xA9 \xC3\xBC" "ber \xC2\xA9\n\xE2\x82\xAC 5", {"Caf\u00E9 \u00FCber \u00A9", "\u20AC 5"}},
        {"byte order mark skipped", "\xEF\xBB\xBF" "Caf\xC3\xA9\n", {"Caf\u00E9"}},
        {"not UTF-8: Latin-1", std::string("a\0b\xe9\xff\n\x80", 7), {std::string("a\0b\u00E9\u00FF", 7), "\u0080"}},
        {"a truncated sequence makes it Latin-1", "Caf\xC3\xA9\n\xE2\x82", {"Caf\u00C3\u00A9", "\u00E2\u0082"}},
        {"tabs kept for the layout", "a\tb\n", {"a\tb"}},
        {"a line of a mebibyte", longLine + "\nend", {longLine, "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextFile file(c.bytes);
        TextBlock block;
        std::string error;
        ASSERT_TRUE(block.loadLines(file.path(), error)) << error;
        EXPECT_EQ(block.lines, c.lines);
        // The pan's one line: the lines joined by a visible gap.
        std::string joined;
        // For {"ab", "", "cd"} the joined text is "ab", three spaces, the empty line, three
        // spaces, then "cd": six spaces in all. An empty file gives an empty text.
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            joined += (i == 0 ? "" : "   ") + c.lines[i];
        EXPECT_EQ(block.text, joined);
    }
}

TEST(TextBlock, SecondLoadReplacesTheFirstAndStartsAtItsFirstLine)
{
    const TextFile first("one\ntwo\nthree\n");
    const TextFile second("four\nfive\n");
    TextBlock block;
    std::string error;
    ASSERT_TRUE(block.loadLines(first.path(), error));
    // These fields are moved off their defaults first, so the asserts below can show that only
    // lines, text and lineIndex are reset by the reload.
    block.lineIndex = 2;
    block.posX = 123;
    block.printMethod = TextBlock::PrintSingleLines;
    ASSERT_TRUE(block.loadLines(second.path(), error));
    EXPECT_EQ(block.lines, (std::vector<std::string>{"four", "five"}));
    EXPECT_EQ(block.text, "four   five");
    EXPECT_EQ(block.lineIndex, 0);
    EXPECT_EQ(block.posX, 123) << "nothing but the lines changes";
    EXPECT_EQ(block.printMethod, TextBlock::PrintSingleLines);
}

TEST(TextBlock, FileThatCannotBeReadIsNamedWithTheReasonAndChangesNothing)
{
    const TextFile good("kept\nlines\n");
    // Files that would never end, or never open, are refused before they
    // are read; so is one whose size alone is past the limit.
    const std::string fifo = good.folder() + "/fifo.txt";
    // Mode 0600 gives the test user read and write access; the expected message shows the FIFO is
    // rejected by its type, without any read blocking.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = good.folder() + "/huge.txt";
    std::ofstream(huge).close();
    // (2 << 20) + 1 is 2,097,153 bytes, one byte past 2 MiB. truncate sets that size without
    // writing any data.
    ASSERT_EQ(::truncate(huge.c_str(), (2 << 20) + 1), 0);
    struct Case {
        std::string path;
        std::string error;
    };
    // Each message takes the form "Cannot read <path>: <reason>.", with the system's reason text
    // for a missing file and for a directory.
    const Case cases[] = {
        {good.folder() + "/missing.txt", "Cannot read " + good.folder() + "/missing.txt: No such file or directory."},
        {good.folder(), "Cannot read " + good.folder() + ": Is a directory."},
        {fifo, "Cannot read " + fifo + ": Not a regular file."},
        {"/dev/zero", "Cannot read /dev/zero: Not a regular file."},
        {"/dev/urandom", "Cannot read /dev/urandom: Not a regular file."},
        {huge, "Cannot read " + huge + ": Larger than the 2 MiB allowed for a text file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TextBlock block;
        std::string error;
        ASSERT_TRUE(block.loadLines(good.path(), error));
        // A non-zero index makes any reset caused by the failed load visible.
        block.lineIndex = 1;
        EXPECT_FALSE(block.loadLines(c.path, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(block.lines, (std::vector<std::string>{"kept", "lines"}));
        EXPECT_EQ(block.text, "kept   lines");
        EXPECT_EQ(block.lineIndex, 1);
    }
}

TEST(TextBlock, AnchorsSetTheirRowAndTheLeftColumnItsMargin)
{
    struct Case {
        int code;
        int posX;
        int posY;
    };
    // Codes 1 to 3 take row 450, codes 4 to 6 row 275, and codes 7 to 9 row 80. Only the left
    // codes 1, 4 and 7 set posX to 50; the others keep 123.
    const Case cases[] = {
        {1, 50, 450}, {2, 123, 450}, {3, 123, 450}, {4, 50, 275}, {5, 123, 275},
        {6, 123, 275}, {7, 50, 80},  {8, 123, 80},  {9, 123, 80},
    };
    for (const Case& c : cases) {
        // Codes run from 1, so code 1 names label index 0.
        SCOPED_TRACE(TextBlock::kLocationLabels[static_cast<std::size_t>(c.code - 1)]);
        TextBlock block;
        block.posX = 123;
        // A posY of 999 matches no row, so every code is shown to overwrite it.
        block.posY = 999;
        block.chooseLocation(c.code);
        EXPECT_EQ(block.location, c.code);
        EXPECT_EQ(block.posX, c.posX);
        EXPECT_EQ(block.posY, c.posY);
    }
}

TEST(TextBlock, TheAnchorOrThePanChosenLastDecidesTheRow)
{
    TextBlock block;
    block.chooseLocation(1);
    // The pan puts its line on row 80 whatever anchor was chosen before, so the last choice wins.
    block.choosePrintMethod(TextBlock::SingleLinePan);
    EXPECT_EQ(block.printMethod, 2);
    EXPECT_EQ(block.posY, 80);
    block.chooseLocation(1);
    EXPECT_EQ(block.posY, 450);
    EXPECT_EQ(block.printMethod, 2);

    block.choosePrintMethod(TextBlock::PrintSingleLines);
    EXPECT_EQ(block.posY, 450) << "only the pan moves the line";
    EXPECT_EQ(block.printMethod, 1);
}

}
