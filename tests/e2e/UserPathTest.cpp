#include "CMainFrame.h"
#include "CVelmoraApp.h"
#include "CVelmoraView.h"
#include "DialogControls.h"
#include "FadeControlDialog.h"
#include "Logo.h"
#include "LogoDialog.h"
#include "LogoSpinDialog.h"
#include "Pixels.h"
#include "RecordingServices.h"
#include "StageFrame.h"
#include "TextBlock.h"
#include "TextDialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

namespace {

// Runs act, which opens a modal dialog, and hands the dialog to answer
// once it shows; answer closes it. Works for a dialog opened from inside
// another one's answer, too.
void withDialog(const std::function<void()>& act, const std::function<void(QDialog&)>& answer)
{
    QWidget* before = QApplication::activeModalWidget();
    bool opened = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog != before) {
            opened = true;
            answer(*dialog);
        }
    });
    timer.start(0);
    act();
    EXPECT_TRUE(opened);
}

void click(QAbstractButton& button)
{
    QTest::mouseClick(&button, Qt::LeftButton);
}

void setSlider(const QDialog& dialog, int id, int position)
{
    ControlOf<QSlider>(dialog, id).setValue(position);
}

// What the last frame drew into the stage view, read from its framebuffer
// without drawing another one. Colours only: the view is opaque on screen.
Image lastFrame(CVelmoraView& view)
{
    view.makeCurrent();
    Image image;
    image.width = static_cast<int>(view.width() * view.devicePixelRatioF());
    image.height = static_cast<int>(view.height() * view.devicePixelRatioF());
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(image.width) * image.height * 4);
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, view.defaultFramebufferObject());
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    view.doneCurrent();
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    image.rgba.resize(rows.size());
    for (int y = 0; y < image.height; ++y)
        std::copy_n(rows.data() + (image.height - 1 - y) * stride, stride, image.rgba.data() + y * stride);
    for (std::size_t i = 3; i < image.rgba.size(); i += 4)
        image.rgba[i] = 255;
    return image;
}

// The colours the user picked, each apart from the others and from the
// grey guides: the logo's green fill inside a yellow outline, white text,
// and the clip's one colour, (200, 60, 120).
bool logoFill(const std::uint8_t* p) { return p[0] < 60 && p[1] > 200 && p[2] < 60; }
bool logoOutline(const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < 60; }
bool whiteText(const std::uint8_t* p) { return p[0] > 220 && p[1] > 220 && p[2] > 220; }
bool clip(const std::uint8_t* p)
{
    return std::abs(p[0] - 200) < 12 && std::abs(p[1] - 60) < 12 && std::abs(p[2] - 120) < 12;
}

// Where the pixels of one kind are: how many, their middle and extent.
struct Found {
    int count = 0;
    double x = 0, y = 0;
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

Found find(const Image& image, bool (*is)(const std::uint8_t*))
{
    Found found;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!is(image.at(x, y)))
                continue;
            ++found.count;
            found.x += x;
            found.y += y;
            found.left = std::min(found.left, x);
            found.right = std::max(found.right, x);
            found.top = std::min(found.top, y);
            found.bottom = std::max(found.bottom, y);
        }
    }
    if (found.count > 0) {
        found.x /= found.count;
        found.y /= found.count;
    }
    return found;
}

class UserPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        stage::ResetScene();
        ASSERT_TRUE(m_app.InitInstance());
        m_frame = m_app.mainFrame();
        m_services = std::make_unique<RecordingServices>();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    }
    void TearDown() override
    {
        m_services.reset();
        stage::ResetScene();
    }

    void menu(const char* idName)
    {
        QAction* command = m_frame->action(idName);
        ASSERT_NE(command, nullptr) << idName;
        ASSERT_TRUE(command->isEnabled()) << idName;
        command->trigger();
    }

    CVelmoraApp m_app;
    CMainFrame* m_frame = nullptr;
    std::unique_ptr<RecordingServices> m_services;
};

