#include "Pixels.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// What the frames of `velmora render` show: the clip in step with the
// output's clock and with its own pixels and colours, and motion at the
// same place at the same moment whatever the rate.
namespace {

std::string fixture(const std::string& name)
{
    return std::string(VELMORA_VIDEO_FIXTURES) + "/" + name;
}

struct Outcome {
    int status = -1;
    std::string err;
};

Outcome render(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELMORA_BINARY), QStringList{QStringLiteral("render")} + arguments);
    const bool finished = process.waitForFinished(300000);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError().toStdString()};
}

// Frame n of a file as the ffmpeg tool decodes it, in RGB bytes, top row
// first, after the filters given.
QByteArray decoded(const std::string& file, int n, const std::string& filters)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-i"),
                   QString::fromStdString(file), QStringLiteral("-vf"),
                   QString::fromStdString("select=eq(n\\," + std::to_string(n) + ")," + filters),
                   QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                   QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

// Peak signal-to-noise ratio in dB of a frame's colours against RGB bytes
// of the same size.
double psnr(const Image& frame, const QByteArray& rgb)
{
    if (rgb.size() != static_cast<qsizetype>(frame.width) * frame.height * 3)
        return 0;
    double squares = 0;
    for (int i = 0; i < frame.width * frame.height; ++i) {
        for (int c = 0; c < 3; ++c) {
            const double d = double(frame.rgba[static_cast<std::size_t>(i) * 4 + c])
                           - double(static_cast<std::uint8_t>(rgb[i * 3 + c]));
            squares += d * d;
        }
    }
    const double mse = squares / (3.0 * frame.width * frame.height);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Frame i of a "counted" clip shows a colour whose channels are the
// base-4 digits of i, each as 0, 85, 170 or 255.
int countedFrame(const std::uint8_t* rgb)
{
    const auto digit = [](int level) { return (level + 42) / 85; };
    return digit(rgb[0]) + 4 * digit(rgb[1]) + 16 * digit(rgb[2]);
}

class RenderPicture : public ::testing::Test {
protected:
    QString path(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)); }
    QString write(const std::string& name, const std::string& text) const
    {
        std::ofstream(path(name).toStdString()) << text;
        return path(name);
    }
    // Renders scene into a numbered PNG sequence in folder.
    void renderFrames(const QString& scene, const std::string& folder, const QStringList& options) const
    {
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QString::fromStdString(folder)));
        const Outcome run = render(QStringList{scene, QStringLiteral("-o"), path(folder + "/f%d.png"),
                                               QStringLiteral("--quiet")}
                                   + options);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    Image frame(const std::string& folder, int n) const
    {
        return ReadPng(path(folder + "/f" + std::to_string(n) + ".png").toStdString());
    }

    QTemporaryDir m_dir;
};

// Output frame n at F frames a second shows the clip's frame whose time
// span holds n / F, from the first frame on: each frame of a clip at the
// output's rate once, and at other rates the frame of the moment.
TEST_F(RenderPicture, OutputFrameShowsTheClipFrameOfItsMoment)
{
    const struct {
        const char* clip;
        const char* fps;
        // The clip's frames per output frame, as a fraction.
        int num;
        int den;
    } cases[] = {
        {"counted-25.avi", "25", 1, 1},
        {"counted-30000-1001.avi", "30000/1001", 1, 1},
        {"counted-50.avi", "50", 1, 1},
        {"counted-25.avi", "50", 1, 2},
        {"counted-50.avi", "25", 2, 1},
        {"counted-30000-1001.avi", "25", 1200, 1001},
    };
    constexpr int kFrames = 45;
    int folder = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.clip) + " at " + c.fps);
        const std::string name = "run" + std::to_string(folder++);
        const QString scene = write(name + ".json", R"({"background": ")" + fixture(c.clip) + R"("})");
        renderFrames(scene, name,
                     {QStringLiteral("--fps"), QString::fromLatin1(c.fps), QStringLiteral("--frames"),
                      QString::number(kFrames), QStringLiteral("--size"), QStringLiteral("80x64")});
        for (int n = 0; n < kFrames; ++n) {
            const Image image = frame(name, n);
            ASSERT_EQ(image.width, 80);
            const int expected = static_cast<int>((static_cast<long long>(n) * c.num) / c.den) % 60;
            EXPECT_EQ(countedFrame(image.at(40, 32)), expected) << "output frame " << n;
        }
    }
}

