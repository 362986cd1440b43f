/*
 * Checks that OutputPath::Parse sorts a path into an output kind by its lower-cased extension and
 * any printf-style frame number, and that a parsed pattern both writes frame names and reads their
 * index back. Each test calls Parse afresh, so no state is shared between them.
 */
#include "OutputPath.h"

#include <gtest/gtest.h>

namespace {

// Only a png may carry a number, and only one plain %d with optional width. A dot in a directory
// name is not an extension. A bare "-" alone means a stream.
TEST(OutputPath, KindFromNameAndPattern)
{
    struct Case {
        const char* path;
        OutputKind kind;
    };
    const Case cases[] = {
        {"last.png", OutputKind::LastFramePng},
        {"dir.v2/LAST.PNG", OutputKind::LastFramePng},
        {"frames/f%04d.png", OutputKind::PngSequence},
        {"frames/f%d.png", OutputKind::PngSequence},
        {"out.mp4", OutputKind::H264},
        {"out.mkv", OutputKind::H264},
        {"out.mov", OutputKind::ProRes},
        {"out.avi", OutputKind::Unknown},
        {"noextension", OutputKind::Unknown},
        {"dir.png/out", OutputKind::Unknown},
        {"f%04d.mp4", OutputKind::Unknown},
        {"f%s.png", OutputKind::Unknown},
        {"f%n.png", OutputKind::Unknown},
        {"f%d%d.png", OutputKind::Unknown},
        {"f%x.png", OutputKind::Unknown},
        {"trail%.png", OutputKind::Unknown},
        {"-", OutputKind::Stream},
        {"./-", OutputKind::Unknown},
        {"-.mp4", OutputKind::H264},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputPath::Parse(c.path).kind, c.kind) << c.path;
}

TEST(OutputPath, ExtensionIsKeptInLowerCase)
{
    EXPECT_EQ(OutputPath::Parse("OUT.MKV").kind, OutputKind::H264);
    EXPECT_EQ(OutputPath::Parse("OUT.MKV").extension, "mkv");
    EXPECT_EQ(OutputPath::Parse("a.b/Take.Mp4").extension, "mp4");
    EXPECT_EQ(OutputPath::Parse("f%03d.PNG").extension, "png");
}

TEST(OutputPath, FrameNamesExpandOnlyTheNumber)
{
    // "%%" becomes a single "%". The width pads but never truncates, so 123456 keeps all six
    // digits.
    const OutputPath zero = OutputPath::Parse("out/100%%_f%04d.png");
    ASSERT_EQ(zero.kind, OutputKind::PngSequence);
    EXPECT_EQ(zero.frameName(0), "out/100%_f0000.png");
    EXPECT_EQ(zero.frameName(123456), "out/100%_f123456.png");
    // Without a zero flag the width pads with spaces, so 7 becomes "f  7.png".
    EXPECT_EQ(OutputPath::Parse("f%3d.png").frameName(7), "f  7.png");
    EXPECT_EQ(OutputPath::Parse("f%d.png").frameName(12), "f12.png");
    EXPECT_EQ(OutputPath::Parse("50%%.png").path, "50%.png");
}

// A name is a frame's only as frameName spells it.
TEST(OutputPath, FrameIndexReadsBackOnlyFrameNames)
{
    struct Case {
        const char* pattern;
        const char* name;
        int index;
    };
    // An index is accepted only if frameName would spell it exactly that way. "f42" lacks the
    // four-digit padding, "f01" is not how %d writes 1, and "f+042" has a sign. A number too large
    // to read also fails. Each failure gives -1.
    const Case cases[] = {
        {"out/f%04d.png", "out/f0042.png", 42},
        {"out/f%04d.png", "out/f123456.png", 123456},
        {"out/f%04d.png", "out/f42.png", -1},
        {"out/f%04d.png", "out/f+042.png", -1},
        {"out/f%04d.png", "out/f.png", -1},
        {"out/f%04d.png", "out/g0042.png", -1},
        {"out/f%04d.png", "out/f0042.png.tmp", -1},
        {"f%3d.png", "f  7.png", 7},
        {"f%3d.png", "f007.png", -1},
        {"f%d.png", "f0.png", 0},
        {"f%d.png", "f01.png", -1},
        {"f%d.png", "f99999999999.png", -1},
        {"last.png", "last.png", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputPath::Parse(c.pattern).frameIndex(c.name), c.index) << c.pattern << " " << c.name;
}

}
