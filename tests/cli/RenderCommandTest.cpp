#include "Pixels.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Outcome {
    int status = -1;
    std::string err;
    std::string out;
};

// The render as the arguments have it, summary line and all.
Outcome renderAsGiven(const QStringList& arguments, const QByteArray& input = {}, const QString& folder = {},
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(QStringLiteral(VELMORA_BINARY), QStringList{QStringLiteral("render")} + arguments);
    process.waitForStarted();
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    // A render still running when the wait ends is a failure, not status 0.
    const bool finished = process.waitForFinished(300000);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError().toStdString(), process.readAllStandardOutput().toStdString()};
}

// A render whose stderr holds only what went wrong: the finished render's
// summary line is left out (--quiet) unless the arguments ask for help.
Outcome render(const QStringList& arguments, const QByteArray& input = {}, const QString& folder = {},
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QStringList quiet = arguments;
    if (!arguments.contains(QStringLiteral("--help")) && !arguments.contains(QStringLiteral("--version")))
        quiet << QStringLiteral("--quiet");
    return renderAsGiven(quiet, input, folder, environment);
}

QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

std::string probe(const QString& file, const QString& entries)
{
    return run(QStringLiteral("ffprobe"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"), entries,
                QStringLiteral("-of"), QStringLiteral("csv=p=0"), file})
        .trimmed()
        .toStdString();
}

QByteArray contents(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

std::string fixture(const char* name)
{
    return std::string(VELMORA_VIDEO_FIXTURES) + "/" + name;
}

class RenderCommand : public ::testing::Test {
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QString write(const char* name, const std::string& text) const
    {
        std::ofstream(path(name).toStdString()) << text;
        return path(name);
    }
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
};

int lineCount(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Every failure gives its exit status and one line on stderr naming what
// is wrong; nothing is left under the output's name.
TEST_F(RenderCommand, FailuresGiveTheirStatusAndOneLine)
{
    struct Case {
        const char* name;
        std::string scene;
        QStringList extra;
        int status;
        std::string says;
    };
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
         "logos[0].face: no installed font face"},
        {"current logo missing", R"({"logos": [{}], "currentLogo": 1})", {}, 2, "currentLogo: out of range"},
        {"texts not an array", R"({"texts": {}})", {}, 2, "texts: expected an array"},
        {"text value out of range", R"({"texts": [{}, {"pointSize": 51}]})", {}, 2, "texts[1].pointSize: out of range"},
        {"background missing", R"({"background": "absent.avi"})", {}, 2, "absent.avi: no such file"},
        {"background not a video", R"({"background": "scene.json"})", {}, 2, "scene.json: not a video file"},
        {"background not a string", R"({"background": ["a.avi"]})", {}, 2, "background: expected a string"},
        {"no frames", "{}", {"--frames", "0"}, 2, "--frames"},
        {"bad size", "{}", {"--size", "720by576"}, 2, "--size"},
        {"bad fps", "{}", {"--fps", "-3"}, 2, "--fps"},
        {"bad framing", "{}", {"--framing", "close"}, 2, "--framing needs stage or wide"},
        {"stage too small", R"({"stage": [8, 8]})", {}, 2, "stage[0]: out of range (16 to 8192)"},
        {"stage not a pair", R"({"stage": 720})", {}, 2, "stage: expected an array of 2 numbers"},
        {"unknown option", "{}", {"--sharp"}, 2, "unknown option --sharp"},
        {"alpha in H.264", "{}", {"--alpha", "-o", "x.mp4"}, 2, "--alpha needs"},
        {"odd size H.264", "{}", {"--size", "721x576", "-o", "PLACE/odd.mp4"}, 1, "even width and height"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString scene = write("scene.json", c.scene);
        QStringList arguments{scene, QStringLiteral("-o"), path("out.png"), QStringLiteral("--quiet")};
        for (QString argument : c.extra)
            arguments << argument.replace(QStringLiteral("PLACE"), m_dir.path());
        const Outcome run = render(arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        const bool aboutTheScene = c.status == 2 && c.extra.isEmpty();
        if (aboutTheScene) {
            EXPECT_NE(run.err.find(scene.toStdString()), std::string::npos) << run.err;
        }
        EXPECT_FALSE(QFile::exists(path("out.png")));
        EXPECT_FALSE(QFile::exists(path("odd.mp4")));
        EXPECT_EQ(run.out, "") << "standard output is for --progress alone";
    }
}

TEST_F(RenderCommand, MissingSceneFileIsABadScene)
{
    const Outcome run = render({path("absent.json"), QStringLiteral("-o"), path("out.png")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("absent.json: no such file or directory"), std::string::npos) << run.err;
}

TEST_F(RenderCommand, UnwritableOutputFailsWithNothingLeftBehind)
{
    const QString scene = write("scene.json", "{}");
    // Every output makes its missing folder, but none can be made inside a file.
    for (const char* name : {"scene.json/out.png", "scene.json/deeper/out.mp4", "scene.json/f%03d.png"}) {
        SCOPED_TRACE(name);
        const Outcome run = render({scene, QStringLiteral("-o"), path(name), QStringLiteral("--frames"), QStringLiteral("2")});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        const std::string folder(name, std::string(name).find('/'));
        EXPECT_NE(run.err.find(folder), std::string::npos) << run.err;
    }
    EXPECT_EQ(entries(), QStringList{QStringLiteral("scene.json")});
}

TEST_F(RenderCommand, WritesTheLastFrameAsPng)
{
    const QString scene = write("scene.json", R"({"camera": {"panX": 40, "rotY": 10}})");
    const Outcome run = render({scene, QStringLiteral("-o"), path("last.png"), QStringLiteral("--frames"), QStringLiteral("3"),
                                QStringLiteral("--guides")});
    ASSERT_EQ(run.status, 0) << run.err;
    const Image image = ReadPng(path("last.png").toStdString());
    ASSERT_EQ(image.width, 720);
    ASSERT_EQ(image.height, 576);
    StageCamera camera;
    camera.m_panX = 40;
    camera.m_rotY = 10;
    EXPECT_TRUE(SegmentIsDrawn(image, camera, 0, 0, 720, 576, 15));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("last.png"), QStringLiteral("scene.json")}));
}

// Guides are a window aid: a render leaves them out unless asked.
TEST_F(RenderCommand, SceneFromStandardInputAndSizeAndGuides)
{
    struct Case {
        QStringList options;
        bool guides;
    };
    const Case cases[] = {
        {{}, false},
        {{QStringLiteral("--no-guides")}, false},
        {{QStringLiteral("--guides")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        const Outcome run = render(QStringList{QStringLiteral("-"), QStringLiteral("-o"), path("small.png"),
                                               QStringLiteral("--size"), QStringLiteral("360x288"),
                                               QStringLiteral("--frames"), QStringLiteral("1")}
                                       + c.options,
                                   R"({"camera": {"zoom": 10}})");
        ASSERT_EQ(run.status, 0) << run.err;
        const Image image = ReadPng(path("small.png").toStdString());
        EXPECT_EQ(image.width, 360);
        EXPECT_EQ(image.height, 288);
        if (c.guides) {
            StageCamera camera;
            camera.m_zoom = 10;
            EXPECT_TRUE(SegmentIsDrawn(image, camera, 0, 0, 720, 576, 10));
            EXPECT_TRUE(SegmentIsDrawn(image, camera, 0, 576, 720, 0, 10));
        } else {
            EXPECT_EQ(image.countBrighterThan(0), 0);
        }
    }
}

// Frames are the stage's own size by default, one pixel a stage unit, and
// the clip fills them corner to corner; --size scales the whole picture,
// and the wide framing shows the stage from further off.
TEST_F(RenderCommand, FramesAreTheStageWhateverItsSize)
{
    struct Case {
        const char* stage;
        QStringList options;
        int width;
        int height;
        // Whether the clip reaches the frame's corners.
        bool cornersCovered;
    };
    const Case cases[] = {
        {"", {}, 720, 576, true},
        {R"("stage": [1920, 1080], )", {}, 1920, 1080, true},
        {R"("stage": [1920, 1080], )", {QStringLiteral("--size"), QStringLiteral("960x540")}, 960, 540, true},
        {R"("stage": [1280, 720], )", {QStringLiteral("--size"), QStringLiteral("720x576")}, 720, 576, false},
        {"", {QStringLiteral("--framing"), QStringLiteral("wide")}, 720, 576, false},
        {"", {QStringLiteral("--framing"), QStringLiteral("stage")}, 720, 576, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stage) + c.options.join(QLatin1Char(' ')).toStdString());
        const QString scene =
            write("scene.json", std::string("{") + c.stage + R"("background": ")" + fixture("three.avi") + R"("})");
        const Outcome run =
            render(QStringList{scene, QStringLiteral("-o"), path("out.png"), QStringLiteral("--frames"), QStringLiteral("1")}
                   + c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        const Image image = ReadPng(path("out.png").toStdString());
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        const auto red = [&](int x, int y) {
            const std::uint8_t* p = image.at(x, y);
            return p[0] == 255 && p[1] == 0 && p[2] == 0;
        };
        EXPECT_TRUE(red(c.width / 2, c.height / 2));
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                 {0, 0}, {c.width - 1, 0}, {0, c.height - 1}, {c.width - 1, c.height - 1}})
            EXPECT_EQ(red(x, y), c.cornersCovered) << x << "," << y;
    }
}

