/*
 * Checks that the program output window shows the stage alone, full screen, exactly as an external
 * render frames it. The test loads a one-text document, confirms the editing view draws its
 * guides, then opens the program output and grabs its picture. It crops the centred stage-sized
 * region and compares it pixel by pixel with a PNG made by running the binary's render command at
 * the same size with guides off. `imageOf` turns the grab into the opaque RGBA `Image` the
 * comparison helpers take. Escape then closes the output, and the view must show its guides again.
 */
#include "CMainFrame.h"
#include "CVelmoraApp.h"
#include "CVelmoraView.h"
#include "Pixels.h"
#include "ProgramOutput.h"
#include "RecordingServices.h"
#include "SceneRegistry.h"
#include "StageFrame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace {

// What the program output shows: the colour channels of its picture. The
// window is opaque on screen, so the alpha the blending leaves is not
// applied to them.
Image imageOf(const QImage& picture)
{
    // Converts only when the grab is in another format, so each row can be copied as four bytes
    // per pixel.
    const QImage rgba = picture.format() == QImage::Format_RGBA8888 ? picture
                                                                   : picture.convertToFormat(QImage::Format_RGBA8888);
    Image image;
    image.width = rgba.width();
    image.height = rgba.height();
    for (int y = 0; y < rgba.height(); ++y) {
        const auto* row = rgba.constScanLine(y);
        image.rgba.insert(image.rgba.end(), row, row + static_cast<std::ptrdiff_t>(rgba.width()) * 4);
    }
    // Indices 3, 7, 11 and so on are each pixel's alpha, so a pixel (200,200,200,128) compares as
    // (200,200,200,255).
    for (std::size_t i = 3; i < image.rgba.size(); i += 4)
        image.rgba[i] = 255;
    return image;
}

// View > Program Output: a borderless window filling the screen, with the
// stage alone (no guides) as velmora render frames it at that size; the
// view goes on showing it, and Escape closes it.
TEST(ProgramOutput, ShowsTheStageAloneFullScreenAsARenderFramesIt)
{
    RecordingServices services;
    CVelmoraApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    SetCurrentServices(&services);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    CVelmoraView* view = frame->view();
    ASSERT_NE(view, nullptr);
    // The framebuffer grabs below need a ready GL context, so this waits up to ten seconds for
    // one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->glReady(); }, 10000));

    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("program.json")).toStdString();
    std::ofstream(path) << R"({"texts": [{"lines": ["PROGRAM", "OUTPUT"], "pointSize": 40, "location": "TL"}]})";
    frame->OpenDocumentFile(QString::fromStdString(path));
    // Streaming `messages[0]` is only evaluated when the assertion fails, which means the list is
    // not empty.
    ASSERT_TRUE(services.messages.empty()) << services.messages[0].text;
    view->stopTimer();
    // With guides, the view shows the stage's diagonals.
    const StageCamera camera = view->camera();
    const Image editing = ShownImage(view->grabFramebuffer());
    // Stage point (540, 432, 0) lies on a diagonal guide. It is projected through the current
    // camera into grab pixels and checked again after Escape.
    const PixelPoint onDiagonal = ProjectStagePoint(540, 432, 0, camera, editing.width, editing.height);
    EXPECT_GT(editing.brightestNear(onDiagonal.x, onDiagonal.y), 30) << "the view draws its guides";

    frame->action("ID_VIEW_PROGRAM_OUTPUT")->trigger();
    ProgramOutput* program = view->programOutput();
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(frame->action("ID_VIEW_PROGRAM_OUTPUT")->isChecked());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(program));
    EXPECT_TRUE(program->flags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(QTest::qWaitFor([&] { return program->windowStates() & Qt::WindowFullScreen; }, 5000));
    EXPECT_EQ(program->geometry(), program->screen()->geometry());

    const QImage picture = view->grabProgramOutput();
    // The grab is in device pixels, so a 1920x1080 screen at ratio 2 gives 3840x2160.
    ASSERT_EQ(picture.size(), program->screen()->geometry().size() * program->devicePixelRatio());
    const Image shown = imageOf(picture);
    const QSize stage = program->pictureSize(QSize(g_stageWidth, g_stageHeight));

    QProcess render;
    const QString png = dir.filePath(QStringLiteral("rendered.png"));
    render.start(QStringLiteral(VELMORA_BINARY), {QStringLiteral("render"), QString::fromStdString(path), QStringLiteral("-o"),
                                                  png, QStringLiteral("--frames"), QStringLiteral("1"), QStringLiteral("--no-guides"), QStringLiteral("--size"),
                                                  QStringLiteral("%1x%2").arg(stage.width()).arg(stage.height())});
    ASSERT_TRUE(render.waitForFinished(120000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const Image rendered = ReadPng(png.toStdString());
    // The picture, centred on black bars where the screen's shape is not the stage's.
    Image middle;
    middle.width = stage.width();
    middle.height = stage.height();
    // With a 1920x1080 grab and a 1440x1080 stage, `left` is 240 and `top` is 0, which puts the
    // bars at the sides.
    const int left = (shown.width - stage.width()) / 2;
    const int top = (shown.height - stage.height()) / 2;
    for (int y = 0; y < stage.height(); ++y) {
        const std::uint8_t* row = shown.at(left, top + y);
        middle.rgba.insert(middle.rgba.end(), row, row + static_cast<std::ptrdiff_t>(stage.width()) * 4);
    }
    EXPECT_GT(middle.countBrighterThan(200), 500) << "the lines are on the program";
    EXPECT_EQ(DifferingPixels(middle, rendered), 0) << "framed as the render frames it, without guides";
    // Counting every non-black pixel means equal totals leave no lit pixel outside the middle, so
    // the bars are all black.
    EXPECT_EQ(shown.countBrighterThan(0), middle.countBrighterThan(0)) << "black around the picture";

    QTest::keyClick(program, Qt::Key_Escape);
    // Escape must also clear the view's pointer and uncheck the menu action.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->programOutput() == nullptr; }, 5000));
    EXPECT_FALSE(frame->action("ID_VIEW_PROGRAM_OUTPUT")->isChecked());
    const Image back = ShownImage(view->grabFramebuffer());
    EXPECT_GT(back.brightestNear(onDiagonal.x, onDiagonal.y), 30) << "the view has its guides back";
    stage::ResetScene();
}

}
