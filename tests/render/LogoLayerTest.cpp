#include "EglHeadlessSurface.h"
#include "Logo.h"
#include "LogoLayer.h"
#include "Pixels.h"
#include "SceneRegistry.h"
#include "StageFrame.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

class LogoLayerFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        stage::ResetScene();
        std::string error;
        m_surface = EglHeadlessSurface::Create(720, 576, error);
        ASSERT_TRUE(m_surface) << error;
        stage::SetupGLState();
        createLogo();
        m_logo = g_logoList.back().get();
        m_logo->fillColour = {1, 1, 1, 1};
        m_logo->outlineColour = {1, 1, 1, 1};
    }

    void TearDown() override
    {
        // The logo's fill lists and the layer's buffers live in the
        // surface's context.
        stage::ResetScene();
        m_layer.reset();
        m_surface.reset();
    }

    Image draw(const StageCamera& camera, LogoLayer* layer)
    {
        stage::View view;
        stage::SetupProjection(view);
        stage::FrameOptions options;
        options.guides = false;
        options.ticks = 0;
        options.logoLayer = layer;
        stage::Draw(camera, options);
        Image image;
        image.width = m_surface->width();
        image.height = m_surface->height();
        m_surface->readPixels(image.rgba);
        return image;
    }

    std::unique_ptr<EglHeadlessSurface> m_surface;
    std::unique_ptr<LogoLayer> m_layer = std::make_unique<LogoLayer>();
    Logo* m_logo = nullptr;
};

// The layer is cut to the box round the logo as the camera sees it: every
// pixel the logo lights when drawn straight into the frame it lights
// through the layer too, however it is turned, outlined or seen, and no
// other.
TEST_F(LogoLayerFrame, HoldsTheWholeLogoInEveryPose)
{
    const struct {
        std::string name;
        float scale, angleY, angleX, outlineWidth;
        int pivotX;
        float zoom, cameraTurn;
    } cases[] = {
        {"at rest", 1, 0, 0, 3, 0, 0, 0},
        {"edge on, near end towards the eye", 2.5f, 80, 0, 3, 0, 0, 0},
        {"tipped back", 1.5f, 0, 70, 3, 0, 0, 0},
        {"wide outline", 1, 20, 0, 12, 0, 0, 0},
        {"off the stage's edge", 3, 0, 0, 3, 300, 0, 0},
        {"camera close and turned", 1, 30, 0, 3, 0, 400, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_logo->scale = c.scale;
        m_logo->angleY = c.angleY;
        m_logo->angleX = c.angleX;
        m_logo->outlineWidth = c.outlineWidth;
        m_logo->pivotOffsetX = c.pivotX;
        StageCamera camera;
        camera.m_zoom = c.zoom;
        camera.m_rotY = c.cameraTurn;
        const Image straight = draw(camera, nullptr);
        const Image layered = draw(camera, m_layer.get());
        const PixelExtent a = RedExtent(straight, 128);
        const PixelExtent b = RedExtent(layered, 128);
        ASSERT_FALSE(a.empty()) << "the logo is in the frame";
        EXPECT_NEAR(b.left, a.left, 1);
        EXPECT_NEAR(b.right, a.right, 1);
        EXPECT_NEAR(b.top, a.top, 1);
        EXPECT_NEAR(b.bottom, a.bottom, 1);
    }
}

// Laid over the frame, the layer gives the colours drawing straight into
// it would, for a half-transparent fill too, and leaves the frame round
// the logo untouched.
TEST_F(LogoLayerFrame, GivesTheColoursOfDrawingStraight)
{
    m_logo->outlineWidth = 0;
    m_logo->fillColour = {1, 0.5f, 0, 0.5f};
    g_logoList.back()->text = "I";
    const StageCamera camera;
    const Image straight = draw(camera, nullptr);
    const Image layered = draw(camera, m_layer.get());
    int differing = 0;
    for (std::size_t i = 0; i < straight.rgba.size(); i += 4) {
        bool differs = false;
        for (std::size_t c = 0; c < 3; ++c)
            differs = differs || std::abs(straight.rgba[i + c] - layered.rgba[i + c]) > 2;
        differing += differs;
    }
    // The stem of the I, the same away from its edges.
    const std::uint8_t* centre = layered.at(360, 260);
    EXPECT_NEAR(centre[0], 128, 2);
    EXPECT_NEAR(centre[1], 64, 2);
    EXPECT_EQ(centre[2], 0);
    // Only edge pixels, which the layer smooths, may differ.
    EXPECT_LT(differing, 400);
    EXPECT_EQ(layered.at(10, 10)[0], 0);
}

}