TEST_F(RenderCommand, NumberedSequenceGetsEveryFrame)
{
    const QString scene = write("scene.json", "{}");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("frames")));
    const Outcome run = render({scene, QStringLiteral("-o"), path("frames/f%03d.png"), QStringLiteral("--frames"),
                            QStringLiteral("3"), QStringLiteral("--alpha")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(QDir(path("frames")).entryList(QDir::Files),
              (QStringList{QStringLiteral("f000.png"), QStringLiteral("f001.png"), QStringLiteral("f002.png")}));
    const Image image = ReadPng(path("frames/f002.png").toStdString());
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
    for (const QString& name : entries())
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
}

// A font that cannot be opened is one warning saying what is wrong with
// it, in the system's words where it cannot be read.
TEST_F(RenderCommand, MissingFontIsOneWarningAndTheRenderGoesOn)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.ttf")));
    const std::pair<std::string, std::string> cases[] = {
        {"/nowhere/gone.ttf", "/nowhere/gone.ttf: no such file or directory"},
        {path("folder.ttf").toStdString(), path("folder.ttf").toStdString() + ": is a directory"},
    };
    for (const auto& [font, says] : cases) {
        SCOPED_TRACE(font);
        const QString scene = write("scene.json", R"({"logos": [{"fontFile": ")" + font + R"("}]})");
        const Outcome run = render({scene, QStringLiteral("-o"), path("out.png"), QStringLiteral("--frames"),
                                    QStringLiteral("5"), QStringLiteral("--progress")});
        EXPECT_EQ(run.status, 3) << "written, but without the titles the font would have drawn";
        EXPECT_EQ(run.err, "velmora: warning: " + says + "\n");
        EXPECT_EQ(run.out, "1/5\n2/5\n3/5\n4/5\n5/5\n");
        EXPECT_TRUE(QFile::exists(path("out.png")));
    }
}

// A file system with no room left: the failure is one line in the
// system's words, and nothing is left on it. Mounting a small file system
// needs a mount namespace of one's own; without one the test is skipped.
TEST_F(RenderCommand, FullDiskIsOneLineInTheSystemsWords)
{
    const QString full = path("full");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("full")));
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("mount"), QStringLiteral("-t"),
                                            QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=64k"),
                                            QStringLiteral("velmora-test"), full});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no mount namespace here to mount a small file system in";
    const QString scene = write("scene.json", R"({"logos": [{"text": "Full"}]})");
    // The render runs on a file system filled to the last page, then the
    // script lists what is left on it.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=64k velmora-test \"$0\" || exit 99; cat /dev/zero > \"$0/filler\" 2>/dev/null; "
        "\"$@\"; status=$?; ls -A \"$0\" > \"$0.left\"; exit $status");
    // The video's header is written before the first frame is drawn; a
    // sequence's frames are written side by side, so any of them may be
    // the first to fail.
    struct Case {
        const char* output;
        std::string start;
        std::string end;
        std::string out;
    };
    const Case cases[] = {
        {"out.png", "out.png", ": cannot write: no space left on device", "1/3\n2/3\n3/3\n"},
        {"seq/f%d.png", "seq/f", ".png: cannot write: no space left on device", ""},
        {"out.mp4", "out.mp4", ": cannot write the container header: no space left on device", ""},
        {"out.mov", "out.mov", ": cannot write the container header: no space left on device", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        QProcess process;
        process.start(QStringLiteral("unshare"),
                      {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script, full,
                       QStringLiteral(VELMORA_BINARY), QStringLiteral("render"), scene, QStringLiteral("-o"),
                       full + QStringLiteral("/") + QString::fromLatin1(c.output), QStringLiteral("--frames"),
                       QStringLiteral("3"), QStringLiteral("--quiet"), QStringLiteral("--progress")});
        ASSERT_TRUE(process.waitForFinished(120000));
        const std::string err = process.readAllStandardError().toStdString();
        ASSERT_NE(process.exitCode(), 99) << err;
        EXPECT_EQ(process.exitCode(), 1) << err;
        const std::string start = "velmora render: " + full.toStdString() + "/" + c.start;
        EXPECT_EQ(err.substr(0, start.size()), start) << err;
        EXPECT_TRUE(err.ends_with(c.end + "\n")) << err;
        EXPECT_EQ(lineCount(err), 1) << err;
        if (!c.out.empty()) {
            EXPECT_EQ(process.readAllStandardOutput().toStdString(), c.out);
        }
        EXPECT_EQ(contents(full + QStringLiteral(".left")), QByteArray("filler\n"));
    }
}

// A finished video that cannot take its name says why.
TEST_F(RenderCommand, FinishedFileThatCannotTakeItsNameSaysWhy)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("taken.mp4")));
    const Outcome run = render({write("scene.json", "{}"), QStringLiteral("-o"), path("taken.mp4"),
                                QStringLiteral("--frames"), QStringLiteral("2"), QStringLiteral("--size"),
                                QStringLiteral("64x48")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "velmora render: " + path("taken.mp4").toStdString()
                           + ": cannot move the finished file into place: is a directory\n");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("scene.json")});
}

TEST_F(RenderCommand, UnreadableTextFileIsOneWarningAndTheRenderGoesOn)
{
    const QString scene = write("scene.json", R"({"texts": [{"file": "absent.txt"}]})");
    const Outcome run = render({scene, QStringLiteral("-o"), path("out.png"), QStringLiteral("--frames"), QStringLiteral("3")});
    EXPECT_EQ(run.status, 3) << "written, but without the file's lines";
    EXPECT_EQ(run.err, "velmora: warning: Cannot read " + path("absent.txt").toStdString() + ": No such file or directory.\n");
    EXPECT_TRUE(QFile::exists(path("out.png")));
}

