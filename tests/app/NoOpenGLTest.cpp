#include "CMainFrame.h"
#include "CVelmoraApp.h"
#include "RecordingServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {

// With no OpenGL the window still opens, says once why the stage is
// missing, and its commands go on working.
TEST(NoOpenGL, WindowOpensWithOneMessageAndWorkingCommands)
{
    CVelmoraApp app;
    ASSERT_TRUE(app.InitInstance());
    RecordingServices services;
    CMainFrame* frame = app.mainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QTest::qWait(300);

    EXPECT_EQ(frame->view(), nullptr);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_NE(services.messages[0].text.find("No OpenGL context could be created"), std::string::npos);

    // There is no camera to reset.
    EXPECT_FALSE(frame->action("ID_VIEW_RESET_CAMERA")->isEnabled());

    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame->centralWidget(), Qt::Key_E);
    ASSERT_EQ(services.messages.size(), 2u);
    EXPECT_EQ(services.messages[1].text, "No logo created yet");

    // A background cannot play without OpenGL, and says so.
    services.fileAnswers.push_back(std::string("/clips/any.avi"));
    frame->action("ID_BACKGROUND_LOAD_AVI")->trigger();
    ASSERT_EQ(services.messages.size(), 3u);
    EXPECT_EQ(services.messages[2].text, "Cannot play /clips/any.avi: there is no OpenGL to show it with.");
    frame->action("ID_APP_EXIT")->trigger();
    EXPECT_FALSE(frame->isVisible());
}

}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // Qt's X11 integration without GLX or EGL: no OpenGL context can be made.
    setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
