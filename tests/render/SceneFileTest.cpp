#include "SceneFile.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_FLOAT_EQ(camera.m_rotX, 0.001f);
    EXPECT_FLOAT_EQ(camera.m_rotY, 0.001f);
}

TEST(SceneFile, ErrorsNameTheFileAndKey)
{
    StageCamera camera;
    std::string error;
    EXPECT_FALSE(SceneFile::Load("-", R"({"camera": {"rotY": true}})", camera, error));
    EXPECT_EQ(error, "<stdin>: camera.rotY: expected a number");
    EXPECT_FALSE(SceneFile::Load("a/b.json", "", camera, error));
    EXPECT_EQ(error.rfind("a/b.json: not valid JSON", 0), 0u) << error;
}

}