// Inputs that would never end or never open (FIFOs, devices, endless
// standard input, huge files and texts) are refused before they are read,
// so nothing waits or grows. A scene or background that is refused is a
// bad scene, one line naming it; a text file or font, one warning while
// the render goes on, as for a missing one.
TEST_F(RenderCommand, InputsThatWouldNeverEndAreRefusedUnread)
{
    const std::string fifo = path("fifo").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = path("huge.txt").toStdString();
    std::ofstream(huge).close();
    ASSERT_EQ(::truncate(huge.c_str(), (2 << 20) + 1), 0);
    struct Case {
        const char* name;
        std::string scene;  // written to scene.json, unless a path is given
        std::string scenePath;
        QByteArray input;
        int status;
        std::string err;
    };
    write("list.ffconcat", "ffconcat version 1.0\nfile fifo\n");
    // HLS takes segments with a video file's extension only.
    const std::string segment = path("segment.ts").toStdString();
    ASSERT_EQ(::mkfifo(segment.c_str(), 0600), 0);
    write("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nsegment.ts\n#EXT-X-ENDLIST\n");
    const std::string scene = path("scene.json").toStdString();
    const Case cases[] = {
        {"scene a FIFO", "", fifo, {}, 2, "velmora render: " + fifo + ": not a regular file\n"},
        {"scene a device", "", "/dev/zero", {}, 2, "velmora render: /dev/zero: not a regular file\n"},
        {"endless standard input", "", "-", QByteArray((4 << 20) + 100, ' '), 2,
         "velmora render: <stdin>: larger than the 4 MiB allowed for a scene file\n"},
        {"background a FIFO", R"({"background": ")" + fifo + R"("})", "", {}, 2,
         "velmora render: " + scene + ": background: " + fifo + ": not a regular file\n"},
        {"background a playlist naming a FIFO", R"({"background": "list.ffconcat"})", "", {}, 2,
         "velmora render: " + scene + ": background: " + path("list.ffconcat").toStdString() + ": names " + fifo
             + ", which is not a regular file\n"},
        {"background an HLS playlist naming a FIFO", R"({"background": "list.m3u8"})", "", {}, 2,
         "velmora render: " + scene + ": background: " + path("list.m3u8").toStdString() + ": names " + segment
             + ", which is not a regular file\n"},
        {"logo text of 1 MB", R"({"logos": [{"text": ")" + std::string(1 << 20, 'A') + R"("}]})", "", {}, 2,
         "velmora render: " + scene + ": logos[0].text: longer than the 1000 characters allowed\n"},
        {"logo text of 10 MB", R"({"logos": [{"text": ")" + std::string(10 << 20, 'A') + R"("}]})", "", {}, 2,
         "velmora render: " + scene + ": larger than the 4 MiB allowed for a scene file\n"},
        {"text file a FIFO", R"({"texts": [{"file": ")" + fifo + R"("}]})", "", {}, 3,
         "velmora: warning: Cannot read " + fifo + ": Not a regular file.\n"},
        {"text file a device", R"({"texts": [{"file": "/dev/urandom"}]})", "", {}, 3,
         "velmora: warning: Cannot read /dev/urandom: Not a regular file.\n"},
        {"text file too large", R"({"texts": [{"file": "huge.txt"}]})", "", {}, 3,
         "velmora: warning: Cannot read " + huge + ": Larger than the 2 MiB allowed for a text file.\n"},
        {"font a FIFO", R"({"logos": [{"fontFile": ")" + fifo + R"("}]})", "", {}, 3,
         "velmora: warning: " + fifo + ": not a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("out.png"));
        const QString scenePath = c.scenePath.empty() ? write("scene.json", c.scene) : QString::fromStdString(c.scenePath);
        const Outcome run = render({scenePath, QStringLiteral("-o"), path("out.png"), QStringLiteral("--frames"),
                                    QStringLiteral("2"), QStringLiteral("--quiet")},
                                   c.input);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        // Status 3: written, without what the refused input would have drawn.
        EXPECT_EQ(QFile::exists(path("out.png")), c.status == 0 || c.status == 3);
    }
}

// The lines of a text file, printed one below the other in a face given
// by its file, relative to the scene.
TEST_F(RenderCommand, TextLinesAreRenderedWhereTheyArePrinted)
{
    write("credits.txt", "C\nCC\n");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_TEST_DATA "/fonts/advances.ttf"), path("advances.ttf")));
    const QString scene = write("scene.json", R"({"texts": [{"file": "credits.txt", "fontFile": "advances.ttf",
        "pointSize": 36, "location": "CL"}]})");
    const Outcome run = render({scene, QStringLiteral("-o"), path("out.png"), QStringLiteral("--frames"),
                                QStringLiteral("2"), QStringLiteral("--no-guides")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Image image = ReadPng(path("out.png").toStdString());
    // The stage is the frame: its origin is the bottom-left corner. Line 1
    // at 275 above it, line 2 the face's line height (96 of its em of 96,
    // 48 at 36 points) below; 'C' is 50 by 32 at 36 points.
    const auto lit = [&](double x, double y) { return image.at(int(x), int(576 - y))[0] == 255; };
    EXPECT_TRUE(lit(75, 291));
    EXPECT_FALSE(lit(125, 291));
    EXPECT_TRUE(lit(125, 243));
    EXPECT_FALSE(lit(175, 243));
    EXPECT_FALSE(lit(125, 222)) << "no more than the line height apart";
}

TEST_F(RenderCommand, SameSceneRendersTheSameBytes)
{
    const QString scene = write("scene.json", R"({"camera": {"rotX": 12, "panY": 30}})");
    ASSERT_EQ(render({scene, QStringLiteral("-o"), path("a.png"), QStringLiteral("--frames"), QStringLiteral("4")}).status, 0);
    ASSERT_EQ(render({scene, QStringLiteral("-o"), path("b.png"), QStringLiteral("--frames"), QStringLiteral("4")}).status, 0);
    EXPECT_EQ(ReadPng(path("a.png").toStdString()).rgba, ReadPng(path("b.png").toStdString()).rgba);
}

// The background follows the render's exact clock: at 25 frames a second
// frame k shows a 25 fps clip's frame k, from the first frame on.
TEST_F(RenderCommand, BackgroundFollowsTheExactClockTheSameOnEveryRun)
{
    const QString scene =
        write("scene.json", R"({"background": ")" + std::string(VELMORA_VIDEO_FIXTURES) + R"(/three.avi"})");
    for (const char* folder : {"a", "b"}) {
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QString::fromLatin1(folder)));
        const Outcome run = render({scene, QStringLiteral("-o"), path(folder) + QStringLiteral("/f%d.png"),
                                    QStringLiteral("--frames"), QStringLiteral("7"), QStringLiteral("--quiet")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    const std::vector<int> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    const std::vector<int> expected[] = {red, green, blue, red, green, blue, red};
    const PixelPoint centre = ProjectStagePoint(360, 288, 0, StageCamera(), 720, 576);
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        const std::string name = "/f" + std::to_string(k) + ".png";
        const Image a = ReadPng(path("a").toStdString() + name);
        const Image b = ReadPng(path("b").toStdString() + name);
        ASSERT_EQ(a.width, 720);
        EXPECT_EQ(a.rgba, b.rgba);
        const std::uint8_t* p = a.at(static_cast<int>(centre.x), static_cast<int>(centre.y));
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), expected[k]);
    }
}

// Every kind of output gets its missing folders, by the same rule; a
// render that fails leaves none of them behind.
TEST_F(RenderCommand, MissingFoldersAreMadeForEveryOutput)
{
    const QString scene = write("scene.json", "{}");
    for (const char* name : {"seq/deeper/f%02d.png", "last/deeper/last.png", "video/deeper/out.mp4", "alpha/deeper/out.mov"}) {
        SCOPED_TRACE(name);
        const Outcome run = render({scene, QStringLiteral("-o"), path(name), QStringLiteral("--frames"),
                                    QStringLiteral("2"), QStringLiteral("--size"), QStringLiteral("64x48"),
                                    QStringLiteral("--quiet")});
        ASSERT_EQ(run.status, 0) << run.err;
        const QString folder = QFileInfo(path(name)).path();
        EXPECT_FALSE(QDir(folder).entryList(QDir::Files).isEmpty());
    }
    EXPECT_EQ(QDir(path("seq/deeper")).entryList(QDir::Files),
              (QStringList{QStringLiteral("f00.png"), QStringLiteral("f01.png")}));
    // An odd size H.264 cannot take fails after the folders were made.
    const Outcome failed = render({scene, QStringLiteral("-o"), path("gone/deeper/out.mp4"), QStringLiteral("--size"),
                                   QStringLiteral("65x48"), QStringLiteral("--quiet")});
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_FALSE(QFileInfo::exists(path("gone")));
}

