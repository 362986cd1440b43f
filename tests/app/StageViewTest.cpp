#include "AviPlayer.h"
#include "CVelmoraView.h"
#include "Logo.h"
#include "Pixels.h"
#include "SceneRegistry.h"
#include "StageFrame.h"
#include "TextBlock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <vector>

namespace {

class StageView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSceneRegistry();
        m_view.resize(720, 576);
        m_view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
        // Let the first frames through so the context exists.
        QTest::qWait(50);
        ASSERT_TRUE(m_view.glReady());
    }
    void TearDown() override { ResetSceneRegistry(); }

    Image grab() { return ShownImage(m_view.grabFramebuffer()); }

    void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at)
    {
        QMouseEvent event(type, QPointF(at), m_view.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&m_view, &event);
    }
    void press(Qt::MouseButton button, QPoint at, Qt::MouseButtons held)
    {
        mouse(QEvent::MouseButtonPress, button, held, at);
    }
    void release(Qt::MouseButton button, QPoint at, Qt::MouseButtons held)
    {
        mouse(QEvent::MouseButtonRelease, button, held, at);
    }
    void move(QPoint at, Qt::MouseButtons held = Qt::NoButton) { mouse(QEvent::MouseMove, Qt::NoButton, held, at); }

    CVelmoraView m_view;
};

TEST_F(StageView, TimerTickCountsButRepaintDoesNot)
{
    m_view.stopTimer();
    const int before = g_sentenceTicks;
    m_view.OnTimer();
    m_view.OnTimer();
    EXPECT_EQ(g_sentenceTicks, before + 2);
    m_view.repaint();
    m_view.update();
    QTest::qWait(20);
    EXPECT_EQ(g_sentenceTicks, before + 2);
}

TEST_F(StageView, DrawsTheStageThroughTheCamera)
{
    m_view.m_panX = 50;
    m_view.m_rotY = 15;
    const Image image = grab();
    ASSERT_EQ(image.width, 720);
    const StageCamera camera = m_view.camera();
    EXPECT_TRUE(SegmentIsDrawn(image, camera, 0, 0, 720, 576, 15));
    EXPECT_TRUE(SegmentIsDrawn(image, camera, 0, 576, 720, 0, 15));
    EXPECT_TRUE(SegmentIsDrawn(image, camera, 0, 0, 0, 576, 15));
    const PixelPoint unmoved = ProjectStagePoint(0, 288, 0, StageCamera(), 720, 576);
    EXPECT_EQ(image.brightestNear(unmoved.x + 2, unmoved.y, 1), 0);
}

// A view larger than the stage shows it at one pixel per stage unit in
// the middle, black round it, as a render of that size would; Wide View
// shows it from further off, with room round it.
TEST_F(StageView, ShowsTheStageAtOnePixelAUnitOrFromFurtherOff)
{
    m_view.resize(800, 700);
    QTest::qWait(50);
    const StageCamera camera = m_view.camera();
    Image image = grab();
    ASSERT_EQ(image.width, 800);
    ASSERT_EQ(image.height, 700);
    const PixelPoint corner = ProjectStagePoint(0, 0, 0, StageCamera(), 800, 700, 1);
    EXPECT_NEAR(corner.x, 40, 0.01);
    EXPECT_NEAR(corner.y, 638, 0.01);
    EXPECT_TRUE(SegmentIsDrawn(image, camera, 0, 0, 720, 576, 15, 1));
    EXPECT_TRUE(SegmentIsDrawn(image, camera, 0, 576, 720, 0, 15, 1));
    EXPECT_GT(image.brightestNear(400, 350, 1), 15) << "the diagonals cross at the view's middle";
    EXPECT_EQ(image.brightestNear(20, 20, 10), 0);
    EXPECT_EQ(image.brightestNear(780, 680, 10), 0);

    m_view.setWideView(true);
    image = grab();
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {720, 576}, {180, 144}, {540, 432}}) {
        const PixelPoint p = ProjectWideStagePoint(x, y, 0, camera, 800, 700);
        EXPECT_GT(image.brightestNear(p.x, p.y, 2), 15) << x << "," << y;
    }
    // 700 pixels high from 720 units away: 0.93 pixels a unit.
    const PixelPoint wideCorner = ProjectWideStagePoint(0, 0, 0, camera, 800, 700);
    const PixelPoint farCorner = ProjectWideStagePoint(720, 576, 0, camera, 800, 700);
    EXPECT_NEAR(farCorner.x - wideCorner.x, 672, 1) << "room round the stage";
    EXPECT_NEAR(wideCorner.x, 64, 1);
    m_view.setWideView(false);
}

