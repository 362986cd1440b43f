#include "Pixels.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

// `velmora render SCENE -o -` writes every frame to standard output as
// uncompressed 4:2:0 YUV, in a YUV4MPEG2 stream or, with --format nut, a
// NUT one, for a program that reads frames.
namespace {

struct Outcome {
    int status = -1;
    std::string err;
    QByteArray out;
};

Outcome run(const QString& program, const QStringList& arguments, const QString& folder = QString())
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(300000);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError().toStdString(), process.readAllStandardOutput()};
}

Outcome render(const QStringList& arguments, const QString& folder = QString())
{
    return run(QStringLiteral(VELMORA_BINARY), QStringList{QStringLiteral("render")} + arguments, folder);
}

QStringList args(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* a : list)
        out << QString::fromUtf8(a);
    return out;
}

constexpr qsizetype kFrame = 720 * 576 * 3 / 2;

// A clip, lines of text and a spinning logo: every layer a frame has.
class RenderStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string text = path("lines.txt").toStdString();
        std::ofstream(text) << "Frames for a reader\non standard output\n";
        m_scene = path("scene.json");
        std::ofstream(m_scene.toStdString())
            << R"({"texts": [{"file": ")" << text << R"(", "printMethod": "all", "location": "C", "pointSize": 40,
                              "colour": [1, 0.8, 0.2, 1]}],
                  "logos": [{"text": "Y4M", "spinSpeed": [2, 5, 0], "outlineWidth": 3,
                             "fillColour": [0.2, 0.4, 1, 0.8], "outlineColour": [1, 1, 1, 1]}],
                  "background": ")" << VELMORA_VIDEO_FIXTURES << R"(/three.avi"})";
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    QString m_scene;
};

// The stream: a header with the size, rate, pixel shape and range, then
// each frame. Its pictures are the render's own frames (the PNG frames)
// in BT.601 limited-range YUV: every luma sample within 2 levels of the
// pixel's, every chroma sample of its 2 by 2 pixels' mean. Standard
// output carries nothing else: the summary line goes to standard error.
TEST_F(RenderStream, WritesEveryFrameAsYuv4Mpeg)
{
    // Square pixels, as the PNG frames have.
    const Outcome stream = render({m_scene, QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("--frames"),
                                   QStringLiteral("3"), QStringLiteral("--aspect"), QStringLiteral("5:4")});
    ASSERT_EQ(stream.status, 0) << stream.err;
    EXPECT_NE(stream.err.find("velmora render: wrote standard output: 3 frames"), std::string::npos) << stream.err;
    const QByteArray header = "YUV4MPEG2 W720 H576 F25:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n";
    ASSERT_TRUE(stream.out.startsWith(header)) << stream.out.left(80).toStdString();
    ASSERT_EQ(stream.out.size(), header.size() + 3 * (6 + kFrame));

    const Outcome png = render({m_scene, QStringLiteral("-o"), path("f%d.png"), QStringLiteral("--frames"),
                                QStringLiteral("3"), QStringLiteral("--quiet")});
    ASSERT_EQ(png.status, 0) << png.err;
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const qsizetype at = header.size() + n * (6 + kFrame);
        ASSERT_EQ(stream.out.mid(at, 6), "FRAME\n");
        const auto* yuv = reinterpret_cast<const unsigned char*>(stream.out.constData() + at + 6);
        const Image image = ReadPng(path(("f" + std::to_string(n) + ".png").c_str()).toStdString());
        ASSERT_EQ(image.width, 720);
        ASSERT_EQ(image.height, 576);
        int lumaOff = 0;
        int chromaOff = 0;
        for (int y = 0; y < 576; ++y) {
            for (int x = 0; x < 720; ++x) {
                const unsigned char* p = image.at(x, y);
                const double luma = 16 + (65.481 * p[0] + 128.553 * p[1] + 24.966 * p[2]) / 255;
                lumaOff = std::max(lumaOff, static_cast<int>(std::lround(std::fabs(yuv[y * 720 + x] - luma))));
            }
        }
        for (int y = 0; y < 288; ++y) {
            for (int x = 0; x < 360; ++x) {
                double r = 0, g = 0, b = 0;
                for (int k = 0; k < 4; ++k) {
                    const unsigned char* p = image.at(2 * x + k % 2, 2 * y + k / 2);
                    r += p[0] / 4.0;
                    g += p[1] / 4.0;
                    b += p[2] / 4.0;
                }
                const double u = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
                const double v = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
                chromaOff = std::max(chromaOff, static_cast<int>(std::lround(std::fabs(yuv[720 * 576 + y * 360 + x] - u))));
                chromaOff = std::max(chromaOff,
                                     static_cast<int>(std::lround(std::fabs(yuv[720 * 576 * 5 / 4 + y * 360 + x] - v))));
            }
        }
        EXPECT_LE(lumaOff, 2);
        EXPECT_LE(chromaOff, 2);
    }
}