// A title per row: each output named from its row, drawn exactly as the
// scene with the row's values typed in; a row that cannot be filled is
// named and the others are still made; --rows picks some.
TEST_F(RenderCommand, DataMakesATitlePerRow)
{
    write("guests.csv", "name,role\nAda,Analyst\n\"Grace / Navy\",Admiral\nAda,Host\n");
    const std::string strap = R"("texts": [{"lines": ["{name}", "{role}"], "pointSize": 30, "location": "C"}])";
    const QString scene = write("strap.json", "{\"data\": \"guests.csv\", " + strap + "}");
    const Outcome all = render({scene, QStringLiteral("--data"), path("guests.csv"), QStringLiteral("-o"),
                                path("out/{row:02}-{name}.png"), QStringLiteral("--frames"), QStringLiteral("2"),
                                QStringLiteral("--size"), QStringLiteral("360x288")});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err, "");
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("01-Ada.png"), QStringLiteral("02-Grace _ Navy.png"),
                           QStringLiteral("03-Ada.png")}));

    const QString typed = write("typed.json", R"({"texts": [{"lines": ["Grace / Navy", "Admiral"], "pointSize": 30, "location": "C"}]})");
    const Outcome plain = render({typed, QStringLiteral("-o"), path("typed.png"), QStringLiteral("--frames"),
                                  QStringLiteral("2"), QStringLiteral("--size"), QStringLiteral("360x288")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(ReadPng(path("out/02-Grace _ Navy.png").toStdString()).rgba, ReadPng(path("typed.png").toStdString()).rgba);
    EXPECT_NE(ReadPng(path("out/01-Ada.png").toStdString()).rgba, ReadPng(path("typed.png").toStdString()).rgba);

    // Names made unique; a row whose text names a column it lacks fails alone.
    write("mixed.json", R"([{"name": "Ada", "role": "Analyst"}, {"name": "Ada"}, {"name": "Ada", "role": "Host"}])");
    const Outcome mixed = render({scene, QStringLiteral("--data"), path("mixed.json"), QStringLiteral("-o"),
                                  path("mixed/{name}.png"), QStringLiteral("--frames"), QStringLiteral("1"),
                                  QStringLiteral("--size"), QStringLiteral("64x48"), QStringLiteral("-j"), QStringLiteral("2")});
    EXPECT_EQ(mixed.status, 0) << mixed.err;
    EXPECT_EQ(QDir(path("mixed")).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Ada-2.png"), QStringLiteral("Ada-3.png"), QStringLiteral("Ada.png")}));
    const QString teams = write("teams.json", "{\"data\": \"guests.csv\", \"texts\": [{\"lines\": [\"{team}\"]}]}");
    const Outcome failed = render({teams, QStringLiteral("--rows"), QStringLiteral("2-3"), QStringLiteral("-o"),
                                   path("teams/{row}.png"), QStringLiteral("--frames"), QStringLiteral("1"),
                                   QStringLiteral("--size"), QStringLiteral("64x48")});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("velmora render: row 2 failed: "), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("the data row has no column for {team}"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("made 0 of 2 titles"), std::string::npos) << failed.err;
    EXPECT_FALSE(QFileInfo::exists(path("teams/1.png")));

    const Outcome subset = render({scene, QStringLiteral("--rows"), QStringLiteral("3"), QStringLiteral("-o"),
                                   path("one/{row:03}.png"), QStringLiteral("--frames"), QStringLiteral("1"),
                                   QStringLiteral("--size"), QStringLiteral("64x48")});
    ASSERT_EQ(subset.status, 0) << subset.err;
    EXPECT_EQ(QDir(path("one")).entryList(QDir::Files), QStringList{QStringLiteral("003.png")});
    const Outcome beyond = render({scene, QStringLiteral("--rows"), QStringLiteral("2-9"), QStringLiteral("-o"),
                                   path("x/{row}.png")});
    EXPECT_EQ(beyond.status, 2);
    EXPECT_NE(beyond.err.find("has rows 1 to 3"), std::string::npos) << beyond.err;
}

// Options as GNU tools and FFmpeg take them: a value after = or straight
// after a one-letter option, switches bundled, --version after a command.
TEST_F(RenderCommand, OptionsTakeEveryUsualForm)
{
    const QString scene = write("scene.json", "{}");
    const QString out = path("forms.png");
    const std::vector<QStringList> forms = {
        {scene, QStringLiteral("--output=") + out, QStringLiteral("--frames=2"), QStringLiteral("--size=64x48"),
         QStringLiteral("--quiet")},
        {scene, QStringLiteral("-o") + out, QStringLiteral("--frames"), QStringLiteral("2"), QStringLiteral("-q"),
         QStringLiteral("--size"), QStringLiteral("64x48")},
        {QStringLiteral("--size=64x48"), QStringLiteral("-qo"), out, scene, QStringLiteral("--frames=2")},
    };
    for (const QStringList& arguments : forms) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        QFile::remove(out);
        const Outcome run = render(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const Image image = ReadPng(out.toStdString());
        EXPECT_EQ(image.width, 64);
        EXPECT_EQ(image.height, 48);
    }
    const Outcome switchWithValue = render({scene, QStringLiteral("-o"), out, QStringLiteral("--quiet=yes")});
    EXPECT_EQ(switchWithValue.status, 2);
    EXPECT_EQ(switchWithValue.err, "velmora render: --quiet takes no value (see velmora render --help)\n");
    const Outcome missing = renderAsGiven({scene, QStringLiteral("-o")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "velmora render: -o needs a value (OUTPUT) (see velmora render --help)\n");
}

// -n keeps an existing output, whichever kind, before anything is drawn;
// without it the output is replaced, as the help says.
TEST_F(RenderCommand, NoOverwriteKeepsAnExistingOutput)
{
    const QString scene = write("scene.json", "{}");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("seq")));
    write("kept.png", "mine");
    write("kept.mp4", "mine");
    write("seq/f01.png", "mine");
    struct Case {
        const char* output;
        const char* existing;
    };
    for (const Case& c : {Case{"kept.png", "kept.png"}, Case{"kept.mp4", "kept.mp4"}, Case{"seq/f%02d.png", "seq/f01.png"}}) {
        SCOPED_TRACE(c.output);
        for (const char* flag : {"-n", "--no-overwrite", "-qn"}) {
            const Outcome run = render({scene, QStringLiteral("-o"), path(c.output), QString::fromLatin1(flag),
                                        QStringLiteral("--frames"), QStringLiteral("2"), QStringLiteral("--size"),
                                        QStringLiteral("64x48")});
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, "velmora render: " + path(c.existing).toStdString()
                                   + ": exists, and -n (--no-overwrite) keeps it\n");
            EXPECT_EQ(contents(path(c.existing)), "mine");
        }
    }
    EXPECT_EQ(QDir(path("seq")).entryList(QDir::Files), QStringList{QStringLiteral("f01.png")});
    const Outcome replaced = render({scene, QStringLiteral("-o"), path("kept.png"), QStringLiteral("--quiet"),
                                     QStringLiteral("--size"), QStringLiteral("64x48")});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(ReadPng(path("kept.png").toStdString()).width, 64);
    const Outcome help = render({QStringLiteral("--help")});
    EXPECT_NE(help.out.find("file is replaced unless -n is given"), std::string::npos);
}

// A finished render says in one line what it wrote and how long it took;
// --quiet leaves stderr empty.
TEST_F(RenderCommand, FinishedRenderSaysWhatItWrote)
{
    const QString scene = write("scene.json", "{}");
    struct Case {
        const char* output;
        QStringList extra;
        std::string says;
    };
    const Case cases[] = {
        {"out.mp4", {}, ": 50 frames (2.0 s at 25 fps) in "},
        {"last.png", {QStringLiteral("--fps"), QStringLiteral("29.97")}, ": the last of 50 frames (1.7 s at 29.97 fps) in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const Outcome run = renderAsGiven(QStringList{scene, QStringLiteral("-o"), path(c.output),
                                                      QStringLiteral("--frames"), QStringLiteral("50"),
                                                      QStringLiteral("--size"), QStringLiteral("64x48")}
                                          + c.extra);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string start = "velmora render: wrote " + path(c.output).toStdString() + c.says;
        EXPECT_EQ(run.err.substr(0, start.size()), start);
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_TRUE(run.err.ends_with(" s\n")) << run.err;
    }
    const Outcome quiet = render({scene, QStringLiteral("-o"), path("q.png"), QStringLiteral("-q"), QStringLiteral("--size"),
                                  QStringLiteral("64x48")});
    ASSERT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
}

// What a player that honours the tags shows: the centre pixel of the
// first frame, converted to RGB with the tagged matrix and range.
std::vector<int> decodedCentre(const QString& file, const std::string& matrix, int width, int height)
{
    const QString filter = QStringLiteral("scale=in_color_matrix=%1:in_range=tv:out_range=pc:flags=accurate_rnd+full_chroma_int,crop=1:1:%2:%3")
                               .arg(QString::fromStdString(matrix == "bt709" ? "bt709" : "bt601"))
                               .arg(width / 2)
                               .arg(height / 2);
    const QByteArray rgb = run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                                          file, QStringLiteral("-frames:v"), QStringLiteral("1"),
                                                          QStringLiteral("-vf"), filter, QStringLiteral("-f"),
                                                          QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                                          QStringLiteral("rgb24"), QStringLiteral("-")});
    if (rgb.size() != 3)
        return {};
    return {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]), static_cast<std::uint8_t>(rgb[2])};
}

// Video outputs say which colours they hold, BT.601 as PAL has it for
// standard definition and BT.709 for high, and hold them: decoded as the
// tags say, a solid background comes back as the frame was drawn. A
// 720x576 picture is shown at PAL's 4:3.
TEST_F(RenderCommand, VideoOutputsAreTaggedAndDecodeToTheDrawnColour)
{
    const QString scene = write("scene.json", R"({"background": ")" + fixture("solid.avi") + R"("})");
    struct Case {
        const char* size;
        const char* name;
        std::string tags;
    };
    const Case cases[] = {
        {"720x576", "sd.mp4", "16:15,4:3,tv,bt470bg,smpte170m,bt470bg"},
        {"720x576", "sd.mov", "16:15,4:3,tv,bt470bg,smpte170m,bt470bg"},
        {"1920x1080", "hd.mp4", "1:1,16:9,tv,bt709,bt709,bt709"},
        {"1920x1080", "hd.mov", "1:1,16:9,tv,bt709,bt709,bt709"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList common{scene, QStringLiteral("--size"), QString::fromLatin1(c.size), QStringLiteral("--frames"),
                                 QStringLiteral("2"), QStringLiteral("--no-guides"), QStringLiteral("-q")};
        ASSERT_EQ(render(common + QStringList{QStringLiteral("-o"), path("drawn.png")}).status, 0);
        const Outcome run = render(common + QStringList{QStringLiteral("-o"), path(c.name)});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(probe(path(c.name), QStringLiteral("stream=sample_aspect_ratio,display_aspect_ratio,color_range,"
                                                     "color_space,color_transfer,color_primaries")),
                  c.tags);
        const Image drawn = ReadPng(path("drawn.png").toStdString());
        const std::uint8_t* expected = drawn.at(drawn.width / 2, drawn.height / 2);
        ASSERT_EQ(expected[0], 200) << "the background is drawn as the clip holds it";
        const std::string matrix = probe(path(c.name), QStringLiteral("stream=color_space"));
        const std::vector<int> decoded = decodedCentre(path(c.name), matrix, drawn.width, drawn.height);
        ASSERT_EQ(decoded.size(), 3u);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(decoded[channel], expected[channel], 2) << channel;
    }
}

// Other sizes have square pixels; --aspect gives the display shape.
TEST_F(RenderCommand, AspectMakesAnamorphicWidescreen)
{
    const QString scene = write("scene.json", "{}");
    struct Case {
        const char* name;
        QStringList extra;
        std::string aspect;
    };
    const Case cases[] = {
        {"wide.mkv", {QStringLiteral("--aspect"), QStringLiteral("16:9")}, "64:45,16:9"},
        {"wide.mov", {QStringLiteral("--aspect"), QStringLiteral("16:9")}, "64:45,16:9"},
        {"hd.mp4", {QStringLiteral("--size"), QStringLiteral("1280x720")}, "1:1,16:9"},
        {"square.mp4", {QStringLiteral("--size"), QStringLiteral("640x480")}, "1:1,4:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run =
            render(QStringList{scene, QStringLiteral("-o"), path(c.name), QStringLiteral("--frames"), QStringLiteral("1")}
                   + c.extra);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(probe(path(c.name), QStringLiteral("stream=sample_aspect_ratio,display_aspect_ratio")), c.aspect);
    }
    const Outcome png = render({scene, QStringLiteral("-o"), path("x.png"), QStringLiteral("--aspect"), QStringLiteral("16:9")});
    EXPECT_EQ(png.status, 2);
    EXPECT_NE(png.err.find("--aspect needs a video output"), std::string::npos) << png.err;
}

// The container follows the extension whatever its letter case, and
// broadcast rates are exact fractions.
TEST_F(RenderCommand, ExtensionPicksTheContainerAndRatesAreExact)
{
    const QString scene = write("scene.json", "{}");
    struct Case {
        const char* name;
        const char* fps;
        std::string format;
        std::string rate;
    };
    const Case cases[] = {
        {"OUT.MKV", "29.97", "matroska,webm", "30000/1001"},
        {"Out.Mp4", "30000/1001", "mov,mp4,m4a,3gp,3g2,mj2", "30000/1001"},
        {"out.MOV", "23.976", "mov,mp4,m4a,3gp,3g2,mj2", "24000/1001"},
        {"out.mkv", "12.5", "matroska,webm", "25/2"},
        // A decimal off the NTSC family stays exactly what it says.
        {"exact.mp4", "1.001", "mov,mp4,m4a,3gp,3g2,mj2", "1001/1000"},
        {"slow.mov", "0.004", "mov,mp4,m4a,3gp,3g2,mj2", "1/250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome rendered = render({scene, QStringLiteral("-o"), path(c.name), QStringLiteral("--frames"),
                                         QStringLiteral("3"), QStringLiteral("--size"), QStringLiteral("64x48"),
                                         QStringLiteral("--fps"), QString::fromLatin1(c.fps)});
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        const std::string format = run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                                   QStringLiteral("-show_entries"),
                                                                   QStringLiteral("format=format_name"),
                                                                   QStringLiteral("-of"),
                                                                   QStringLiteral("default=noprint_wrappers=1:nokey=1"),
                                                                   path(c.name)})
                                       .trimmed()
                                       .toStdString();
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(probe(path(c.name), QStringLiteral("stream=r_frame_rate,nb_read_frames")), c.rate + ",3");
    }
}