TEST_F(StageView, DrawsTheCurrentLogoFilledInItsColour)
{
    createLogo();
    g_logoList.back()->text = "I";
    const Image image = grab();
    // The stem of the I stands on the stage centre, filled in the fill
    // colour over black (above the centre, clear of the diagonals).
    const PixelPoint centre = ProjectStagePoint(360, 318, 0, m_view.camera(), 720, 576);
    const std::uint8_t* fill = image.at(static_cast<int>(centre.x), static_cast<int>(centre.y));
    EXPECT_NEAR(fill[0], 204, 3);
    EXPECT_NEAR(fill[1], 143, 3);
    EXPECT_NEAR(fill[2], 41, 3);
    stage::ResetScene();
}

// Logo fills are smoothed in the window as in renders: their edges carry
// partial coverage, with no outline to do it.
TEST_F(StageView, LogoEdgesAreSmoothed)
{
    createLogo();
    Logo& logo = *g_logoList.back();
    logo.outlineWidth = 0;
    logo.fillColour = {1, 1, 1, 1};
    const Image image = grab();
    int full = 0;
    int partial = 0;
    // The top half, clear of the guides' diagonals below the logo's middle.
    for (int y = 200; y < 288; ++y) {
        for (int x = 100; x < 620; ++x) {
            const std::uint8_t* p = image.at(x, y);
            // Pure greys only: the guides are grey too, but straight lines.
            if (p[0] != p[1] || p[1] != p[2])
                continue;
            full += p[0] == 255;
            partial += p[0] > 80 && p[0] < 255;
        }
    }
    EXPECT_GT(full, 500);
    EXPECT_GT(partial, 200);
    stage::ResetScene();
}

// The first text block, once active, is drawn in the window too, under the
// logo: a solid 100 by 64 box at 72 points in the fixture face.
TEST_F(StageView, DrawsTheFirstActiveTextBlockBeforeTheLogo)
{
    g_textList.push_back(std::make_unique<TextBlock>());
    TextBlock& block = *g_textList.back();
    block.fontFile = VELMORA_TEST_DATA "/fonts/advances.ttf";
    block.pointSize = 72;
    block.lines = {"C"};
    StageCamera fixed;
    fixed.m_rotX = 0;
    fixed.m_rotY = 0;
    // The box's middle on the stem of the logo's I, above the stage centre.
    const PixelPoint origin = ProjectStagePoint(0, 0, 0, fixed, 720, 576);
    const PixelPoint stem = ProjectStagePoint(360, 318, 0, m_view.camera(), 720, 576);
    block.posX = static_cast<int>(stem.x - origin.x) - 50;
    block.posY = static_cast<int>(origin.y - stem.y) - 32;
    const auto at = [&](const Image& image) { return image.at(static_cast<int>(stem.x), static_cast<int>(stem.y)); };
    EXPECT_EQ(at(grab())[0], 0) << "not drawn before it is active";
    block.active = 1;
    EXPECT_EQ(at(grab())[1], 255);

    // The logo's translucent fill goes over the white text.
    createLogo();
    g_logoList.back()->text = "I";
    const Image covered = grab();
    EXPECT_NEAR(at(covered)[0], 255, 3);
    EXPECT_NEAR(at(covered)[1], 0.8 * 0.7 * 255 + 0.2 * 255, 3);
    EXPECT_NEAR(at(covered)[2], 0.8 * 0.2 * 255 + 0.2 * 255, 3);
    stage::ResetScene();
}

TEST_F(StageView, TallViewKeepsTheAspect)
{
    m_view.resize(300, 600);
    QTest::qWait(50);
    const Image image = grab();
    ASSERT_EQ(image.width, 300);
    ASSERT_EQ(image.height, 600);
    EXPECT_TRUE(SegmentIsDrawn(image, m_view.camera(), 0, 0, 720, 576, 15));
    EXPECT_TRUE(SegmentIsDrawn(image, m_view.camera(), 0, 576, 720, 0, 15));
}

TEST_F(StageView, MouseMovesTheCameraAsTheTableSays)
{
    // Left drag rotates: x by half of dy, y by half of dx.
    press(Qt::LeftButton, {100, 100}, Qt::LeftButton);
    EXPECT_TRUE(m_view.m_leftDown);
    move({110, 130}, Qt::LeftButton);
    EXPECT_FLOAT_EQ(m_view.m_rotX, 0.001f + 15);
    EXPECT_FLOAT_EQ(m_view.m_rotY, 0.001f + 5);

    // The second button switches to zoom, by horizontal movement only.
    press(Qt::RightButton, {110, 130}, Qt::LeftButton | Qt::RightButton);
    move({150, 10}, Qt::LeftButton | Qt::RightButton);
    EXPECT_FLOAT_EQ(m_view.m_zoom, 20);
    EXPECT_FLOAT_EQ(m_view.m_rotX, 0.001f + 15);

    // Right drag alone pans; dragging up moves the stage up.
    release(Qt::LeftButton, {150, 10}, Qt::RightButton);
    EXPECT_FALSE(m_view.m_leftDown);
    move({170, 0}, Qt::RightButton);
    EXPECT_FLOAT_EQ(m_view.m_panX, 10);
    EXPECT_FLOAT_EQ(m_view.m_panY, 5);
    release(Qt::RightButton, {170, 0}, Qt::NoButton);
    EXPECT_FALSE(m_view.m_rightDown);

    // Moving with no button changes nothing but the last position.
    move({400, 400});
    EXPECT_EQ(m_view.m_lastMouse, QPoint(400, 400));
    EXPECT_FLOAT_EQ(m_view.m_panX, 10);
    EXPECT_FLOAT_EQ(m_view.m_zoom, 20);
    EXPECT_FLOAT_EQ(m_view.m_rotY, 0.001f + 5);
}

