/*
 * Tests SceneFile::Load. It parses scene text, applies camera keys to a StageCamera, and on
 * failure returns false with a single message that starts with the file name. The SceneBackground
 * fixture checks that a background entry puts a video player into g_aviPlayers and sets
 * g_backgroundVideo. Before each test it makes a 16 by 16 headless EGL surface current and clears
 * the scene registry. After each test it destroys all players and clears the registry again, so
 * every test starts from no players.
 */
#include "SceneFile.h"

#include "AviPlayer.h"
#include "EglHeadlessSurface.h"
#include "SceneRegistry.h"

#include <gtest/gtest.h>

namespace {

// The fixture folder serves both as the folder of relative scene paths and as an absolute prefix.
const std::string kFixtures = VELMORA_VIDEO_FIXTURES;

TEST(SceneFile, CameraKeysSetTheViewCamera)
{
    StageCamera camera;
    std::string error;
    ASSERT_TRUE(SceneFile::Load("s.json", R"({"camera": {"panX": 1.5, "panY": -2, "zoom": 30, "rotX": 45, "rotY": -10}})",
                                camera, error))
        << error;
    EXPECT_FLOAT_EQ(camera.m_panX, 1.5f);
    EXPECT_FLOAT_EQ(camera.m_panY, -2);
    EXPECT_FLOAT_EQ(camera.m_zoom, 30);
    EXPECT_FLOAT_EQ(camera.m_rotX, 45);
    EXPECT_FLOAT_EQ(camera.m_rotY, -10);
}

TEST(SceneFile, MissingKeysKeepTheDefaults)
{
    StageCamera camera;
    std::string error;
    ASSERT_TRUE(SceneFile::Load("s.json", R"({"camera": {"zoom": 5}})", camera, error)) << error;
    EXPECT_FLOAT_EQ(camera.m_zoom, 5);
    EXPECT_FLOAT_EQ(camera.m_panX, 0);
    // Keys not given keep StageCamera's own defaults, which for the rotations are 0.001, not 0.
    EXPECT_FLOAT_EQ(camera.m_rotX, 0.001f);
    EXPECT_FLOAT_EQ(camera.m_rotY, 0.001f);
}

TEST(SceneFile, ErrorsNameTheFileAndKey)
{
    StageCamera camera;
    std::string error;
    // A scene named "-" is reported as "<stdin>".
    EXPECT_FALSE(SceneFile::Load("-", R"({"camera": {"rotY": true}})", camera, error));
    EXPECT_EQ(error, "<stdin>: camera.rotY: expected a number");
    EXPECT_FALSE(SceneFile::Load("a/b.json", "", camera, error));
    // Only the prefix is compared, since the parser's own detail follows it.
    EXPECT_EQ(error.rfind("a/b.json: not valid JSON", 0), 0u) << error;
}

// A background loads into the current context, as "load avi file" does;
// its path is taken from the scene file's folder unless it is absolute.
class SceneBackground : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // Without a surface the test stops here with its error, before anything touches the
        // registry.
        m_surface = EglHeadlessSurface::Create(16, 16, error);
        ASSERT_TRUE(m_surface) << error;
        m_surface->makeCurrent();
        ResetSceneRegistry();
    }
    void TearDown() override
    {
        CAvi::DestroyAll();
        ResetSceneRegistry();
    }

    std::unique_ptr<EglHeadlessSurface> m_surface;
};

TEST_F(SceneBackground, LoadsTheVideoWithA512Texture)
{
    StageCamera camera;
    std::string error;
    ASSERT_TRUE(SceneFile::Load(kFixtures + "/scene.json", R"({"background": "three.avi"})", camera, error)) << error;
    // A relative background is taken from the scene's folder, and a three-frame clip gets a 512
    // texture.
    EXPECT_EQ(g_backgroundVideo, 1u);
    ASSERT_EQ(g_aviPlayers.size(), 1u);
    EXPECT_EQ(g_aviPlayers[0]->textureSize, 512);
    EXPECT_EQ(g_aviPlayers[0]->frameCount, 3u);

    // An absolute background path is used as written, even when the scene names another folder;
    // the second load leaves g_backgroundVideo at 2.
    ASSERT_TRUE(SceneFile::Load("/elsewhere/scene.json", R"({"background": ")" + kFixtures + R"(/mpeg4.avi"})",
                                camera, error))
        << error;
    EXPECT_EQ(g_backgroundVideo, 2u);
}

TEST_F(SceneBackground, BadBackgroundNamesTheFileAndTheReason)
{
    struct Case {
        std::string scene;
        std::string error;
    };
    // Messages put "background:" after the scene name, and relative names are shown joined to the
    // scene's folder.
    const Case cases[] = {
        {R"({"background": "absent.avi"})",
         kFixtures + "/s.json: background: " + kFixtures + "/absent.avi: no such file"},
        {R"({"background": "audio-only.avi"})",
         kFixtures + "/s.json: background: " + kFixtures + "/audio-only.avi: it has no video stream"},
        {R"({"background": 3})", kFixtures + "/s.json: background: expected a string (a video file)"},
        {R"({"background": ""})", kFixtures + "/s.json: background: expected a video file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        StageCamera camera;
        std::string error;
        EXPECT_FALSE(SceneFile::Load(kFixtures + "/s.json", c.scene, camera, error));
        EXPECT_EQ(error, c.error);
        // State is not reset between cases, so each failed load must leave no player and
        // g_backgroundVideo at 0.
        EXPECT_EQ(g_backgroundVideo, 0u);
        EXPECT_TRUE(g_aviPlayers.empty());
    }
}

}