// Every option is checked against the output before the first frame is
// drawn: a rate the container cannot store is bad usage, refused with
// nothing drawn or written. Decimals and fractions follow one rule.
TEST_F(RenderCommand, RatesAreCheckedAgainstTheOutputBeforeDrawing)
{
    const QString scene = write("scene.json", "{}");
    struct Case {
        const char* output;
        const char* fps;
        int status;
        std::string says;
    };
    const std::string badRate = "--fps needs a rate above 0 and at most 1000";
    const Case cases[] = {
        {"slow.mp4", "1/65535", 2, "slow.mp4: MP4 cannot store frames at --fps 1/65535; a PNG output can"},
        {"slow.mov", "1/200000", 2, "slow.mov: QuickTime cannot store frames at --fps 1/200000; a PNG output can"},
        {"slow.mkv", "1/65535", 0, ""},
        // ProRes has no reordered frames: its QuickTime file stores what
        // H.264 in MP4 cannot.
        {"prores.mov", "1/65535", 0, ""},
        {"slow.png", "1/65535", 0, ""},
        {"seq/f%d.png", "0.004", 0, ""},
        {"seq/f%d.png", "4/1000", 0, ""},
        {"out.png", "0.0000001", 2, badRate},
        {"out.png", "1/10000000", 2, badRate},
        {"out.png", "0.5000000000", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " at " + c.fps);
        const Outcome run = render({scene, QStringLiteral("-o"), path(c.output), QStringLiteral("--frames"),
                                    QStringLiteral("2"), QStringLiteral("--size"), QStringLiteral("64x48"),
                                    QStringLiteral("--fps"), QString::fromLatin1(c.fps), QStringLiteral("--progress")});
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status == 0) {
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out, "1/2\n2/2\n");
            continue;
        }
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << "no frame is drawn";
        EXPECT_FALSE(QFile::exists(path(c.output)));
    }
    QDir(path("seq")).removeRecursively();
    for (const QString& name : entries())
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
}

