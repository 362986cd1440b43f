/*
 * Runs the built binary's render subcommand as a child process and checks its exit status, its
 * stderr and the files it leaves behind. Each test writes a scene into the fixture's temporary
 * folder and calls render with command-line arguments. It then reads the PNGs back through ReadPng
 * and the pixel helpers, or inspects videos through ffprobe. Failing runs must give a single
 * stderr line and leave no output. Successful runs are checked for size, pixel colours, frame
 * counts, warnings and byte-for-byte repeatability.
 */
#include "Pixels.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <fstream>

namespace {

// Status stays -1 for a process that did not exit normally, so a crash never matches an expected
// exit code.
struct Outcome {
    int status = -1;
    std::string err;
};

// Puts "render" before the given arguments. Stdin gets data only when input is non-empty, and the
// call waits up to two minutes for the child to exit.
Outcome render(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(QStringLiteral(VELMORA_BINARY), QStringList{QStringLiteral("render")} + arguments);
    process.waitForStarted();
    if (!input.isEmpty())
        process.write(input);
    // Closing stdin lets a scene read from "-" see the end of its input instead of waiting until
    // the timeout.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    // The exit code counts only on a normal exit; a crash is reported as -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError().toStdString()};
}

// Asks ffprobe for the given entries of the first video stream. -count_frames makes nb_read_frames
// come from decoding. csv=p=0 prints the values comma-separated with no section name, e.g.
// "h264,yuv420p,10".
std::string probe(const QString& file, const QString& entries)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"), entries,
                   QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    process.waitForFinished(60000);
    return process.readAllStandardOutput().trimmed().toStdString();
}

class RenderCommand : public ::testing::Test {
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // The ofstream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any render reads it.
    QString write(const char* name, const std::string& text) const
    {
        std::ofstream(path(name).toStdString()) << text;
        return path(name);
    }
    // Hidden files are listed too, so a leftover temporary whose name starts with '.' would show
    // up in the comparisons.
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
};

