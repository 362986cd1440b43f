/*
 * Runs the titler's real window on a scene for a set number of frames of its own timer, then saves
 * a picture of the window as a PNG. RunScreenshotCommand checks its arguments and the display,
 * points QSettings at a temporary folder, builds the application and waits for the stage's OpenGL
 * context before it opens the scene. ScreenshotServices stands in for message boxes so that an
 * error while opening becomes the exit status. windowPicture lays the stage's framebuffer over a
 * grab of the whole window.
 */
#include "ScreenshotCommand.h"

#include "CMainFrame.h"
#include "CVelmoraApp.h"
#include "CVelmoraView.h"
#include "CommandOptions.h"
#include "ConsoleServices.h"
#include "PictureCommand.h"
#include "WindowPlatform.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kDefaultFrames = 25;
constexpr int kMostFrames = 100000;

// Prints the problem together with the usage line as one stderr line, and returns 2.
int usage(const std::string& problem)
{
    std::fprintf(stderr,
                 "velmora screenshot: %s (usage: velmora screenshot SCENE -o OUTPUT.png [--frames N] [--stats])\n",
                 problem.c_str());
    return kExitUsage;
}

int failure(const std::string& problem)
{
    std::fprintf(stderr, "velmora screenshot: %s\n", problem.c_str());
    return kExitFailure;
}

// Nobody is there to dismiss a message box: the first message while the
// scene opens is kept to be the command's error; later ones (a font that
// cannot be used) are warnings on stderr.
class ScreenshotServices : public ConsoleServices {
public:
    // While opening, only the first message is kept and any further ones are dropped; once opening
    // is false, every message goes to the base class.
    void messageBox(const std::string& text, const std::string& caption) override
    {
        if (opening && firstMessage.empty())
            firstMessage = text;
        else if (!opening)
            ConsoleServices::messageBox(text, caption);
    }

    // RunScreenshotCommand sets this false as soon as OpenDocumentFile returns.
    bool opening = true;
    std::string firstMessage;
};

// The window as the screen shows it. A grab of the window blends the
// stage over the window's background by the alpha that the stage's
// blending leaves in its framebuffer; on the screen the view is opaque, so
// its colours go in as they are.
QImage windowPicture(CMainFrame& frame, CVelmoraView& view)
{
    // RGB32 drops the window's alpha, so the picture is opaque.
    QImage picture = frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage stage = view.grabFramebuffer();
    // Reinterpreting keeps the bytes and marks alpha as unused, so the colours are drawn without
    // blending; a framebuffer in any other format is drawn as it comes.
    if (stage.format() == QImage::Format_RGBA8888_Premultiplied)
        stage.reinterpretAsFormat(QImage::Format_RGBX8888);
    else if (stage.format() == QImage::Format_ARGB32_Premultiplied)
        stage.reinterpretAsFormat(QImage::Format_RGB32);
    // Matching the window's device pixel ratio lets drawImage place and size the stage in the
    // window's logical coordinates.
    stage.setDevicePixelRatio(picture.devicePixelRatio());
    QPainter painter(&picture);
    // mapTo gives the view's top-left corner in the frame's coordinates.
    painter.drawImage(view.mapTo(&frame, QPoint(0, 0)), stage);
    painter.end();
    return picture;
}

}