// A newcomer's title, made only through the window's menus and dialogs:
// a logo with its text, face, colours and spin; a text file printed a
// line at a time with fades; a clip behind; saved. The stage shows each
// of them, and velmora render draws the saved scene with the same pixels.
TEST_F(UserPath, ATitleMadeInTheWindowShowsAndRendersTheSame)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    withDialog([&] { menu("ID_LOGO_CREATE"); },
               [](QDialog& dialog) {
                   auto& text = ControlOf<QLineEdit>(dialog, LogoDialog::IDC_LOGO_TEXT);
                   QTest::keyClick(&text, Qt::Key_A, Qt::ControlModifier);
                   QTest::keyClicks(&text, QStringLiteral("TITLE"));
                   PickFace(ControlOf<QListWidget>(dialog, LogoDialog::IDC_FONT_LIST), "DejaVu Sans");
                   // Colours in hundredths: a yellow outline round a green fill, both opaque.
                   for (const auto& [id, position] :
                        {std::pair{LogoDialog::IDC_OUTLINE_RED, 100}, {LogoDialog::IDC_OUTLINE_GREEN, 100},
                         {LogoDialog::IDC_OUTLINE_BLUE, 0}, {LogoDialog::IDC_OUTLINE_ALPHA, 100},
                         {LogoDialog::IDC_FILL_RED, 0}, {LogoDialog::IDC_FILL_GREEN, 100},
                         {LogoDialog::IDC_FILL_BLUE, 0}, {LogoDialog::IDC_FILL_ALPHA, 100}})
                       setSlider(dialog, id, position);
                   click(ControlOf<QPushButton>(dialog, LogoDialog::IDOK));
               });
    // Two steps past the middle: 2 degrees a frame about the axis through
    // the screen, so the logo faces the camera however far it has turned.
    withDialog([&] { menu("ID_LOGO_SPIN"); },
               [](QDialog& dialog) {
                   setSlider(dialog, LogoSpinDialog::IDC_SPIN_Z, 12);
                   click(ControlOf<QPushButton>(dialog, LogoSpinDialog::IDOK));
               });

    const std::string textFile = folder.filePath(QStringLiteral("credits.txt")).toStdString();
    // No descenders, so a line's lowest pixels sit on its baseline.
    std::ofstream(textFile) << "Produced\nVELMORA\n";
    m_services->fileAnswers.push_back(textFile);
    withDialog([&] { menu("ID_TEXT_LOAD"); },
               [](QDialog& dialog) {
                   click(ControlOf<QPushButton>(dialog, TextDialog::IDC_LOAD_TEXT_FILE));
                   PickFace(ControlOf<QListWidget>(dialog, TextDialog::IDC_FONT_LIST), "Liberation Serif");
                   setSlider(dialog, TextDialog::IDC_POINT_SIZE, 36);
                   click(ControlOf<QRadioButton>(dialog, TextDialog::IDC_PRINT_SINGLE_LINES));
                   click(ControlOf<QRadioButton>(dialog, TextDialog::kLocationIds[6])); // BL
                   // Fade in and out by a tenth a frame; 60 frames a line.
                   withDialog([&] { click(ControlOf<QPushButton>(dialog, TextDialog::IDC_SETTINGS)); },
                              [](QDialog& fades) {
                                  EXPECT_TRUE(ControlOf<QCheckBox>(fades, FadeControlDialog::IDC_FADE_IN).isChecked());
                                  EXPECT_TRUE(ControlOf<QCheckBox>(fades, FadeControlDialog::IDC_FADE_OUT).isChecked());
                                  setSlider(fades, FadeControlDialog::IDC_FADE_SPEED, 5);
                                  setSlider(fades, FadeControlDialog::IDC_SENTENCE_TIME, 60);
                                  click(ControlOf<QPushButton>(fades, FadeControlDialog::IDOK));
                              });
                   click(ControlOf<QPushButton>(dialog, TextDialog::IDOK));
               });

    const std::string clipFile = std::string(VELMORA_VIDEO_FIXTURES) + "/solid.avi";
    m_services->fileAnswers.push_back(clipFile);
    menu("ID_BACKGROUND_LOAD_AVI");
    ASSERT_TRUE(m_services->messages.empty()) << m_services->messages[0].text;
    EXPECT_EQ(m_frame->messagePane()->text().toStdString(), "Playing " + clipFile + " behind the stage");

    const std::string scene = folder.filePath(QStringLiteral("title.json")).toStdString();
    m_services->fileAnswers.push_back(scene);
    menu("ID_FILE_SAVE_AS");
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "title.json - velmora");
    ASSERT_TRUE(m_services->messages.empty()) << m_services->messages.front().text;

    // The running stage shows all four at once, sooner or later: the
    // line has to fade in, and the logo may stand edge-on.
    CVelmoraView& view = *m_frame->view();
    const auto allShow = [](const Image& frame) {
        return find(frame, logoFill).count > 1000 && find(frame, logoOutline).count > 100
            && find(frame, whiteText).count > 200 && find(frame, clip).count > frame.width * frame.height / 3;
    };
    bool shown = false;
    for (int attempt = 0; attempt < 400 && !shown; ++attempt) {
        QTest::qWait(25);
        shown = allShow(lastFrame(view));
    }
    EXPECT_TRUE(shown) << "logo, outline, line and clip on the stage together";

    // The saved scene, opened again, starts from the file as velmora render
    // does; frame by frame, as the timer would run them, the window and the
    // render show the same.
    view.stopTimer();
    m_services->fileAnswers.push_back(scene);
    menu("ID_FILE_OPEN");
    ASSERT_TRUE(m_services->questions.empty()) << "nothing changed since the save";
    ASSERT_TRUE(m_services->messages.empty()) << m_services->messages.front().text;
    constexpr int kLastFrame = 75;
    std::vector<Image> window;
    for (int frame = 0; frame <= kLastFrame; ++frame) {
        view.OnTimer();
        window.push_back(lastFrame(view));
    }

    const QString frames = folder.filePath(QStringLiteral("f%02d.png"));
    QProcess render;
    render.start(QStringLiteral(VELMORA_BINARY),
                 {QStringLiteral("render"), QString::fromStdString(scene), QStringLiteral("-o"), frames,
                  QStringLiteral("--frames"), QString::number(kLastFrame + 1), QStringLiteral("--size"),
                  QStringLiteral("%1x%2").arg(window[0].width).arg(window[0].height), QStringLiteral("--quiet")});
    ASSERT_TRUE(render.waitForFinished(300000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();

    // Where the user's choices put things: the logo about the stage centre,
    // the line's left end 50 pixels right of the stage origin and its
    // baseline 80 above it, the camera at rest.
    const int width = window[0].width, height = window[0].height;
    const PixelPoint centre = ProjectStagePoint(360, 288, 0, m_frame->view()->camera(), width, height, 1);
    StageCamera fixed;
    fixed.m_rotX = 0;
    fixed.m_rotY = 0;
    const PixelPoint origin = ProjectStagePoint(0, 0, 0, fixed, width, height, 1);
    const double lineLeft = origin.x + 50, baseline = origin.y - 80;

    struct Moment {
        const char* what;
        int frame;
        bool lineUp;
    };
    // A new block's first line shows faintly on the first frame and in
    // full from the next; the lines after it fade in.
    const Moment moments[] = {
        {"the first frame", 0, false},
        {"the first line up", 20, true},
        {"the logo turned on by 20 degrees", 30, true},
        {"the first line faded out", 50, false},
        {"the second line fading in", 64, false},
        {"the second line up", kLastFrame, true},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.what);
        const Image& shownImage = window[static_cast<std::size_t>(moment.frame)];
        const Image rendered = ReadPng(QString::asprintf(qPrintable(frames), moment.frame).toStdString());
        ASSERT_EQ(rendered.width, width);
        ASSERT_EQ(rendered.height, height);
        EXPECT_EQ(DifferingPixels(shownImage, rendered), 0) << "frame " << moment.frame;

        const Found fill = find(shownImage, logoFill);
        EXPECT_GT(fill.count, 1000);
        EXPECT_NEAR(fill.y, centre.y, 40);
        EXPECT_LT(fill.left, centre.x);
        EXPECT_GT(fill.right, centre.x);
        EXPECT_GT(find(shownImage, logoOutline).count, 100);
        EXPECT_GT(find(shownImage, clip).count, width * height / 3);
        const Found line = find(shownImage, whiteText);
        if (moment.lineUp) {
            EXPECT_GT(line.count, 200);
            EXPECT_NEAR(line.left, lineLeft, 4);
            EXPECT_NEAR(line.bottom, baseline, 4);
            EXPECT_GT(line.top, baseline - 40);
        } else {
            EXPECT_EQ(line.count, 0);
        }
    }
    // The spin: a third of a second on, the logo has turned.
    EXPECT_GT(DifferingPixels(window[20], window[30]), 500);
}