// Outputs get the mode any new file gets under the user's umask, so
// that others can read what was rendered for them.
TEST_F(RenderCommand, OutputsTakeTheUmasksMode)
{
    const QString scene = write("scene.json", "{}");
    for (const mode_t mask : {mode_t{022}, mode_t{027}}) {
        const mode_t before = umask(mask);
        const std::pair<const char*, const char*> outputs[] = {
            {"out.mp4", "out.mp4"}, {"out.mov", "out.mov"}, {"out.png", "out.png"}, {"seq/f%d.png", "seq/f0.png"},
        };
        for (const auto& [name, written] : outputs) {
            SCOPED_TRACE(std::string(name) + " under " + std::to_string(mask));
            const Outcome run = render({scene, QStringLiteral("-o"), path(name), QStringLiteral("--frames"),
                                        QStringLiteral("1"), QStringLiteral("--size"), QStringLiteral("64x48")});
            EXPECT_EQ(run.status, 0) << run.err;
            const QString file = path(written);
            struct stat info {};
            ASSERT_EQ(stat(file.toLocal8Bit().constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
            QFile::remove(file);
        }
        umask(before);
    }
}

// A render never writes over a file it reads, by whatever name: exit 2,
// naming it, and the file is as it was.
TEST_F(RenderCommand, OutputOntoAnInputIsRefused)
{
    ASSERT_TRUE(QFile::copy(QString::fromStdString(fixture("counted.ts")), path("clip.mp4")));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(fixture("solid.avi")), path("f2.png")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_TEST_DATA "/fonts/missing-glyph.ttf"), path("font.png")));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("sub")));
    const QByteArray clip = [&] {
        QFile file(path("clip.mp4"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    struct Case {
        const char* scene;
        const char* output;
        std::string says;
    };
    const Case cases[] = {
        {R"({"background": "clip.mp4"})", "clip.mp4", "clip.mp4: is the background video"},
        {R"({"background": "clip.mp4"})", "sub/../clip.mp4", "is the background video"},
        {R"({"background": "f2.png"})", "f%d.png", "f2.png: is the background video"},
        {"{}", "scene.png", "scene.png: is the scene file"},
        {R"({"logos": [{"fontFile": "font.png"}]})", "font.png", "font.png: is the font of logos[0]"},
        {R"({"texts": [{"fontFile": "font.png"}]})", "font.png", "font.png: is the font of texts[0]"},
        {R"({"logos": [{"fontFile": "font.png#1"}]})", "font.png", "font.png: is the font of logos[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const QString scene = write(std::string(c.output) == "scene.png" ? "scene.png" : "scene.json", c.scene);
        const Outcome run = render({scene, QStringLiteral("-o"), path(c.output), QStringLiteral("--frames"),
                                    QStringLiteral("4"), QStringLiteral("--size"), QStringLiteral("64x48")});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    QFile file(path("clip.mp4"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), clip);
    EXPECT_FALSE(QFile::exists(path("f0.png")));
}

// An output name that is a named pipe or a device is refused before
// anything is drawn, and left as it was: a render never blocks on
// a pipe nobody reads, nor puts a file in place of the pipe its reader
// waits on.
TEST_F(RenderCommand, OutputThatIsNotAFileIsRefusedAndKept)
{
    ASSERT_EQ(mkfifo(path("pipe.mkv").toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(mkfifo(path("pipe.png").toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(mkfifo(path("f2.png").toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(symlink("/dev/null", path("null.mp4").toLocal8Bit().constData()), 0);
    const QString scene = write("scene.json", "{}");
    struct Case {
        const char* output;
        const char* named;
        const char* is;
        mode_t type;
    };
    const Case cases[] = {
        {"pipe.mkv", "pipe.mkv", "is a named pipe", S_IFIFO},
        {"pipe.png", "pipe.png", "is a named pipe", S_IFIFO},
        {"f%d.png", "f2.png", "is a named pipe", S_IFIFO},
        {"null.mp4", "null.mp4", "is a device", S_IFCHR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const Outcome run = render({scene, QStringLiteral("-o"), path(c.output), QStringLiteral("--frames"),
                                    QStringLiteral("4"), QStringLiteral("--size"), QStringLiteral("64x48")});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(path(c.named).toStdString() + ": " + c.is), std::string::npos) << run.err;
        struct stat info {};
        ASSERT_EQ(stat(path(c.named).toLocal8Bit().constData(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.type);
    }
    EXPECT_FALSE(QFile::exists(path("f0.png")));
    // Only what the test made is there: no half-written file beside them.
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System;
    EXPECT_EQ(QDir(m_dir.path()).entryList(all).size(), 5) << QDir(m_dir.path()).entryList(all).join(u' ').toStdString();
}

// An output name is a file whatever it holds: a colon, a folder named
// like a protocol, a name as long as the system allows. Nothing goes to
// standard output and nothing hidden is left beside the file.
TEST_F(RenderCommand, OutputNamesAreFilesWhateverTheyHold)
{
    const QString scene = write("scene.json", "{}");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("pipe:")));
    const QString longest = QString(251, u'n') + QStringLiteral(".mp4");
    for (const QString& name : {QStringLiteral("news-12:30.mp4"), QStringLiteral("pipe:/out.mkv"),
                                QStringLiteral("file:clip.mov"), longest, QStringLiteral("a:b.png")}) {
        SCOPED_TRACE(name.toStdString());
        const Outcome run = render({scene, QStringLiteral("-o"), name, QStringLiteral("--frames"), QStringLiteral("3"),
                                    QStringLiteral("--size"), QStringLiteral("64x48")},
                                   {}, m_dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        const QString written = QDir(m_dir.path()).filePath(name);
        ASSERT_TRUE(QFileInfo(written).isFile());
        if (!name.endsWith(QStringLiteral(".png"))) {
            EXPECT_EQ(probe(written, QStringLiteral("stream=nb_read_frames")), "3");
        }
        const QFileInfo folder(written);
        const QStringList hidden = folder.dir().entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
                                       .filter(QRegularExpression(QStringLiteral("^\\.")));
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u' ').toStdString();
    }
}

// What a killed render left beside an output a day ago is swept by the
// next render there; a fresh one, one of a live process and files that
// are not a render's stay.
TEST_F(RenderCommand, StaleTemporariesOfGoneRendersAreSwept)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string gone = std::to_string(child);
    const std::string live = std::to_string(getpid());
    struct Case {
        std::string name;
        bool folder;
        bool old;
        bool swept;
    };
    const std::vector<Case> cases = {
        {".out.mp4.velmora-" + gone + "-a1B2c3", false, true, true},
        {".velmora-frames-" + gone + "-Zz9x8Q", true, true, true},
        {".out.mp4.velmora-" + gone + "-fresh1", false, false, false},
        {".out.mp4.velmora-" + live + "-a1B2c3", false, true, false},
        {".out.mp4.velmora-Q1w2E3", false, true, false},
        {"out.mp4.velmora-" + gone + "-a1B2c3", false, true, false},
        {".velmora-frames-" + gone + "-plain1", false, true, false},
    };
    const timespec dayAndMore[2] = {{std::time(nullptr) - 90000, 0}, {std::time(nullptr) - 90000, 0}};
    for (const Case& c : cases) {
        const std::string at = path(c.name.c_str()).toStdString();
        if (c.folder) {
            ASSERT_EQ(mkdir(at.c_str(), 0700), 0);
            std::ofstream(at + "/0.png") << "frame";
        } else {
            std::ofstream(at) << "half";
        }
        if (c.old) {
            ASSERT_EQ(utimensat(AT_FDCWD, at.c_str(), dayAndMore, AT_SYMLINK_NOFOLLOW), 0);
        }
    }
    const QString scene = write("scene.json", "{}");
    const Outcome run = render({scene, QStringLiteral("-o"), path("out.mp4"), QStringLiteral("--frames"),
                                QStringLiteral("2"), QStringLiteral("--size"), QStringLiteral("64x48")});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo::exists(path(c.name.c_str())), !c.swept);
    }
}

// A relative fontFile is taken from the scene file's folder however the
// scene's path is given: the same logo, and no font warning, both ways.
TEST_F(RenderCommand, RelativeFontFileIsTakenFromTheScenesFolder)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("scenes")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_TEST_DATA "/fonts/missing-glyph.ttf"), path("scenes/own.ttf")));
    write("scenes/title.json", R"({"logos": [{"text": "AB", "fontFile": "own.ttf"}]})");
    write("scenes/empty.json", "{}");
    const QStringList options{QStringLiteral("--frames"), QStringLiteral("1"), QStringLiteral("-q")};
    const Outcome relative =
        render(QStringList{QStringLiteral("scenes/title.json"), QStringLiteral("-o"), QStringLiteral("relative.png")} + options,
               {}, m_dir.path());
    const Outcome absolute =
        render(QStringList{path("scenes/title.json"), QStringLiteral("-o"), path("absolute.png")} + options);
    const Outcome empty = render(QStringList{path("scenes/empty.json"), QStringLiteral("-o"), path("empty.png")} + options);
    for (const Outcome* run : {&relative, &absolute}) {
        EXPECT_EQ(run->status, 0);
        EXPECT_EQ(run->err, "");
    }
    const Image logo = ReadPng(path("relative.png").toStdString());
    EXPECT_EQ(logo.rgba, ReadPng(path("absolute.png").toStdString()).rgba);
    EXPECT_NE(logo.rgba, ReadPng(path("empty.png").toStdString()).rgba) << "the logo is drawn";
}

// Any clip FFmpeg plays is a background, and FFmpeg's word on a damaged
// one is a single warning whatever the output; the render goes on.
TEST_F(RenderCommand, BackgroundDamageIsOneWarningWhateverTheOutput)
{
    struct Case {
        const char* clip;
        const char* output;
        std::string err;
    };
    const std::string damage = "velmora: warning: " + fixture("damaged.avi") + ": the video is damaged (h264: ";
    const Case cases[] = {
        {"counted.ts", "out.png", ""},
        {"counted.ts", "out.mp4", ""},
        {"damaged.avi", "out.png", damage},
        {"damaged.avi", "out.mp4", damage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clip) + " into " + c.output);
        const QString scene = write("scene.json", R"({"background": ")" + fixture(c.clip) + R"("})");
        const Outcome run = render({scene, QStringLiteral("-o"), path(c.output), QStringLiteral("--frames"),
                                    QStringLiteral("45"), QStringLiteral("--size"), QStringLiteral("160x128")});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(lineCount(run.err), c.err.empty() ? 0 : 1) << run.err;
        EXPECT_TRUE(QFile::exists(path(c.output)));
    }
}

// Runs velmora render with --progress into a pipe that holds a page and
// is not read until it is full: the render then waits on a progress line
// part of the way through while meanwhile runs (given the render's process
// id), and goes on after it.
Outcome renderHeldUp(const QStringList& arguments, const QString& errors, const std::function<void(pid_t)>& meanwhile)
{
    std::vector<std::string> words{VELMORA_BINARY, "render", "--progress", "--quiet"};
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return {};
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
    const int held = fcntl(ends[1], F_GETPIPE_SZ);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.toLocal8Bit().constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    Outcome outcome;
    if (spawned != 0) {
        close(ends[0]);
        return outcome;
    }
    // Full to within a line: the render is waiting to write the next.
    int waiting = 0;
    for (int tries = 0; tries < 6000 && waiting < held - 16; ++tries) {
        usleep(20000);
        ioctl(ends[0], FIONREAD, &waiting);
    }
    meanwhile(child);
    char buffer[4096];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            outcome.out.append(buffer, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    }
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QFile err(errors);
    if (err.open(QIODevice::ReadOnly))
        outcome.err = err.readAll().toStdString();
    return outcome;
}

// A background that goes away or is cut short while a render plays it is
// one warning naming the file, and exit status 3 says the output, written
// all the same, is not what the scene asked for. A file removed while it
// is open plays on to the end, as it was: no warning.
TEST_F(RenderCommand, ClipThatChangesDuringTheRenderIsOneWarningAndStatus3)
{
    struct Case {
        const char* clip;
        const char* change;
        int status;
        std::string says;
    };
    const Case cases[] = {
        // A transport stream is opened again each time round.
        {"counted.ts", "remove", 3, "the video changed during the render: it can no longer be opened (no such file)"},
        {"counted.ts", "cut", 3, "the video changed during the render: it was cut short from "},
        {"mjpeg.avi", "cut", 3, "the video changed during the render: it was cut short from "},
        {"three.avi", "remove", 0, ""},
    };
    QTemporaryDir logs;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clip) + " " + c.change);
        const QString clip = path(c.clip);
        QFile::remove(clip);
        ASSERT_TRUE(QFile::copy(QString::fromStdString(fixture(c.clip)), clip));
        const QString scene = write("scene.json", R"({"background": ")" + clip.toStdString() + R"("})");
        const Outcome run = renderHeldUp({scene, QStringLiteral("-o"), path("out.png"), QStringLiteral("--frames"),
                                          QStringLiteral("1000"), QStringLiteral("--size"), QStringLiteral("32x32")},
                                         logs.filePath(QStringLiteral("err.txt")), [&](pid_t) {
                                             if (std::string(c.change) == "remove")
                                                 QFile::remove(clip);
                                             else
                                                 QFile::resize(clip, QFileInfo(clip).size() / 2);
                                         });
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(lineCount(run.out), 1000);
        const std::string warning = "velmora: warning: " + clip.toStdString() + ": " + c.says;
        EXPECT_EQ(run.err.substr(0, warning.size()), c.status == 0 ? run.err.substr(0, 0) : warning);
        EXPECT_EQ(lineCount(run.err), c.status == 0 ? 0 : 1) << run.err;
        EXPECT_TRUE(QFile::exists(path("out.png")));
        QFile::remove(path("out.png"));
    }
}