// Counts newline characters: a message with no trailing newline counts as 0 lines, and "a\nb\n"
// counts as 2.
int lineCount(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Every failure gives its exit status and one line on stderr naming what
// is wrong; nothing is left under the output's name.
TEST_F(RenderCommand, FailuresGiveTheirStatusAndOneLine)
{
    // Here "says" is a substring the message must contain, and "extra" holds arguments appended
    // after the default output options.
    struct Case {
        const char* name;
        std::string scene;
        QStringList extra;
        int status;
        std::string says;
    };
    // Every case expects status 2 except odd size H.264, which gets past argument checks and fails
    // with 1 while writing.
    const Case cases[] = {
        {"not JSON", "{camera:", {}, 2, "not valid JSON"},
        {"top level not an object", "[1, 2]", {}, 2, "expected a JSON object"},
        {"unknown key", R"({"cameras": {}})", {}, 2, "cameras: unknown key"},
        {"unknown camera key", R"({"camera": {"tilt": 1}})", {}, 2, "camera.tilt: unknown key"},
        {"wrong type", R"({"camera": {"zoom": "near"}})", {}, 2, "camera.zoom: expected a number"},
        {"camera not an object", R"({"camera": 3})", {}, 2, "camera: expected an object"},
        {"out of range", R"({"camera": {"panX": 1e12}})", {}, 2, "camera.panX: out of range"},
        {"logos not an array", R"({"logos": {}})", {}, 2, "logos: expected an array"},
        {"logo value out of range", R"({"logos": [{"scale": 9}]})", {}, 2, "logos[0].scale: out of range"},
        {"logo colour too short", R"({"logos": [{}, {"fillColour": [1, 0, 0]}]})", {}, 2,
         "logos[1].fillColour: expected an array of 4 numbers"},
        {"unknown face", R"({"logos": [{"face": "No Such Face Anywhere"}]})", {}, 2,
         "logos[0].face: no installed TrueType face"},
        {"current logo missing", R"({"logos": [{}], "currentLogo": 1})", {}, 2, "currentLogo: out of range"},
        {"texts not an array", R"({"texts": {}})", {}, 2, "texts: expected an array"},
        {"text value out of range", R"({"texts": [{}, {"pointSize": 51}]})", {}, 2, "texts[1].pointSize: out of range"},
        {"background missing", R"({"background": "absent.avi"})", {}, 2, "absent.avi: no such file"},
        {"background not a video", R"({"background": "scene.json"})", {}, 2, "scene.json: not a video file"},
        {"background not a string", R"({"background": ["a.avi"]})", {}, 2, "background: expected a string"},
        {"no frames", "{}", {"--frames", "0"}, 2, "--frames"},
        {"bad size", "{}", {"--size", "720by576"}, 2, "--size"},
        {"bad fps", "{}", {"--fps", "-3"}, 2, "--fps"},
        {"unknown option", "{}", {"--sharp"}, 2, "unknown option --sharp"},
        {"alpha in H.264", "{}", {"--alpha", "-o", "x.mp4"}, 2, "--alpha needs"},
        {"odd size H.264", "{}", {"--size", "721x576", "-o", "PLACE/odd.mp4"}, 1, "even width and height"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same scene.json is overwritten for each case, so its path in messages is always the
        // same.
        const QString scene = write("scene.json", c.scene);
        // The default output is out.png; a case's own -o comes later in the list.
        QStringList arguments{scene, QStringLiteral("-o"), path("out.png"), QStringLiteral("--quiet")};
        // Each argument is copied so that PLACE can be replaced with the temporary folder, which
        // puts odd.mp4 where the check after the run looks.
        for (QString argument : c.extra)
            arguments << argument.replace(QStringLiteral("PLACE"), m_dir.path());
        const Outcome run = render(arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Only errors from scene content (status 2, no extra arguments) must name the scene path;
        // errors about options need not.
        const bool aboutTheScene = c.status == 2 && c.extra.isEmpty();
        if (aboutTheScene) {
            EXPECT_NE(run.err.find(scene.toStdString()), std::string::npos) << run.err;
        }
        // Both outputs are checked after every case, so no failure may leave a file under either
        // name.
        EXPECT_FALSE(QFile::exists(path("out.png")));
        EXPECT_FALSE(QFile::exists(path("odd.mp4")));
    }
}

// A scene file that cannot be opened counts as a bad scene (2), not as a failed write (1).
TEST_F(RenderCommand, MissingSceneFileIsABadScene)
{
    const Outcome run = render({path("absent.json"), QStringLiteral("-o"), path("out.png")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("absent.json: cannot open"), std::string::npos) << run.err;
}

TEST_F(RenderCommand, UnwritableOutputFailsWithNothingLeftBehind)
{
    const QString scene = write("scene.json", "{}");
    // Each output sits in a folder that does not exist, covering a single PNG, a video and a
    // numbered sequence; all must fail with 1.
    for (const char* name : {"missing/out.png", "missing/out.mp4", "missing/f%03d.png"}) {
        SCOPED_TRACE(name);
        const Outcome run = render({scene, QStringLiteral("-o"), path(name), QStringLiteral("--frames"), QStringLiteral("2")});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("missing/"), std::string::npos) << run.err;
    }
    // Afterwards scene.json is the only file in the folder, so no partial or hidden output
    // survives.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("scene.json")});
}

TEST_F(RenderCommand, WritesTheLastFrameAsPng)
{
    const QString scene = write("scene.json", R"({"camera": {"panX": 40, "rotY": 10}})");
    // With three frames and one .png name, the image holds the last frame at the default 720 by
    // 576 size.
    const Outcome run = render({scene, QStringLiteral("-o"), path("last.png"), QStringLiteral("--frames"), QStringLiteral("3")});
    ASSERT_EQ(run.status, 0) << run.err;
    const Image image = ReadPng(path("last.png").toStdString());
    ASSERT_EQ(image.width, 720);
    ASSERT_EQ(image.height, 576);
    // The camera repeats the scene's panX 40 and rotY 10, so the drawn-segment check only passes
    // if the render used those values.
    StageCamera camera;
    camera.m_panX = 40;
    camera.m_rotY = 10;
    EXPECT_TRUE(SegmentIsDrawn(image, camera, 0, 0, 720, 576, 15));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("last.png"), QStringLiteral("scene.json")}));
}

