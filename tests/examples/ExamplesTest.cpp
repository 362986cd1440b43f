#include "Pixels.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What a pixel of a rendered example is taken for. The clip is a plasma of
// dark blues, reds and greens, never brighter than 170 in any channel, and
// the guides are grey: a logo fill, light text and the clip each stand
// apart from the rest.
enum class Kind {
    LogoFill,  // orange: strong red, middling green, little blue
    LightText, // red and green both bright: white, cream or pale yellow
    Clip,      // coloured, not black and not grey
};

bool is(Kind kind, const std::uint8_t* p)
{
    const int r = p[0], g = p[1], b = p[2];
    switch (kind) {
    case Kind::LogoFill:
        return r > 170 && g < 190 && r - b > 90;
    case Kind::LightText:
        return r > 200 && g > 200;
    case Kind::Clip:
        return std::max({r, g, b}) > 40 && std::max({r, g, b}) - std::min({r, g, b}) > 25;
    }
    return false;
}

// A box of the 720 by 576 frame, in pixels from the top left. The stage
// fills the frame: stage point (x, y) is pixel (x, 576 - y).
struct Box {
    int x0, y0, x1, y1;
};

int countIn(const Image& image, Kind kind, const Box& box)
{
    int count = 0;
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x)
            count += is(kind, image.at(x, y));
    }
    return count;
}

// Pixels of kind in box on frame: at least atLeast, at most atMost.
struct Check {
    const char* what;
    int frame;
    Kind kind;
    Box box;
    int atLeast;
    int atMost;
};

constexpr int kAny = 720 * 576;
// Near the bottom of the stage, below the bottom row's text and clear of
// every example's logo.
constexpr Box kClipStrip{22, 531, 698, 563};
constexpr int kClipStripArea = (698 - 22) * (563 - 531);
// The bottom row's band, where credits and the crawl run: baselines 80
// above the stage's bottom edge.
constexpr Box kBottomRow{0, 455, 720, 515};

struct Example {
    const char* scene;
    int frames;
    std::vector<Check> checks;
};

