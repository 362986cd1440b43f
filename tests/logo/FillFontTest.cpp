/*
 * Checks when a fill font draws into a headless 720 by 576 renderer, and that it leaves the
 * modelview stack as it found it. SetUp resets the scene and draws one empty frame so the stage's
 * matrices are set. It then opens one DejaVu Sans face that both a shape font and the fill font
 * use; TearDown destroys both fonts before resetting the scene again. The fill is judged by
 * counting lit pixels read back from the frame.
 */
#include "FTFaceFile.h"
#include "FillFont.h"
#include "HeadlessRenderer.h"
#include "Pixels.h"
#include "ShapeFont.h"
#include "StageFrame.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

namespace {

class FillFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stage::ResetScene();
        std::string error;
        m_renderer = HeadlessRenderer::Create(720, 576, 25, error);
        ASSERT_TRUE(m_renderer) << error;
        // A frame sets up the stage's matrices; the passes then draw on top
        // of an empty stage.
        stage::FrameOptions options;
        options.guides = false;
        m_renderer->drawFrame(StageCamera(), options);
        ASSERT_TRUE(m_face.open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        m_shape.setFace(&m_face);
        m_fill.setFace(&m_face);
    }
    void TearDown() override
    {
        m_shape.destroy();
        m_fill.destroy();
        stage::ResetScene();
    }

    // Counts pixels whose red byte is nonzero; the buffer size must match the renderer size given
    // in SetUp.
    int litPixels()
    {
        std::vector<std::uint8_t> rgba(720 * 576 * 4);
        glReadPixels(0, 0, 720, 576, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int lit = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            lit += rgba[i] != 0;
        return lit;
    }
    void clear() { glClear(GL_COLOR_BUFFER_BIT); }

    std::unique_ptr<HeadlessRenderer> m_renderer;
    FTFaceFile m_face;
    ShapeFont m_shape;
    FillFont m_fill;
};

TEST_F(FillFontTest, IsCreatedOnlyWhileItsFaceIsSized)
{
    EXPECT_FALSE(m_fill.created());
    ASSERT_TRUE(m_fill.create(90));
    EXPECT_TRUE(m_fill.created());
    m_fill.destroy();
    EXPECT_FALSE(m_fill.created());
    // Sizes below 1 point are raised to 1.
    EXPECT_TRUE(m_fill.create(0));
    EXPECT_TRUE(m_fill.create(-5));
    // A face that never opened cannot be sized.
    FTFaceFile missing;
    EXPECT_FALSE(missing.open("/nonexistent/font.ttf"));
    FillFont unsized;
    unsized.setFace(&missing);
    EXPECT_FALSE(unsized.create(90));
    EXPECT_FALSE(unsized.created());
}

TEST_F(FillFontTest, DrawsNothingUntilCreatedAndLeavesTheMatrixAsItWas)
{
    m_shape.create(90);
    // The shape font's outline pass runs first in a fully transparent colour and its pixels are
    // cleared, so only the fill drawn next in white can light pixels.
    glColor4f(0, 0, 0, 0);
    m_shape.output("I");
    clear();
    glColor4f(1, 1, 1, 1);

    // The depth before any fill output; each output, empty text included, must pop whatever it
    // pushes.
    GLint depthBefore = 0, depthAfter = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    m_fill.output("I");
    EXPECT_EQ(litPixels(), 0) << "not created";

    ASSERT_TRUE(m_fill.create(90));
    m_fill.output("");
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    EXPECT_EQ(depthAfter, depthBefore);
    EXPECT_EQ(litPixels(), 0) << "empty text";

    m_fill.output("I");
    const int one = litPixels();
    EXPECT_GT(one, 500);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    EXPECT_EQ(depthAfter, depthBefore);

    // Positions beyond the contours the outline pass left draw nothing,
    // and the codes themselves take no part.
    clear();
    // Lighting exactly as many pixels as "I" did shows that the fill follows the contours left by
    // the earlier "I", not the letters W.
    m_fill.output("WWW");
    EXPECT_EQ(litPixels(), one);

    m_fill.destroy();
    clear();
    m_fill.output("I");
    EXPECT_EQ(litPixels(), 0) << "destroyed";
}

}