struct Outcome {
    int status = -1;
    std::string err;
};

Outcome runVelmora(const QStringList& arguments,
                   const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELMORA_BINARY), arguments);
    process.waitForFinished(300000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError().toStdString()};
}

// velmora screenshot: the window as a user sees it, on a scene, saved as a
// picture; what it cannot do is one line and a status.
TEST(Screenshot, SavesThePictureOfTheWindowOnAScene)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath(QStringLiteral("window.png"));
    const QString demo = QStringLiteral(VELMORA_SOURCE_DIR "/examples/demo.json");
    // Mesa's driver is unloaded when the window's X connection closes,
    // before the leak check runs, so what it keeps cannot be told from a
    // leak of the program's own; the window tests keep it loaded, a child
    // process cannot. The address checks stay on.
    QProcessEnvironment withDisplay = QProcessEnvironment::systemEnvironment();
    withDisplay.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    const Outcome done = runVelmora({QStringLiteral("screenshot"), demo, QStringLiteral("-o"), picture,
                                     QStringLiteral("--frames"), QStringLiteral("20")},
                                    withDisplay);
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.err, "");
    const Image window = ReadPng(picture.toStdString());
    EXPECT_EQ(window.width, 720);
    EXPECT_EQ(window.height, 720);
    // The demo's orange logo and its clip of dark blues, reds and greens.
    int logo = 0, clipPixels = 0;
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const std::uint8_t* p = window.at(x, y);
            logo += p[0] > 170 && p[1] < 190 && p[0] - p[2] > 90;
            clipPixels += std::max({p[0], p[1], p[2]}) > 40 && std::max({p[0], p[1], p[2]}) < 180
                && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 25;
        }
    }
    EXPECT_GT(logo, 5000);
    EXPECT_GT(clipPixels, window.width * window.height / 3);

    // --stats: the window's own frame times, one line on stderr.
    const Outcome timed = runVelmora({QStringLiteral("screenshot"), demo, QStringLiteral("-o"), picture,
                                      QStringLiteral("--frames"), QStringLiteral("5"), QStringLiteral("--stats")},
                                     withDisplay);
    ASSERT_EQ(timed.status, 0) << timed.err;
    int frames = 0, width = 0, height = 0;
    double first = 0, average = 0, drawing = 0, worst = 0;
    ASSERT_EQ(std::sscanf(timed.err.c_str(),
                          "velmora screenshot: %d frames in a %dx%d view: the first %lf ms, the rest %lf ms on "
                          "average (%lf ms drawing the stage) and %lf ms at most",
                          &frames, &width, &height, &first, &average, &drawing, &worst),
              7)
        << timed.err;
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(width, 720);
    EXPECT_GT(first, 0);
    EXPECT_GT(drawing, 0);
    EXPECT_LE(drawing, average);
    EXPECT_LE(average, worst);
    EXPECT_EQ(std::count(timed.err.begin(), timed.err.end(), '\n'), 1);
    EXPECT_TRUE(timed.err.ends_with(" ms at most\n")) << timed.err;

    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        bare.remove(QString::fromLatin1(variable));
    const QString bad = folder.filePath(QStringLiteral("bad.json"));
    std::ofstream(bad.toStdString()) << R"({"logos": [{"scale": 9}]})";
    const QString out = folder.filePath(QStringLiteral("out.png"));
    const std::string usage = " (usage: velmora screenshot SCENE -o OUTPUT.png [--frames N] [--stats])\n";
    struct Case {
        QStringList arguments;
        QProcessEnvironment environment;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {{demo, QStringLiteral("-o"), out}, bare, 1,
         "velmora screenshot: no display found (DISPLAY and WAYLAND_DISPLAY are not set); run it under xvfb-run "
         "where there is none\n"},
        {{bad, QStringLiteral("-o"), out}, withDisplay, 2,
         "velmora screenshot: Cannot open " + bad.toStdString() + ": logos[0].scale: out of range (0 to 5).\n"},
        {{demo}, QProcessEnvironment::systemEnvironment(), 2, "velmora screenshot: no output named" + usage},
        {{demo, QStringLiteral("-o"), folder.filePath(QStringLiteral("out.jpg"))},
         QProcessEnvironment::systemEnvironment(), 2, "velmora screenshot: the output must be a .png file" + usage},
        {{demo, QStringLiteral("-o"), out, QStringLiteral("--frames"), QStringLiteral("0")},
         QProcessEnvironment::systemEnvironment(), 2,
         "velmora screenshot: --frames takes a whole number from 1 to 100000, not 0" + usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const Outcome outcome = runVelmora(QStringList{QStringLiteral("screenshot")} + c.arguments, c.environment);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, c.says);
        EXPECT_FALSE(QFile::exists(out)) << "nothing written";
    }
}

}