TEST_F(RenderCommand, SceneFromStandardInputAndSizeAndGuides)
{
    // "-" reads the scene from standard input, which render feeds with the JSON given after the
    // argument list.
    const Outcome run = render({QStringLiteral("-"), QStringLiteral("-o"), path("small.png"), QStringLiteral("--size"),
                            QStringLiteral("360x288"), QStringLiteral("--frames"), QStringLiteral("1"),
                            QStringLiteral("--no-guides")},
                           R"({"camera": {"zoom": 10}})");
    ASSERT_EQ(run.status, 0) << run.err;
    const Image image = ReadPng(path("small.png").toStdString());
    EXPECT_EQ(image.width, 360);
    EXPECT_EQ(image.height, 288);
    // With --no-guides and zoom 10, no pixel may be brighter than zero.
    EXPECT_EQ(image.countBrighterThan(0), 0);
}

TEST_F(RenderCommand, NumberedSequenceGetsEveryFrame)
{
    const QString scene = write("scene.json", "{}");
    // The folder is made first, since a missing output folder is an error (see
    // UnwritableOutputFailsWithNothingLeftBehind).
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("frames")));
    const Outcome run = render({scene, QStringLiteral("-o"), path("frames/f%03d.png"), QStringLiteral("--frames"),
                            QStringLiteral("3"), QStringLiteral("--alpha")});
    ASSERT_EQ(run.status, 0) << run.err;
    // %03d numbers frames from zero with three digits, so three frames give f000 to f002.
    EXPECT_EQ(QDir(path("frames")).entryList(QDir::Files),
              (QStringList{QStringLiteral("f000.png"), QStringLiteral("f001.png"), QStringLiteral("f002.png")}));
    const Image image = ReadPng(path("frames/f002.png").toStdString());
    // With --alpha, the corner pixel's fourth byte (alpha) is 0 in the last frame.
    EXPECT_EQ(image.at(3, 3)[3], 0);
}

TEST_F(RenderCommand, VideoOutputsDecodeWithTheirFrameCounts)
{
    const QString scene = write("scene.json", R"({"camera": {"rotX": 5}})");
    struct Case {
        const char* name;
        QStringList extra;
        std::string codec;
    };
    // The container is chosen by extension: .mp4 and .mkv hold H.264 in yuv420p, and .mov with
    // --alpha holds ProRes with alpha; all must decode 10 frames.
    const Case cases[] = {
        {"out.mp4", {}, "h264,yuv420p,10"},
        {"out.mkv", {}, "h264,yuv420p,10"},
        {"out.mov", {QStringLiteral("--alpha")}, "prores,yuva444p12le,10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = render(QStringList{scene, QStringLiteral("-o"), path(c.name), QStringLiteral("--frames"),
                                           QStringLiteral("10")}
                               + c.extra);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(probe(path(c.name), QStringLiteral("stream=codec_name,pix_fmt,nb_read_frames")), c.codec);
    }
    // No name starting with '.' may remain after the videos are written.
    for (const QString& name : entries())
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
}

TEST_F(RenderCommand, MissingFontIsOneWarningAndTheRenderGoesOn)
{
    const QString scene = write("scene.json", R"({"logos": [{"fontFile": "/nowhere/gone.ttf"}]})");
    const Outcome run = render({scene, QStringLiteral("-o"), path("out.png"), QStringLiteral("--frames"), QStringLiteral("5")});
    EXPECT_EQ(run.status, 0);
    // Five frames, yet the warning text appears exactly once and the render still finishes with 0.
    EXPECT_EQ(run.err, "velmora: warning: /nowhere/gone.ttf\n");
    EXPECT_TRUE(QFile::exists(path("out.png")));
}

TEST_F(RenderCommand, UnreadableTextFileIsOneWarningAndTheRenderGoesOn)
{
    const QString scene = write("scene.json", R"({"texts": [{"file": "absent.txt"}]})");
    const Outcome run = render({scene, QStringLiteral("-o"), path("out.png"), QStringLiteral("--frames"), QStringLiteral("3")});
    EXPECT_EQ(run.status, 0);
    // The warning names absent.txt inside the scene's folder, so a relative text file is resolved
    // against the scene, not the working directory.
    EXPECT_EQ(run.err, "velmora: warning: Cannot read " + path("absent.txt").toStdString() + ": No such file or directory.\n");
    EXPECT_TRUE(QFile::exists(path("out.png")));
}

