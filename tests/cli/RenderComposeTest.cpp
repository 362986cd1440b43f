#include "Pixels.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

// Where the stage fills the frame at rest, `velmora render` composes its
// frames on the processor; with VELMORA_COMPOSITE=0 it draws them with
// OpenGL, laying over the logo drawn on the processor. Both make the same
// pictures.
namespace {

std::string fixture(const std::string& name)
{
    return std::string(VELMORA_VIDEO_FIXTURES) + "/" + name;
}

class RenderCompose : public ::testing::Test {
protected:
    QString path(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)); }
    QString write(const std::string& name, const std::string& text) const
    {
        std::ofstream(path(name).toStdString()) << text;
        return path(name);
    }
    // Runs velmora render on scene to output, composed or all with OpenGL,
    // and with OpenGL's drivers or without any; the exit status and
    // standard error.
    std::pair<int, std::string> run(const QString& scene, const QString& output, bool composite,
                                    const QStringList& options, bool drivers = true) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELMORA_COMPOSITE"), composite ? QStringLiteral("1") : QStringLiteral("0"));
        // An empty folder of EGL vendors: no drawing context can be made.
        if (!drivers)
            environment.insert(QStringLiteral("__EGL_VENDOR_LIBRARY_DIRS"), m_dir.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VELMORA_BINARY),
                      QStringList{QStringLiteral("render"), scene, QStringLiteral("-o"), output, QStringLiteral("--quiet")}
                          + options);
        if (!process.waitForFinished(300000))
            return {-1, "did not finish"};
        return {process.exitCode(), process.readAllStandardError().toStdString()};
    }
    void render(const QString& scene, const QString& output, bool composite, const QStringList& options) const
    {
        const auto [status, error] = run(scene, output, composite, options);
        ASSERT_EQ(status, 0) << error;
    }

    QTemporaryDir m_dir;
};

// The largest difference of any channel of any pixel.
int largestDifference(const Image& a, const Image& b)
{
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
        return 256;
    int largest = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        largest = std::max(largest, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return largest;
}

// Every example, and a scene for each thing a frame holds, rendered both
// ways for some frames, agree within 2 levels in every channel of every
// pixel: the clip scaled to the frame, text printed, faded and crawled,
// spinning logos, the bars round a stage of another shape, and frames
// that keep their alpha.
TEST_F(RenderCompose, ComposedFramesAreTheFramesOpenGlDraws)
{
    const std::string examples = std::string(VELMORA_SOURCE_DIR) + "/examples/";
    const std::string clip = fixture("three.avi");
    const std::string text = path("lines.txt").toStdString();
    std::ofstream(text) << "Composed on the processor\nand laid over the clip\n";
    const std::string titled = R"({"texts": [{"file": ")" + text
        + R"(", "printMethod": "all", "location": "TL", "colour": [1, 1, 0.6, 0.9]},
                                 {"file": ")" + text + R"(", "printMethod": "pan", "colour": [0.4, 1, 1, 1]}],
            "logos": [{"text": "Velmora", "spinSpeed": [3, 7, 0], "outlineWidth": 3,
                       "fillColour": [1, 0.5, 0.1, 0.7], "outlineColour": [0.3, 0.6, 1, 1]}],
            "background": ")" + clip + R"("})";
    const struct {
        const char* what;
        std::string scene;
        QStringList options;
    } cases[] = {
        {"demo", examples + "demo.json", {}},
        {"print-all-lines", examples + "print-all-lines.json", {}},
        {"print-single-lines", examples + "print-single-lines.json", {}},
        {"single-line-pan", examples + "single-line-pan.json", {}},
        {"spin-and-pivot", examples + "spin-and-pivot.json", {}},
        {"a small clip scaled to the frame", write("clip.json", R"({"background": ")" + clip + R"("})").toStdString(), {}},
        {"text, a crawl and a logo over the clip", write("titled.json", titled).toStdString(), {}},
        {"bars round the stage", write("bars.json", titled).toStdString(), {QStringLiteral("--size"), QStringLiteral("800x500")}},
        {"alpha kept", write("alpha.json", titled).toStdString(), {QStringLiteral("--alpha")}},
        {"fades", write("fades.json", R"({"texts": [{"file": ")" + text
                                            + R"(", "printMethod": "single", "sentenceTime": 6, "fadeStep": 0.3,
                                               "location": "C"}]})").toStdString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString scene = QString::fromStdString(c.scene);
        const QStringList options = c.options + QStringList{QStringLiteral("--frames"), QStringLiteral("7")};
        render(scene, path(std::string(c.what) + "-composed-%d.png"), true, options);
        render(scene, path(std::string(c.what) + "-drawn-%d.png"), false, options);
        for (int n = 0; n < 7; ++n) {
            const Image composed = ReadPng(path(std::string(c.what) + "-composed-" + std::to_string(n) + ".png").toStdString());
            const Image drawn = ReadPng(path(std::string(c.what) + "-drawn-" + std::to_string(n) + ".png").toStdString());
            ASSERT_GT(drawn.width, 0);
            EXPECT_LE(largestDifference(composed, drawn), 2) << "frame " << n;
        }
    }
}