// The wheel zooms: a notch away from the user brings the stage 20 units
// nearer, a notch back takes it away; a touchpad's part notch, part of it.
TEST_F(StageView, WheelZoomsTheCamera)
{
    m_view.stopTimer();
    const Image before = grab();
    const struct {
        int delta;
        float zoom;
    } steps[] = {{120, 20}, {240, 60}, {-120, 40}, {30, 45}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.delta);
        const QPointF at(200, 150);
        QWheelEvent wheel(at, m_view.mapToGlobal(at), QPoint(), QPoint(0, step.delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&m_view, &wheel);
        EXPECT_FLOAT_EQ(m_view.m_zoom, step.zoom);
    }
    EXPECT_NE(grab().rgba, before.rgba) << "the nearer stage shows";
}

std::vector<float> values(const StageCamera& camera)
{
    return {camera.m_panX, camera.m_panY, camera.m_zoom, camera.m_rotX, camera.m_rotY};
}

// Through the window system, as a hand on the mouse would: a drag whose
// button is let go outside the window is over, and moving on afterwards
// with no button held leaves the stage where it was.
TEST_F(StageView, ButtonReleasedOutsideTheWindowEndsTheDrag)
{
    m_view.stopTimer();
    QWindow* window = m_view.windowHandle();
    ASSERT_NE(window, nullptr);
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::LeftButton}) {
        SCOPED_TRACE(button == Qt::RightButton ? "right" : "left");
        QTest::mouseMove(window, {100, 100});
        QTest::mousePress(window, button, Qt::NoModifier, {100, 100});
        QTest::mouseMove(window, {140, 120});
        const StageCamera dragged = m_view.camera();
        EXPECT_NE(values(dragged), values(StageCamera()));
        QTest::mouseRelease(window, button, Qt::NoModifier, {900, 700});
        EXPECT_FALSE(m_view.m_leftDown);
        EXPECT_FALSE(m_view.m_rightDown);

        const Image before = grab();
        QTest::mouseMove(window, {300, 300});
        QTest::mouseMove(window, {200, 100});
        EXPECT_EQ(values(m_view.camera()), values(dragged));
        EXPECT_EQ(grab().rgba, before.rgba);
    }
}

// Every timer tick runs the frame, seen or not: while the window is
// hidden the logo turns and the text ticks count exactly as when it shows.
TEST_F(StageView, HiddenWindowKeepsTime)
{
    m_view.stopTimer();
    createLogo();
    g_logoList.back()->spinSpeedY = 3;
    const float start = g_logoList.back()->angleY;
    const int ticks = g_sentenceTicks;
    for (int i = 0; i < 4; ++i)
        m_view.OnTimer();
    const float shownTurn = g_logoList.back()->angleY - start;
    EXPECT_FLOAT_EQ(shownTurn, 12);

    m_view.hide();
    QTest::qWait(20);
    ASSERT_FALSE(m_view.isVisible());
    for (int i = 0; i < 4; ++i)
        m_view.OnTimer();
    EXPECT_FLOAT_EQ(g_logoList.back()->angleY - start, 2 * shownTurn);
    EXPECT_EQ(g_sentenceTicks, ticks + 8);
    stage::ResetScene();
}

// Nobody calls the timer's work here: the 40 ms timer runs the frames.
TEST_F(StageView, FrameTimerRunsTheLoopEvery40Ms)
{
    EXPECT_TRUE(m_view.frameTimer().isActive());
    EXPECT_EQ(m_view.frameTimer().interval(), 40);
    EXPECT_EQ(m_view.frameTimer().timerType(), Qt::PreciseTimer);
    createLogo();
    g_logoList.back()->spinSpeedZ = 1;
    const int ticks = g_sentenceTicks;
    EXPECT_TRUE(QTest::qWaitFor([&] { return g_sentenceTicks >= ticks + 3; }, 10000));
    EXPECT_GE(g_logoList.back()->angleZ, 3);
    stage::ResetScene();
}

TEST_F(StageView, DestroyingTheViewReleasesEveryPlayer)
{
    auto view = std::make_unique<CVelmoraView>();
    view->resize(100, 100);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QTest::qWait(50);
    ASSERT_TRUE(view->glReady());
    view->makeCurrent();
    ASSERT_NE(CAvi::Load(std::string(VELMORA_VIDEO_FIXTURES) + "/three.avi"), 0u);
    view->doneCurrent();
    view.reset();
    EXPECT_TRUE(g_aviPlayers.empty());
}

}