// The lines of a text file, printed one below the other in a face given
// by its file, relative to the scene.
TEST_F(RenderCommand, TextLinesAreRenderedWhereTheyArePrinted)
{
    write("credits.txt", "C\nCC\n");
    // The face is copied beside the scene so the relative fontFile in it resolves.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_TEST_DATA "/fonts/advances.ttf"), path("advances.ttf")));
    const QString scene = write("scene.json", R"({"texts": [{"file": "credits.txt", "fontFile": "advances.ttf",
        "pointSize": 36, "location": "CL"}]})");
    const Outcome run = render({scene, QStringLiteral("-o"), path("out.png"), QStringLiteral("--frames"),
                                QStringLiteral("2"), QStringLiteral("--no-guides")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Image image = ReadPng(path("out.png").toStdString());
    StageCamera fixed;
    fixed.m_panY = 0.5f;
    fixed.m_zoom = 20;
    fixed.m_rotX = 0;
    fixed.m_rotY = 0;
    // Projects stage point (0, 0, 0) with the fixed camera into the 720 by 576 frame; the offsets
    // below are measured from it.
    const PixelPoint origin = ProjectStagePoint(0, 0, 0, fixed, 720, 576);
    // Line 1 at 275 above the origin, line 2 36 pixels below it; 'C' is 50
    // by 32 at 36 points.
    const auto lit = [&](double x, double y) { return image.at(int(origin.x + x), int(origin.y - y))[0] == 255; };
    EXPECT_TRUE(lit(75, 291));
    EXPECT_FALSE(lit(125, 291));
    EXPECT_TRUE(lit(125, 255));
    EXPECT_FALSE(lit(175, 255));
}

TEST_F(RenderCommand, SameSceneRendersTheSameBytes)
{
    const QString scene = write("scene.json", R"({"camera": {"rotX": 12, "panY": 30}})");
    ASSERT_EQ(render({scene, QStringLiteral("-o"), path("a.png"), QStringLiteral("--frames"), QStringLiteral("4")}).status, 0);
    ASSERT_EQ(render({scene, QStringLiteral("-o"), path("b.png"), QStringLiteral("--frames"), QStringLiteral("4")}).status, 0);
    // Two separate runs of the same scene must give identical pixel bytes.
    EXPECT_EQ(ReadPng(path("a.png").toStdString()).rgba, ReadPng(path("b.png").toStdString()).rgba);
}

// The background follows the render's exact clock: at 25 frames a second
// a 25 fps clip changes once a frame after the first change, which shows
// frame 0 again. Frame k shows what the player prepared after frame k - 1.
TEST_F(RenderCommand, BackgroundFollowsTheExactClockTheSameOnEveryRun)
{
    const QString scene =
        write("scene.json", R"({"background": ")" + std::string(VELMORA_VIDEO_FIXTURES) + R"(/three.avi"})");
    // The same render goes into folders a and b so that each frame can be compared across runs as
    // well as against the expected colour.
    for (const char* folder : {"a", "b"}) {
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QString::fromLatin1(folder)));
        const Outcome run = render({scene, QStringLiteral("-o"), path(folder) + QStringLiteral("/f%d.png"),
                                    QStringLiteral("--frames"), QStringLiteral("7"), QStringLiteral("--quiet")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    const std::vector<int> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    // Frames 0 to 2 show red. Frames 3 to 6 step through the three-frame clip once per frame and
    // wrap back to red.
    const std::vector<int> expected[] = {red, red, red, green, blue, red, green};
    // The centre sample is stage point (360, 288, -5) under the default camera, read in every
    // frame.
    const PixelPoint centre = ProjectStagePoint(360, 288, -5, StageCamera(), 720, 576);
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        const std::string name = "/f" + std::to_string(k) + ".png";
        const Image a = ReadPng(path("a").toStdString() + name);
        const Image b = ReadPng(path("b").toStdString() + name);
        ASSERT_EQ(a.width, 720);
        EXPECT_EQ(a.rgba, b.rgba);
        // Projected coordinates are truncated to whole pixel indices.
        const std::uint8_t* p = a.at(static_cast<int>(centre.x), static_cast<int>(centre.y));
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), expected[k]);
    }
}

}