// Running out of memory is a failure like any other: one line, status 1,
// and nothing left beside the output. Frames of 8000 by 8000 need far more
// than the memory the render is given.
TEST_F(RenderCommand, OutOfMemoryIsOneLineAndLeavesNothing)
{
    const QString scene = write("scene.json", "{}");
    const QStringList arguments{QStringLiteral("render"), scene, QStringLiteral("-o"), path("f%03d.png"),
                                QStringLiteral("--frames"), QStringLiteral("3"), QStringLiteral("--size"),
                                QStringLiteral("8000x8000"), QStringLiteral("--quiet")};
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's operator new ends the program where the real one
    // throws, and its books need more address space than a limit leaves.
    GTEST_SKIP() << "needs a build without AddressSanitizer";
#endif
    QProcess process;
    process.start(QStringLiteral("sh"), QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -v 1000000; exec \"$0\" \"$@\""),
                                                    QStringLiteral(VELMORA_BINARY)}
                                            + arguments);
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError().toStdString(), "velmora render: out of memory\n");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("scene.json")});
}

// A font removed or cut short while a render draws with it: the face in
// memory goes on drawing, so the output is what it would have been and
// nothing is told.
TEST_F(RenderCommand, FontThatChangesDuringTheRenderKeepsDrawing)
{
    const QString font = path("own.ttf");
    const QString scene = write("scene.json", R"({"logos": [{"text": "AB", "fontFile": "own.ttf"}],
        "texts": [{"lines": ["Held"], "fontFile": "own.ttf", "pointSize": 30, "printMethod": "all"}]})");
    const QStringList arguments{scene, QStringLiteral("-o"), path("out.png"), QStringLiteral("--frames"),
                                QStringLiteral("1000"), QStringLiteral("--size"), QStringLiteral("160x128")};
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), font));
    ASSERT_EQ(render(arguments).status, 0);
    const QByteArray unchanged = contents(path("out.png"));
    ASSERT_FALSE(unchanged.isEmpty());
    QTemporaryDir logs;
    for (const char* change : {"remove", "cut"}) {
        SCOPED_TRACE(change);
        QFile::remove(font);
        QFile::remove(path("out.png"));
        ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), font));
        const Outcome run = renderHeldUp(arguments, logs.filePath(QStringLiteral("err.txt")), [&](pid_t) {
            if (std::string(change) == "remove")
                QFile::remove(font);
            else
                QFile::resize(font, 1000);
        });
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(contents(path("out.png")), unchanged);
    }
}

// A stop signal once the last frame is drawn finds the work done: the
// output is finished and kept. The 525 progress lines before the last of
// 526 fill the page the reader holds, so the render waits on its last.
TEST_F(RenderCommand, SignalAfterTheLastFrameKeepsTheFinishedOutput)
{
    const QString scene = write("scene.json", "{}");
    QTemporaryDir logs;
    const Outcome run = renderHeldUp({scene, QStringLiteral("-o"), path("out.mp4"), QStringLiteral("--frames"),
                                      QStringLiteral("526"), QStringLiteral("--size"), QStringLiteral("32x32")},
                                     logs.filePath(QStringLiteral("err.txt")), [](pid_t render) { ::kill(render, SIGTERM); });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(probe(path("out.mp4"), QStringLiteral("stream=nb_read_frames")), "526");
}

// Ctrl+C while the scene is read from a standard input that stays silent
// stops the render at once, as it does between frames.
TEST_F(RenderCommand, InterruptWhileTheSceneIsReadFromSilentInputStops)
{
    QProcess process;
    process.start(QStringLiteral(VELMORA_BINARY), {QStringLiteral("render"), QStringLiteral("-"), QStringLiteral("-o"),
                                                   path("out.png"), QStringLiteral("--frames"), QStringLiteral("2")});
    ASSERT_TRUE(process.waitForStarted());
    // Waiting in read(0, ...): the kernel shows the call and its descriptor.
    const QString syscall = QStringLiteral("/proc/%1/syscall").arg(process.processId());
    const auto reading = [&] { return contents(syscall).startsWith("0 0x0 "); };
    for (int wait = 0; wait < 600 && !reading(); ++wait)
        process.waitForFinished(50);
    ASSERT_TRUE(reading()) << contents(syscall).toStdString();
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 128 + SIGINT);
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(lineCount(err), 1) << err;
    EXPECT_NE(err.find("interrupted by SIGINT"), std::string::npos) << err;
    EXPECT_FALSE(QFile::exists(path("out.png")));
}

// Ctrl+C, a termination signal or a closed terminal stops the render: it
// says so, leaves nothing half-written and exits with 128 + the signal. A
// sequence leaves no frame, nor the folder it made.
TEST_F(RenderCommand, InterruptedRenderCleansUpAndSaysSo)
{
    const QString scene = write("scene.json", "{}");
    struct Case {
        int signal;
        const char* output;
    };
    for (const Case& c : {Case{SIGINT, "long.mp4"}, Case{SIGTERM, "new/f%d.png"}, Case{SIGHUP, "long.mp4"}}) {
        SCOPED_TRACE(c.output);
        QProcess process;
        process.start(QStringLiteral(VELMORA_BINARY),
                      {QStringLiteral("render"), scene, QStringLiteral("-o"), path(c.output), QStringLiteral("--frames"),
                       QStringLiteral("10000000"), QStringLiteral("--size"), QStringLiteral("64x48")});
        ASSERT_TRUE(process.waitForStarted());
        // Frames are being written once a file is there beside the scene:
        // the video's temporary file, or a waiting frame of the sequence.
        const auto writing = [&] {
            QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            int files = 0;
            for (; it.hasNext(); it.next())
                ++files;
            return files > 1;
        };
        for (int wait = 0; wait < 600 && !writing(); ++wait)
            process.waitForFinished(100);
        ASSERT_TRUE(writing());
        ::kill(static_cast<pid_t>(process.processId()), c.signal);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 128 + c.signal);
        const std::string err = process.readAllStandardError().toStdString();
        EXPECT_EQ(lineCount(err), 1) << err;
        EXPECT_NE(err.find("interrupted by SIG"), std::string::npos) << err;
        EXPECT_NE(err.find(std::string(c.output) + " was not written"), std::string::npos) << err;
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("scene.json")});
    }
}

// A program that follows --progress and goes away (| head) stops the
// render at its next frame: it removes its unfinished file and exits with
// 128 + SIGPIPE.
TEST_F(RenderCommand, ClosedProgressReaderStopsTheRenderWithNothingLeft)
{
    const QString scene = write("scene.json", "{}");
    for (const char* output : {"long.mp4", "seq/f%d.png"}) {
        SCOPED_TRACE(output);
        QProcess process;
        process.start(QStringLiteral("bash"),
                      {QStringLiteral("-c"), QStringLiteral("\"$0\" render \"$1\" -o \"$2\" --frames 10000000 --size 64x48 "
                                                          "--progress | head -n 1 >/dev/null; exit ${PIPESTATUS[0]}"),
                       QStringLiteral(VELMORA_BINARY), scene, path(output)});
        ASSERT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitCode(), 128 + SIGPIPE);
        const std::string err = process.readAllStandardError().toStdString();
        EXPECT_EQ(lineCount(err), 1) << err;
        EXPECT_NE(err.find("interrupted by SIGPIPE"), std::string::npos) << err;
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("scene.json")});
    }
}