// A NUT stream carries the same frames, as libavformat reads them back,
// with their size, rate and the pixels' PAL shape.
TEST_F(RenderStream, WritesNutThatFfmpegReads)
{
    const QStringList frames = args({"--frames", "2", "--quiet"});
    const Outcome y4m = render(QStringList{m_scene, QStringLiteral("-o"), QStringLiteral("-")} + frames);
    ASSERT_EQ(y4m.status, 0) << y4m.err;
    const Outcome nut = render(QStringList{m_scene} + args({"-o", "-", "--format", "nut"}) + frames);
    ASSERT_EQ(nut.status, 0) << nut.err;
    {
        std::ofstream(path("out.nut").toStdString(), std::ios::binary).write(nut.out.constData(), nut.out.size());
    }
    const Outcome decoded = run(QStringLiteral("ffmpeg"), args({"-v", "error", "-i"}) + QStringList{path("out.nut")}
                                                              + args({"-f", "rawvideo", "-"}));
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    const qsizetype header = y4m.out.indexOf('\n') + 1;
    ASSERT_EQ(decoded.out.size(), 2 * kFrame);
    for (int n = 0; n < 2; ++n)
        EXPECT_TRUE(decoded.out.mid(n * kFrame, kFrame) == y4m.out.mid(header + n * (6 + kFrame) + 6, kFrame)) << "frame " << n;
    const Outcome probe = run(QStringLiteral("ffprobe"),
                              args({"-v", "error", "-show_entries", "stream=codec_name,width,height,pix_fmt,sample_aspect_ratio,r_frame_rate",
                                    "-of", "default=nw=1"})
                                  + QStringList{path("out.nut")});
    EXPECT_EQ(probe.out.toStdString(),
              "codec_name=rawvideo\nwidth=720\nheight=576\nsample_aspect_ratio=16:15\npix_fmt=yuv420p\nr_frame_rate=25/1\n");
}

// What the stream cannot carry, or what would share standard output with
// it, is refused before anything is drawn, with one line and nothing on
// standard output.
TEST_F(RenderStream, RefusesWhatTheStreamCannotCarry)
{
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {args({"-o", "-", "--alpha"}), "velmora render: -o -: --alpha needs a .png or .mov output (the stream is 4:2:0 YUV)"},
        {args({"-o", "-", "--progress"}),
         "velmora render: -o -: --progress writes to standard output, which carries the frames"},
        {args({"-o", "out.mp4", "--format", "nut"}), "velmora render: out.mp4: --format is for -o - (standard output)"},
        {args({"-o", "-", "--format", "avi"}),
         "velmora render: --format needs yuv4mpeg or nut (see velmora render --help)"},
        {args({"-o", "-", "--data", "guests.csv"}),
         "velmora render: -o -: --data makes a file for each row, and standard output takes one title (give --row N)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome outcome = render(QStringList{m_scene} + c.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, std::string(c.message) + "\n");
        EXPECT_TRUE(outcome.out.isEmpty());
    }
}

// "-" names no file: -n does not look for one called "-", no folder is
// made, and a file of that name in the current folder is left as it was.
TEST_F(RenderStream, NamesNoFile)
{
    {
        std::ofstream(path("-").toStdString()) << "kept";
    }
    const Outcome stream = render({m_scene, QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("-n"),
                                   QStringLiteral("--frames"), QStringLiteral("1"), QStringLiteral("--quiet")},
                                  m_dir.path());
    ASSERT_EQ(stream.status, 0) << stream.err;
    EXPECT_EQ(stream.out.size(), stream.out.indexOf('\n') + 1 + 6 + kFrame);
    QFile kept(path("-"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({QStringLiteral("-"), QStringLiteral("lines.txt"), QStringLiteral("scene.json")}));
}

// A reader that goes away stops the render: it ends, with a failure
// status and a line saying why, rather than drawing on for nobody.
TEST_F(RenderStream, StopsWhenItsReaderGoesAway)
{
    const QString err = path("err.txt");
    const Outcome piped = run(QStringLiteral("bash"),
                              {QStringLiteral("-c"),
                               QStringLiteral("\"$0\" render \"$1\" -o - --frames 100000 --quiet 2>\"$2\" | head -c 1000000 >/dev/null; "
                                              "exit ${PIPESTATUS[0]}"),
                               QStringLiteral(VELMORA_BINARY), m_scene, err});
    EXPECT_NE(piped.status, 0);
    EXPECT_NE(piped.status, -1) << "it ended";
    QFile file(err);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string said = file.readAll().toStdString();
    EXPECT_TRUE(said.find("interrupted by SIGPIPE") != std::string::npos
                || said.find("standard output: cannot write") != std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}
