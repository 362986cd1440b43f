#include "ScreenshotCommand.h"

#include "CMainFrame.h"
#include "CVelmoraApp.h"
#include "CVelmoraView.h"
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
    void messageBox(const std::string& text, const std::string& caption) override
    {
        if (opening && firstMessage.empty())
            firstMessage = text;
        else if (!opening)
            ConsoleServices::messageBox(text, caption);
    }

    bool opening = true;
    std::string firstMessage;
};

// The window as the screen shows it. A grab of the window blends the
// stage over the window's background by the alpha that the stage's
// blending leaves in its framebuffer; on the screen the view is opaque, so
// its colours go in as they are.
QImage windowPicture(CMainFrame& frame, CVelmoraView& view)
{
    QImage picture = frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage stage = view.grabFramebuffer();
    if (stage.format() == QImage::Format_RGBA8888_Premultiplied)
        stage.reinterpretAsFormat(QImage::Format_RGBX8888);
    else if (stage.format() == QImage::Format_ARGB32_Premultiplied)
        stage.reinterpretAsFormat(QImage::Format_RGB32);
    stage.setDevicePixelRatio(picture.devicePixelRatio());
    QPainter painter(&picture);
    painter.drawImage(view.mapTo(&frame, QPoint(0, 0)), stage);
    painter.end();
    return picture;
}

}

int RunScreenshotCommand(const std::vector<std::string>& arguments)
{
    std::string scene;
    std::string output;
    int frames = kDefaultFrames;
    bool stats = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-o" && i + 1 < arguments.size() && output.empty()) {
            output = arguments[++i];
        } else if (argument == "--frames" && i + 1 < arguments.size()) {
            const std::string& count = arguments[++i];
            char* end = nullptr;
            const long value = std::strtol(count.c_str(), &end, 10);
            if (count.empty() || *end != '\0' || value < 1 || value > kMostFrames)
                return usage("--frames takes a whole number from 1 to " + std::to_string(kMostFrames) + ", not "
                             + count);
            frames = static_cast<int>(value);
        } else if (argument == "--stats") {
            stats = true;
        } else if (scene.empty() && !argument.starts_with('-')) {
            scene = argument;
        } else {
            return usage("unexpected argument " + argument);
        }
    }
    if (scene.empty())
        return usage("no scene file named");
    if (output.empty())
        return usage("no output named");
    if (!QString::fromStdString(output).endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return usage("the output must be a .png file");

    if (const std::string why = windowPlatform::Prepare(); !why.empty())
        return failure("no display found (" + why + "); run it under xvfb-run where there is none");
    // A throw-away settings folder: the picture shows a fresh window, and
    // the user's recent-file list is left as it was.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    qInstallMessageHandler(KeepQtErrorsOnly);
    int argc = 1;
    char program[] = "velmora";
    char* argv[] = {program, nullptr};
    QApplication application(argc, argv);
    if (const std::string why = windowPlatform::Unreached(); !why.empty())
        return failure("no display found (" + why + "); run it under xvfb-run where there is none");

    ScreenshotServices services;
    CVelmoraApp app;
    app.InitInstance();
    SetCurrentServices(&services);
    CMainFrame* frame = app.mainFrame();
    CVelmoraView* view = frame->view();
    // The stage's context exists once the window is on the screen.
    const QDeadlineTimer shown(20000);
    while (view && !view->glReady() && !shown.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!view || !view->glReady())
        return failure("no OpenGL to show the stage with");

    frame->OpenDocumentFile(QFileInfo(QString::fromStdString(scene)).absoluteFilePath());
    services.opening = false;
    if (!services.firstMessage.empty()) {
        std::fprintf(stderr, "velmora screenshot: %s\n", services.firstMessage.c_str());
        return kExitUsage;
    }

    // The frames run on the window's own timer, as they do for a user.
    view->resetFrameTimes(stats);
    QEventLoop frameLoop;
    int ticks = 0;
    QObject::connect(&view->frameTimer(), &QTimer::timeout, &frameLoop, [&] {
        if (++ticks == frames)
            frameLoop.quit();
    });
    frameLoop.exec();
    view->stopTimer();
    if (stats) {
        const CVelmoraView::FrameTimes& times = view->frameTimes();
        std::fprintf(stderr, "velmora screenshot: %lld frames in a %dx%d view: the first %.1f ms", times.frames,
                     view->width(), view->height(), times.firstMs);
        if (times.frames > 1)
            std::fprintf(stderr, ", the rest %.1f ms on average (%.1f ms drawing the stage) and %.1f ms at most",
                         times.laterMs / static_cast<double>(times.frames - 1),
                         times.drawingMs / static_cast<double>(times.frames - 1), times.worstLaterMs);
        std::fputc('\n', stderr);
    }
    if (!SavePicture(windowPicture(*frame, *view), output))
        return failure("cannot write " + output);
    return 0;
}