TEST_F(RenderCommand, HelpDocumentsEveryOptionTheExitStatusesAndWhereTheSceneKeysAre)
{
    const Outcome run = render({QStringLiteral("--help")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    for (const char* text : {"-o, --output", "--frames", "--fps", "--size", "--aspect", "--alpha", "--guides", "--framing", "--no-guides",
                             "-q, --quiet", "--progress", "--stats", "-h, --help", "Exit status", "130", "\"logos\": [", "currentLogo",
                             "background", "camera", "fontFile", "outlineColour", "spinSpeed", "pivotOffset",
                             "docs/scene-file.md"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

QProcessEnvironment sequentialEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_SEQUENTIAL"), QStringLiteral("1"));
    return environment;
}

// Drawing the next frame while this one is written gives the very frames
// that writing each before drawing the next gives: a spinning logo and
// lines fading in and out over a clip, every frame. A last-frame picture,
// whose earlier frames are drawn but never read back, is the same last
// frame.
TEST_F(RenderCommand, PipelinedRenderEqualsFrameByFrame)
{
    write("lines.txt", "First line\nSecond line\n");
    const QString scene = write("scene.json", R"({"logos": [{"text": "Pipes", "spinSpeed": [1, 4, 2]}],)"
                                              R"( "texts": [{"file": "lines.txt", "printMethod": "single", "sentenceTime": 4,)"
                                              R"( "fadeStep": 0.3}], "background": ")"
                                                  + std::string(VELMORA_VIDEO_FIXTURES) + R"(/three.avi"})");
    const int frames = 8;
    for (const char* folder : {"pipelined", "sequential"}) {
        const QProcessEnvironment environment = std::string(folder) == "pipelined"
                                                    ? QProcessEnvironment::systemEnvironment()
                                                    : sequentialEnvironment();
        const Outcome run = render({scene, QStringLiteral("-o"), path(folder) + QStringLiteral("/f%d.png"),
                                    QStringLiteral("--frames"), QString::number(frames), QStringLiteral("--quiet")},
                                   {}, {}, environment);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    for (int k = 0; k < frames; ++k) {
        SCOPED_TRACE(k);
        const std::string name = "/f" + std::to_string(k) + ".png";
        const Image pipelined = ReadPng(path("pipelined").toStdString() + name);
        ASSERT_EQ(pipelined.width, 720);
        EXPECT_EQ(pipelined.rgba, ReadPng(path("sequential").toStdString() + name).rgba);
    }
    const Outcome still = render({scene, QStringLiteral("-o"), path("last.png"), QStringLiteral("--frames"),
                                  QString::number(frames), QStringLiteral("--quiet")});
    ASSERT_EQ(still.status, 0) << still.err;
    const Image last = ReadPng(path("last.png").toStdString());
    const Image sequenceLast = ReadPng(path("pipelined").toStdString() + "/f" + std::to_string(frames - 1) + ".png");
    EXPECT_EQ(last.rgba, sequenceLast.rgba);
    EXPECT_NE(last.rgba, ReadPng(path("pipelined").toStdString() + "/f" + std::to_string(frames - 2) + ".png").rgba)
        << "the frames move";
}

// A frame the writer cannot write stops the render, pipelined or not,
// with exit status 1 and one line naming what failed; the frames before
// it are taken back with the folders made for them.
TEST_F(RenderCommand, WriterFailureMidwayIsOneLine)
{
    write("f2", "a file where frame 2's folder would go");
    for (const bool sequential : {false, true}) {
        SCOPED_TRACE(sequential);
        const Outcome run = render({write("scene.json", "{}"), QStringLiteral("-o"), path("f%d/frame.png"),
                                    QStringLiteral("--frames"), QStringLiteral("50"), QStringLiteral("--size"),
                                    QStringLiteral("64x48"), QStringLiteral("--quiet")},
                                   {}, {}, sequential ? sequentialEnvironment() : QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("f2/frame.png: cannot make its folder: not a directory"), std::string::npos) << run.err;
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("f2"), QStringLiteral("scene.json")}));
    }
}

// A sequence replaces an earlier one all or nothing: when one frame cannot
// take its name (a folder has it), every new frame is taken back and the
// earlier frames are as they were, byte for byte.
TEST_F(RenderCommand, SequenceThatCannotTakeEveryNameLeavesTheEarlierOne)
{
    const QStringList common{QStringLiteral("-o"), path("seq/f%d.png"), QStringLiteral("--frames"), QStringLiteral("5"),
                             QStringLiteral("--size"), QStringLiteral("64x48"), QStringLiteral("--quiet")};
    ASSERT_EQ(render(QStringList{write("earlier.json", R"({"camera": {"zoom": 5}})")} + common).status, 0);
    ASSERT_TRUE(QFile::remove(path("seq/f3.png")));
    ASSERT_TRUE(QDir(path("seq")).mkdir(QStringLiteral("f3.png")));
    std::map<QString, QByteArray> earlier;
    for (const char* name : {"f0.png", "f1.png", "f2.png", "f4.png"})
        earlier[QString::fromLatin1(name)] = contents(path("seq/") + QString::fromLatin1(name));

    for (const bool sequential : {false, true}) {
        SCOPED_TRACE(sequential);
        const Outcome run = render(QStringList{write("scene.json", R"({"logos": [{"text": "New"}]})")} + common, {}, {},
                                   sequential ? sequentialEnvironment() : QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "velmora render: " + path("seq/f3.png").toStdString()
                               + ": cannot move the finished frame into place: is a directory\n");
        EXPECT_EQ(QDir(path("seq")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("f0.png"), QStringLiteral("f1.png"), QStringLiteral("f2.png"),
                               QStringLiteral("f3.png"), QStringLiteral("f4.png")}));
        for (const auto& [name, bytes] : earlier)
            EXPECT_EQ(contents(path("seq/") + name), bytes) << name.toStdString();
        EXPECT_TRUE(QFileInfo(path("seq/f3.png")).isDir());
    }
}

// --stats says where the time went, after the render and on top of the
// progress line's silence; the output is the same as without it.
TEST_F(RenderCommand, StatsGiveTheRateEachStageAndPeakMemory)
{
    const QString scene = write("scene.json", R"({"logos": [{"text": "Stats", "spinSpeed": [0, 3, 0]}]})");
    for (const char* name : {"out.mp4", "last.png"}) {
        SCOPED_TRACE(name);
        const Outcome run = render({scene, QStringLiteral("-o"), path(name), QStringLiteral("--frames"),
                                    QStringLiteral("5"), QStringLiteral("--quiet"), QStringLiteral("--stats")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.rfind("velmora render: 5 frames in ", 0), 0u) << run.err;
        for (const char* text : {"frames a second", "\n  set-up ", "s before the first frame", "\n  draw ",
                                 "\n  read-back ", "\n  convert ", "\n  encode ", "\n  decode ", "ms a frame",
                                 "\n  peak memory "})
            EXPECT_NE(run.err.find(text), std::string::npos) << text << " in " << run.err;
        EXPECT_EQ(lineCount(run.err), 8) << run.err;
        // Starting a drawing context takes time: a set-up of nothing would
        // mean the wrong moments were taken.
        const std::size_t setUp = run.err.find("\n  set-up ");
        ASSERT_NE(setUp, std::string::npos);
        EXPECT_GT(std::stod(run.err.substr(setUp + 11)), 0.0) << run.err;
    }
    const Outcome plain = render({scene, QStringLiteral("-o"), path("plain.png"), QStringLiteral("--frames"),
                                  QStringLiteral("5"), QStringLiteral("--quiet")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(ReadPng(path("plain.png").toStdString()).rgba, ReadPng(path("last.png").toStdString()).rgba);
}

TEST_F(RenderCommand, UnknownOptionSuggestsTheNearest)
{
    const QString scene = write("scene.json", "{}");
    struct Case {
        const char* option;
        std::string says;
    };
    const Case cases[] = {
        {"--frame", "unknown option --frame; did you mean --frames?"},
        {"--no-guide", "unknown option --no-guide; did you mean --no-guides?"},
        {"-aspect", "unknown option -aspect; did you mean --aspect?"},
        {"--colourful", "unknown option --colourful"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const Outcome run = render({scene, QStringLiteral("-o"), path("x.png"), QString::fromLatin1(c.option)});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "velmora render: " + c.says + " (see velmora render --help)\n");
    }
}

// Without --frames a render is 125 frames, 5 seconds at 25 a second.
TEST_F(RenderCommand, DefaultIs125Frames)
{
    const QString scene = write("scene.json", "{}");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("frames")));
    const Outcome run = render({scene, QStringLiteral("-o"), path("frames/f%03d.png"), QStringLiteral("--quiet")});
    ASSERT_EQ(run.status, 0) << run.err;
    const QStringList frames = QDir(path("frames")).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(frames.size(), 125);
    EXPECT_EQ(frames.first().toStdString(), "f000.png");
    EXPECT_EQ(frames.last().toStdString(), "f124.png");
}

// At --fps 50 the exact clock moves 20 ms a frame: a 25 fps clip shows
// each picture for two frames, and a video output plays at 50 a second.
TEST_F(RenderCommand, OtherFrameRatesPaceTheClipAndTheOutput)
{
    const QString scene =
        write("scene.json", R"({"background": ")" + std::string(VELMORA_VIDEO_FIXTURES) + R"(/three.avi"})");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("frames")));
    const Outcome run = render({scene, QStringLiteral("-o"), path("frames/f%d.png"), QStringLiteral("--frames"),
                                QStringLiteral("10"), QStringLiteral("--fps"), QStringLiteral("50"),
                                QStringLiteral("--quiet")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<int> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    const std::vector<int> expected[] = {red, red, green, green, blue, blue, red, red, green, green};
    const PixelPoint centre = ProjectStagePoint(360, 288, 0, StageCamera(), 720, 576);
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        const Image image = ReadPng(path("frames").toStdString() + "/f" + std::to_string(k) + ".png");
        ASSERT_EQ(image.width, 720);
        const std::uint8_t* p = image.at(static_cast<int>(centre.x), static_cast<int>(centre.y));
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), expected[k]);
    }

    const Outcome video = render({scene, QStringLiteral("-o"), path("out.mp4"), QStringLiteral("--frames"),
                                  QStringLiteral("10"), QStringLiteral("--fps"), QStringLiteral("50"),
                                  QStringLiteral("--quiet")});
    ASSERT_EQ(video.status, 0) << video.err;
    EXPECT_EQ(probe(path("out.mp4"), QStringLiteral("stream=r_frame_rate,nb_read_frames")), "50/1,10");
}

}