// Each example scene, rendered by velmora render straight from the source
// tree, shows what its README entry promises.
TEST(Examples, EachSceneRendersWhatItShows)
{
    const Example examples[] = {
        {"demo.json", 81,
         {
             {"the clip plays behind the stage", 0, Kind::Clip, kClipStrip, kClipStripArea * 9 / 10, kAny},
             {"the logo faces the camera, filled", 20, Kind::LogoFill, {40, 220, 680, 340}, 12000, kAny},
             {"and spins: edge on a half turn later", 50, Kind::LogoFill, {0, 0, 720, 576}, 0, 300},
             {"the first credit stands at the bottom", 20, Kind::LightText, kBottomRow, 1000, kAny},
             {"centred on the stage", 20, Kind::LightText, {0, 455, 200, 515}, 0, 0},
             {"on both sides", 20, Kind::LightText, {520, 455, 720, 515}, 0, 0},
             {"and has faded out", 47, Kind::LightText, kBottomRow, 0, 0},
             {"the next credit is fading in", 64, Kind::LightText, kBottomRow, 0, 0},
             {"and is up", 80, Kind::LightText, kBottomRow, 1000, kAny},
         }},
        {"print-all-lines.json", 1,
         {
             {"the clip plays behind the stage", 0, Kind::Clip, kClipStrip, kClipStripArea * 9 / 10, kAny},
             // Baselines 400 above the bottom edge, then a line height of
             // Liberation Sans at 32 points (49 units) apart.
             {"line 1", 0, Kind::LightText, {40, 150, 600, 172}, 500, kAny},
             {"line 2", 0, Kind::LightText, {40, 199, 600, 221}, 500, kAny},
             {"line 3", 0, Kind::LightText, {40, 248, 600, 270}, 500, kAny},
             {"line 4", 0, Kind::LightText, {40, 297, 600, 319}, 500, kAny},
             {"line 5", 0, Kind::LightText, {40, 346, 600, 368}, 500, kAny},
             {"the lines start at the left margin", 0, Kind::LightText, {0, 0, 50, 576}, 0, 0},
             {"nothing below them", 0, Kind::LightText, {0, 390, 720, 576}, 0, 0},
         }},
        {"print-single-lines.json", 161,
         {
             {"the clip plays behind the stage", 0, Kind::Clip, kClipStrip, kClipStripArea * 9 / 10, kAny},
             {"the first line stands mid-stage", 60, Kind::LightText, {200, 260, 520, 320}, 800, kAny},
             {"a short line, centred: clear of the left", 60, Kind::LightText, {0, 0, 200, 576}, 0, 0},
             {"and of the right", 60, Kind::LightText, {520, 0, 720, 576}, 0, 0},
             {"and has faded out", 124, Kind::LightText, {0, 0, 720, 576}, 0, 0},
             {"the second line is fading in", 132, Kind::LightText, {0, 0, 720, 576}, 0, 0},
             {"the longer second line reaches left", 160, Kind::LightText, {100, 260, 300, 320}, 300, kAny},
             {"and right, centred", 160, Kind::LightText, {420, 260, 620, 320}, 300, kAny},
             {"and stays inside the frame", 160, Kind::LightText, {0, 0, 100, 576}, 0, 0},
             {"on both sides", 160, Kind::LightText, {620, 0, 720, 576}, 0, 0},
         }},
        {"single-line-pan.json", 121,
         {
             {"the clip plays behind the stage", 0, Kind::Clip, kClipStrip, kClipStripArea * 9 / 10, kAny},
             {"the line starts beyond the stage", 0, Kind::LightText, kBottomRow, 0, 0},
             {"it enters from the right", 60, Kind::LightText, {380, 455, 720, 515}, 600, kAny},
             {"not yet on the left", 60, Kind::LightText, {0, 455, 370, 515}, 0, 0},
             {"and crawls left along the bottom", 120, Kind::LightText, {0, 455, 370, 515}, 600, kAny},
             {"nowhere else", 120, Kind::LightText, {0, 0, 720, 450}, 0, 0},
         }},
        {"lower-third.json", 1,
         {
             {"the clip plays behind the stage", 0, Kind::Clip, kClipStrip, kClipStripArea * 9 / 10, kAny},
             // Filled from the sheet's first row: "Ada Lovelace" above "Analyst, London".
             {"the name stands at the bottom left", 0, Kind::LightText, {40, 440, 320, 470}, 800, kAny},
             {"and stops short of the middle", 0, Kind::LightText, {340, 380, 720, 576}, 0, 0},
         }},
        {"spin-and-pivot.json", 91,
         {
             {"the clip plays behind the stage", 0, Kind::Clip, kClipStrip, kClipStripArea * 9 / 10, kAny},
             {"upright at the start", 0, Kind::LogoFill, {280, 230, 540, 365}, 5000, kAny},
             {"a quarter turn about the pivot stands it on end", 45, Kind::LogoFill, {170, 310, 320, 576}, 5000, kAny},
             {"left of the centre", 45, Kind::LogoFill, {360, 0, 720, 576}, 0, 0},
         }},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Example& example : examples) {
        SCOPED_TRACE(example.scene);
        const QString scene = QStringLiteral(VELMORA_SOURCE_DIR "/examples/") + QString::fromLatin1(example.scene);
        const QString frames = folder.filePath(QString::fromLatin1(example.scene) + QStringLiteral("-%04d.png"));
        QProcess render;
        render.start(QStringLiteral(VELMORA_BINARY),
                     {QStringLiteral("render"), scene, QStringLiteral("-o"), frames, QStringLiteral("--frames"),
                      QString::number(example.frames), QStringLiteral("--size"), QStringLiteral("720x576"),
                      QStringLiteral("--quiet")});
        ASSERT_TRUE(render.waitForFinished(300000));
        ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
        EXPECT_EQ(render.readAllStandardError().toStdString(), "") << "an example renders without a warning";
        for (const Check& check : example.checks) {
            SCOPED_TRACE(check.what);
            const Image image = ReadPng(QString::asprintf(qPrintable(frames), check.frame).toStdString());
            ASSERT_EQ(image.width, 720);
            ASSERT_EQ(image.height, 576);
            const int count = countIn(image, check.kind, check.box);
            EXPECT_GE(count, check.atLeast) << "frame " << check.frame;
            EXPECT_LE(count, check.atMost) << "frame " << check.frame;
        }
    }
}

}