// A lossless clip comes through as its own frames: pixel for pixel where
// the output is the clip's size, and scaled once, bicubic, where it is
// larger.
TEST_F(RenderPicture, LosslessClipKeepsItsPicture)
{
    const QString scene
        = write("scene.json", R"({"stage": [320, 240], "background": ")" + fixture("lossless.mkv") + R"("})");
    const struct {
        const char* size;
        int width;
        int height;
        std::string filters;
        double least;
    } cases[] = {
        {"320x240", 320, 240, "scale=flags=accurate_rnd+full_chroma_int,format=rgb24", 60},
        {"640x480", 640, 480, "scale=640:480:flags=bicubic+accurate_rnd+full_chroma_int,format=rgb24", 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        renderFrames(scene, c.size, {QStringLiteral("--frames"), QStringLiteral("3"), QStringLiteral("--size"),
                                     QString::fromLatin1(c.size)});
        for (int n = 0; n < 3; ++n) {
            const Image image = frame(c.size, n);
            ASSERT_EQ(image.width, c.width);
            ASSERT_EQ(image.height, c.height);
            const double own = psnr(image, decoded(fixture("lossless.mkv"), n, c.filters));
            EXPECT_GE(own, c.least) << "frame " << n;
            // The clip moves, so a match says which frame it is.
            const double other = psnr(image, decoded(fixture("lossless.mkv"), (n + 1) % 3, c.filters));
            EXPECT_LT(other, own - 10) << "frame " << n;
        }
    }
}

// YUV clips come out in their colours by their own tags: a grey stays
// grey to the level, a clip in BT.709 or in full range keeps its colour.
TEST_F(RenderPicture, YuvClipKeepsItsColours)
{
    const struct {
        const char* clip;
        std::vector<int> rgb;
        int tolerance;
    } cases[] = {
        {"grey.mkv", {128, 128, 128}, 0},
        // Made from (200, 60, 120); read by the BT.601 matrix it would be
        // (185, 40, 118), and in limited range far darker.
        {"solid-709.mkv", {196, 58, 119}, 2},
        {"solid-full.mkv", {199, 59, 120}, 2},
    };
    int folder = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        const std::string name = "run" + std::to_string(folder++);
        const QString scene = write(name + ".json", R"({"background": ")" + fixture(c.clip) + R"("})");
        renderFrames(scene, name, {QStringLiteral("--frames"), QStringLiteral("1"), QStringLiteral("--size"),
                                   QStringLiteral("80x64")});
        const Image image = frame(name, 0);
        ASSERT_EQ(image.width, 80);
        const std::uint8_t* centre = image.at(40, 32);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(centre[channel], c.rgb[static_cast<std::size_t>(channel)], c.tolerance) << channel;
        // One colour edge to edge.
        int others = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                others += std::memcmp(image.at(x, y), centre, 3) != 0;
        EXPECT_EQ(others, 0);
    }
}