int RunScreenshotCommand(const std::vector<std::string>& arguments)
{
    CommandOptions options("velmora screenshot",
                           {{{"o", "output"}, "OUTPUT.png", {"where the picture goes"}},
                            {{"frames"}, "N", {"frames of the window's timer to run first (default 25)"}},
                            {{"stats"}, "", {"write how long the window's frames took on stderr"}}});
    // Parse errors come first; help and version then exit 0 before any other check.
    if (const std::string problem = options.parse(arguments); !problem.empty())
        return usage(problem);
    if (options.helpAsked()) {
        std::printf("usage: velmora screenshot SCENE -o OUTPUT.png [--frames N] [--stats]\n\n"
                    "Opens the window on a scene file, lets N frames run, saves a picture of\n"
                    "the whole window and exits without saving anything. It needs a display,\n"
                    "as the window does (xvfb-run gives one).\n\n%s",
                    options.optionsHelp().c_str());
        return 0;
    }
    if (options.versionAsked()) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    int frames = kDefaultFrames;
    if (const auto count = options.value("frames")) {
        char* end = nullptr;
        // The end check rejects "12x" and "1e3", and the range check rejects "0"; each gives a
        // usage error.
        const long value = std::strtol(count->c_str(), &end, 10);
        if (count->empty() || *end != '\0' || value < 1 || value > kMostFrames)
            return usage("--frames takes a whole number from 1 to " + std::to_string(kMostFrames) + ", not " + *count);
        frames = static_cast<int>(value);
    }
    const bool stats = options.isSet("stats");
    // At most one positional argument, the scene.
    if (options.positional().size() > 1)
        return usage("unexpected argument " + options.positional()[1]);
    const std::string scene = options.positional().empty() ? std::string() : options.positional().front();
    const std::string output = options.value("output").value_or("");
    if (scene.empty())
        return usage("no scene file named");
    if (output.empty())
        return usage("no output named");
    // The extension is checked without regard to case, so "A.PNG" is accepted.
    if (!QString::fromStdString(output).endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return usage("the output must be a .png file");

    // The display is checked both before and after QApplication is built; either check failing
    // gives exit 1.
    if (const std::string why = windowPlatform::Prepare(); !why.empty())
        return failure("no display found (" + why + "); run it under xvfb-run where there is none");
    // A throw-away settings folder: the picture shows a fresh window, and
    // the user's recent-file list is left as it was.
    QTemporaryDir settings;
    // Set before the application is built, so every settings read goes to the temporary folder,
    // which is removed when settings goes out of scope.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    qInstallMessageHandler(KeepQtErrorsOnly);
    // QApplication keeps references to argc and argv, so both live until this function returns.
    int argc = 1;
    char program[] = "velmora";
    char* argv[] = {program, nullptr};
    QApplication application(argc, argv);
    if (const std::string why = windowPlatform::Unreached(); !why.empty())
        return failure("no display found (" + why + "); run it under xvfb-run where there is none");

    ScreenshotServices services;
    CVelmoraApp app;
    app.InitInstance();
    // Installed after InitInstance, so messages from opening the scene reach ScreenshotServices.
    SetCurrentServices(&services);
    CMainFrame* frame = app.mainFrame();
    CVelmoraView* view = frame->view();
    // The stage's context exists once the window is on the screen.
    const QDeadlineTimer shown(20000);
    while (view && !view->glReady() && !shown.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!view || !view->glReady())
        return failure("no OpenGL to show the stage with");

    // The path is made absolute first, so a relative name is taken from the current folder.
    frame->OpenDocumentFile(QFileInfo(QString::fromStdString(scene)).absoluteFilePath());
    services.opening = false;
    // Any message while opening counts as a failed open and gives exit 2, as bad usage does.
    if (!services.firstMessage.empty()) {
        std::fprintf(stderr, "velmora screenshot: %s\n", services.firstMessage.c_str());
        return kExitUsage;
    }

    // The frames run on the window's own timer, as they do for a user.
    view->resetFrameTimes(stats);
    // A local event loop runs until the frame timer has fired frames times; with frames 25 it
    // quits on the 25th timeout.
    QEventLoop frameLoop;
    int ticks = 0;
    QObject::connect(&view->frameTimer(), &QTimer::timeout, &frameLoop, [&] {
        if (++ticks == frames)
            frameLoop.quit();
    });
    frameLoop.exec();
    // The timer is stopped before the grab so that no later frame changes the stage.
    view->stopTimer();
    if (stats) {
        const CVelmoraView::FrameTimes& times = view->frameTimes();
        std::fprintf(stderr, "velmora screenshot: %lld frames in a %dx%d view: the first %.1f ms", times.frames,
                     view->width(), view->height(), times.firstMs);
        // The first frame is reported on its own; the averages divide by the remaining frames, so
        // 25 frames divide laterMs by 24.
        if (times.frames > 1)
            std::fprintf(stderr, ", the rest %.1f ms on average (%.1f ms drawing the stage) and %.1f ms at most",
                         times.laterMs / static_cast<double>(times.frames - 1),
                         times.drawingMs / static_cast<double>(times.frames - 1), times.worstLaterMs);
        std::fputc('\n', stderr);
    }
    // A picture that SavePicture cannot write gives exit 1.
    if (!SavePicture(windowPicture(*frame, *view), output))
        return failure("cannot write " + output);
    return 0;
}