// Composed frames need no drawing context: a scene of text, a logo and a
// clip renders where none can be made, to the PNG and MP4 outputs, with
// the same pixels as where one can. Frames OpenGL has to draw (the wide
// framing) need one.
TEST_F(RenderCompose, ComposedFramesNeedNoDrawingContext)
{
    const std::string text = path("credits.txt").toStdString();
    std::ofstream(text) << "No context\nneeded\n";
    const std::string titles = R"({"texts": [{"file": ")" + text + R"(", "printMethod": "all"}],
                                   "logos": [{"text": "3D", "spinSpeed": [2, 5, 1], "outlineWidth": 3,
                                              "fillColour": [1, 0.2, 0.1, 1]}],
                                   "background": ")" + fixture("solid-full.mkv") + R"("})";
    const QString scene = write("titles.json", titles);
    const QStringList frames{QStringLiteral("--frames"), QStringLiteral("3")};
    for (const char* output : {"titles-%d.png", "titles.mp4"}) {
        SCOPED_TRACE(output);
        const auto [status, error] = run(scene, path(std::string("bare-") + output), true, frames, false);
        EXPECT_EQ(status, 0) << error;
    }
    render(scene, path("with-drivers-%d.png"), true, frames);
    for (int n = 0; n < 3; ++n) {
        const Image bare = ReadPng(path("bare-titles-" + std::to_string(n) + ".png").toStdString());
        const Image drawn = ReadPng(path("with-drivers-" + std::to_string(n) + ".png").toStdString());
        ASSERT_GT(drawn.countBrighterThan(200), 50);
        // The logo's red fill is there.
        int red = 0;
        for (std::size_t i = 0; i < drawn.rgba.size(); i += 4)
            red += drawn.rgba[i] > 200 && drawn.rgba[i + 1] < 120;
        ASSERT_GT(red, 1000);
        EXPECT_EQ(bare.rgba, drawn.rgba) << "frame " << n;
    }
    const auto [status, error] = run(scene, path("wide.png"), true, frames + QStringList{QStringLiteral("--framing"), QStringLiteral("wide")}, false);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(error.rfind("velmora render: cannot draw without a window: ", 0), 0u) << error;
}


// The frames before a last-frame picture are composed into no pixels,
// yet everything moves on as in frames that are kept: the last frame is
// the same, byte for byte, as the last of the sequence, with a spinning
// logo, lines fading in turn, a crawl and the clip.
TEST_F(RenderCompose, TheLastFrameIsTheSequencesLast)
{
    const std::string text = path("lines.txt").toStdString();
    std::ofstream(text) << "One\nTwo\nThree\n";
    const QString scene = write("moving.json", R"({"texts": [{"file": ")" + text + R"(", "printMethod": "single",
                                                              "sentenceTime": 4, "fadeStep": 0.3, "location": "C"},
                                                             {"file": ")" + text + R"(", "printMethod": "pan"}],
                                                   "logos": [{"text": "Last", "spinSpeed": [3, 7, 1], "outlineWidth": 2}],
                                                   "background": ")" + fixture("three.avi") + R"("})");
    const QStringList options{QStringLiteral("--frames"), QStringLiteral("23")};
    render(scene, path("last.png"), true, options);
    render(scene, path("all-%d.png"), true, options);
    const Image last = ReadPng(path("last.png").toStdString());
    ASSERT_GT(last.countBrighterThan(200), 100) << "the logo and the lines are there";
    EXPECT_EQ(last.rgba, ReadPng(path("all-22.png").toStdString()).rgba);
}

}