// Motion counts ticks of the stage's 40 ms clock: one second in, a render
// at 50 frames a second shows the stage exactly as one at 25 does, the
// spin, the crawl and the change of line alike.
TEST_F(RenderPicture, MotionOneSecondInIsTheSameAtAnyRate)
{
    write("lines.txt", "First\nSecond\nThird\nFourth\n");
    const std::string logo = R"("logos": [{"text": "Vm", "spinSpeed": [0, 0, 2]}])";
    const struct {
        std::string name;
        std::string text;
    } cases[] = {
        {"crawl", R"({"file": "lines.txt", "printMethod": "pan", "panSpeed": 10})"},
        {"lines", R"({"file": "lines.txt", "printMethod": "single", "sentenceTime": 10, "fadeIn": false,)"
                  R"( "fadeOut": false})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString scene = write(c.name + ".json", "{" + logo + R"(, "texts": [)" + c.text + "]}");
        for (const char* fps : {"25", "50"}) {
            renderFrames(scene, c.name + fps,
                         {QStringLiteral("--fps"), QString::fromLatin1(fps), QStringLiteral("--frames"),
                          QString::number(2 * std::stoi(fps) + 1), QStringLiteral("--size"), QStringLiteral("180x144")});
        }
        for (const int second : {1, 2}) {
            SCOPED_TRACE(second);
            const Image at25 = frame(c.name + "25", 25 * second);
            const Image at50 = frame(c.name + "50", 50 * second);
            ASSERT_EQ(at25.width, 180);
            EXPECT_EQ(DifferingPixels(at25, at50), 0);
            // The stage has moved since the start.
            EXPECT_GT(DifferingPixels(frame(c.name + "25", 0), at25), 100);
        }
    }
}

// Logo fills are smoothed: their edges carry partial coverage. An outline
// of width 0 is none at all.
TEST_F(RenderPicture, LogoEdgesAreSmoothAndWidthZeroHasNoOutline)
{
    const struct {
        std::string name;
        std::string logo;
        bool drawn;
    } cases[] = {
        {"filled", R"("outlineWidth": 0, "outlineColour": [0, 0, 0, 0], "fillColour": [1, 1, 1, 1])", true},
        {"outlined", R"("outlineWidth": 3, "outlineColour": [1, 1, 1, 1], "fillColour": [1, 1, 1, 0])", true},
        {"none", R"("outlineWidth": 0, "outlineColour": [1, 1, 1, 1], "fillColour": [1, 1, 1, 0])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString scene = write(c.name + ".json", R"({"logos": [{"text": "LOGO", )" + c.logo + "}]}");
        renderFrames(scene, c.name, {QStringLiteral("--frames"), QStringLiteral("1")});
        const Image image = frame(c.name, 0);
        ASSERT_EQ(image.width, 720);
        int full = 0;
        int partial = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const int level = image.at(x, y)[0];
                full += level == 255;
                partial += level > 0 && level < 255;
            }
        }
        if (!c.drawn) {
            EXPECT_EQ(full + partial, 0);
            continue;
        }
        EXPECT_GT(full, 1000);
        // Every edge pixel is partly covered; the letters' edges run to
        // well over a thousand pixels.
        EXPECT_GT(partial, 1000);
    }
}

// Video outputs say their frames are whole frames, not fields, and an
// MP4 has its index before its frames, so that a player on the web can
// start it before it has the whole file.
TEST_F(RenderPicture, VideoOutputsAreProgressiveAndMp4StartsWithItsIndex)
{
    const QString scene = write("scene.json", "{}");
    for (const char* name : {"out.mp4", "out.mov", "out.mkv"}) {
        SCOPED_TRACE(name);
        const Outcome run = render({scene, QStringLiteral("-o"), path(name), QStringLiteral("--frames"),
                                    QStringLiteral("3"), QStringLiteral("--size"), QStringLiteral("64x48"),
                                    QStringLiteral("--quiet")});
        ASSERT_EQ(run.status, 0) << run.err;
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                                QStringLiteral("-show_entries"), QStringLiteral("stream=field_order"),
                                                QStringLiteral("-of"), QStringLiteral("csv=p=0"), path(name)});
        probe.waitForFinished(60000);
        EXPECT_EQ(probe.readAllStandardOutput().trimmed().toStdString(), "progressive");
        if (std::string(name) == "out.mp4") {
            QFile file(path(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const qsizetype index = bytes.indexOf("moov");
            const qsizetype frames = bytes.indexOf("mdat");
            ASSERT_GT(index, 0);
            ASSERT_GT(frames, 0);
            EXPECT_LT(index, frames);
        }
    }
}

}
