/*
 * Tests that SceneWriter saves the stage to a JSON scene that SceneFile loads back with the same
 * logos, text blocks, camera, stage size and background. Each test builds its stage in the global
 * registries (g_logoList, g_textList, g_backgroundVideo, g_stageWidth and g_stageHeight). It then
 * calls roundTrip, which saves, empties the registries, resets the camera and loads, so a value
 * can only survive by passing through the file. The field tables pair a setter with a getter, so
 * every value can be recorded before saving and compared by name after loading. Other tests
 * inspect SceneWriter::Text directly, the relative-path rule, Fingerprint, and how Save fails.
 */
#include "AviPlayer.h"
#include "EglHeadlessSurface.h"
#include "Logo.h"
#include "SceneFile.h"
#include "SceneRegistry.h"
#include "SceneWriter.h"
#include "StageFrame.h"
#include "TextBlock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>

namespace {

// Folder of test clips, taken from the VELMORA_VIDEO_FIXTURES macro; the relative-path test copies
// three.avi out of it.
const std::string kFixtures = VELMORA_VIDEO_FIXTURES;

// Returns the whole file byte for byte, with no newline translation because the stream is binary.
// Failure messages and the old-file check use it; a file that cannot be opened gives an empty
// string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every field a scene file holds, each given a value other than its
// default, as the dialogs could set it.
struct LogoField {
    // Names the field in the failure message when a loaded value differs.
    const char* name;
    std::function<void(Logo&)> set;
    // Widens every field to double, so floats, ints and enums can sit in one vector of recorded
    // values and compare with exact EXPECT_EQ.
    std::function<double(const Logo&)> get;
};

// The values include fractions with no short decimal form, such as 0.7f / 3 and 0.33f, and
// extremes such as alpha 0 and offsets of -100 and 100. Exact equality after the round trip
// therefore needs the writer to print enough digits to give back the same float.
const LogoField kLogoFields[] = {
    {"scale", [](Logo& l) { l.scale = 1.4f; }, [](const Logo& l) { return l.scale; }},
    {"height", [](Logo& l) { l.height = 7; }, [](const Logo& l) { return l.height; }},
    {"outlineWidth", [](Logo& l) { l.outlineWidth = 6; }, [](const Logo& l) { return l.outlineWidth; }},
    {"outlineColour.red", [](Logo& l) { l.outlineColour.red = 0.1f; }, [](const Logo& l) { return l.outlineColour.red; }},
    {"outlineColour.green", [](Logo& l) { l.outlineColour.green = 0.33f; }, [](const Logo& l) { return l.outlineColour.green; }},
    {"outlineColour.blue", [](Logo& l) { l.outlineColour.blue = 1; }, [](const Logo& l) { return l.outlineColour.blue; }},
    {"outlineColour.alpha", [](Logo& l) { l.outlineColour.alpha = 0; }, [](const Logo& l) { return l.outlineColour.alpha; }},
    {"fillColour.red", [](Logo& l) { l.fillColour.red = 0.01f; }, [](const Logo& l) { return l.fillColour.red; }},
    {"fillColour.green", [](Logo& l) { l.fillColour.green = 0.99f; }, [](const Logo& l) { return l.fillColour.green; }},
    {"fillColour.blue", [](Logo& l) { l.fillColour.blue = 0.7f / 3; }, [](const Logo& l) { return l.fillColour.blue; }},
    {"fillColour.alpha", [](Logo& l) { l.fillColour.alpha = 0.5f; }, [](const Logo& l) { return l.fillColour.alpha; }},
    {"spinSpeedX", [](Logo& l) { l.spinSpeedX = -10; }, [](const Logo& l) { return l.spinSpeedX; }},
    {"spinSpeedY", [](Logo& l) { l.spinSpeedY = 3; }, [](const Logo& l) { return l.spinSpeedY; }},
    {"spinSpeedZ", [](Logo& l) { l.spinSpeedZ = 10; }, [](const Logo& l) { return l.spinSpeedZ; }},
    {"angleX", [](Logo& l) { l.angleX = 359.9f; }, [](const Logo& l) { return l.angleX; }},
    {"angleY", [](Logo& l) { l.angleY = -123.456f; }, [](const Logo& l) { return l.angleY; }},
    {"angleZ", [](Logo& l) { l.angleZ = 0.001f; }, [](const Logo& l) { return l.angleZ; }},
    {"pivotOffsetX", [](Logo& l) { l.pivotOffsetX = -100; }, [](const Logo& l) { return l.pivotOffsetX; }},
    {"pivotOffsetY", [](Logo& l) { l.pivotOffsetY = 42; }, [](const Logo& l) { return l.pivotOffsetY; }},
    {"pivotOffsetZ", [](Logo& l) { l.pivotOffsetZ = 100; }, [](const Logo& l) { return l.pivotOffsetZ; }},
};

// Same setter and getter pairing as LogoField, for the settings of a text block.
struct TextField {
    const char* name;
    std::function<void(TextBlock&)> set;
    std::function<double(const TextBlock&)> get;
};

// fadeIn and fadeOut are set to 0 and active to 1, which are the opposites of a fresh block's
// values. A loader that falls back to defaults for missing keys would therefore fail here.
const TextField kTextFields[] = {
    {"pointSize", [](TextBlock& b) { b.pointSize = 36; }, [](const TextBlock& b) { return b.pointSize; }},
    {"colour.red", [](TextBlock& b) { b.colour.red = 0.25f; }, [](const TextBlock& b) { return b.colour.red; }},
    {"colour.green", [](TextBlock& b) { b.colour.green = 0.1f; }, [](const TextBlock& b) { return b.colour.green; }},
    {"colour.blue", [](TextBlock& b) { b.colour.blue = 0; }, [](const TextBlock& b) { return b.colour.blue; }},
    {"colour.alpha", [](TextBlock& b) { b.colour.alpha = 0.9f; }, [](const TextBlock& b) { return b.colour.alpha; }},
    {"printMethod", [](TextBlock& b) { b.printMethod = TextBlock::PrintSingleLines; },
     [](const TextBlock& b) { return b.printMethod; }},
    {"location", [](TextBlock& b) { b.location = 9; }, [](const TextBlock& b) { return b.location; }},
    {"posX", [](TextBlock& b) { b.posX = -20; }, [](const TextBlock& b) { return b.posX; }},
    {"posY", [](TextBlock& b) { b.posY = 333; }, [](const TextBlock& b) { return b.posY; }},
    {"panSpeed", [](TextBlock& b) { b.panSpeed = 25; }, [](const TextBlock& b) { return b.panSpeed; }},
    {"fadeIn", [](TextBlock& b) { b.fadeIn = 0; }, [](const TextBlock& b) { return b.fadeIn; }},
    {"fadeOut", [](TextBlock& b) { b.fadeOut = 0; }, [](const TextBlock& b) { return b.fadeOut; }},
    {"fadeStep", [](TextBlock& b) { b.fadeStep = 0.13f; }, [](const TextBlock& b) { return b.fadeStep; }},
    {"sentenceTime", [](TextBlock& b) { b.sentenceTime = 300; }, [](const TextBlock& b) { return b.sentenceTime; }},
    {"active", [](TextBlock& b) { b.active = 1; }, [](const TextBlock& b) { return b.active; }},
};

// Scenes written and read back in a folder of their own, with an OpenGL
// context for backgrounds.
class SavedScene : public ::testing::Test {
protected:
    // A 16 by 16 headless surface is enough because nothing is drawn. A failed Create stops the
    // test and prints the reason, and the context is made current before any background clip can
    // be loaded.
    void SetUp() override
    {
        std::string error;
        m_surface = EglHeadlessSurface::Create(16, 16, error);
        ASSERT_TRUE(m_surface) << error;
        m_surface->makeCurrent();
        stage::ResetScene();
    }
    // Runs while m_surface still holds the current context, since members are destroyed only after
    // TearDown. The players are destroyed first, then the registries are emptied so the next test
    // starts bare.
    void TearDown() override
    {
        CAvi::DestroyAll();
        stage::ResetScene();
    }

    // Places the file inside the temporary folder, which is removed along with m_dir.
    std::string path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)).toStdString(); }

    // Writes the stage as path, empties it and loads the file back.
    void roundTrip(const std::string& file, StageCamera& camera)
    {
        std::string reason;
        ASSERT_TRUE(SceneWriter::Save(file, camera, reason)) << reason;
        // Same teardown order as TearDown, so the load starts from an empty stage and a default
        // camera. Anything left over would hide a field the file failed to carry.
        CAvi::DestroyAll();
        stage::ResetScene();
        camera = StageCamera();
        std::string error;
        // On a failed load the message includes the written file, so the faulty JSON can be seen
        // in the test log.
        ASSERT_TRUE(SceneFile::LoadFile(file, camera, error)) << error << "\n" << readFile(file);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<EglHeadlessSurface> m_surface;
};

TEST_F(SavedScene, EveryLogoFieldAndTheCameraSurviveTheRoundTrip)
{
    // Two logos are created and only the second is edited. This shows that list position and
    // g_currentLogoIndex survive, and that an untouched logo stays untouched.
    createLogo();
    createLogo();
    Logo& logo = *g_logoList[1];
    for (const LogoField& field : kLogoFields)
        field.set(logo);
    // Holds double quotes, a backslash and non-ASCII characters, which the writer must escape or
    // encode and the reader must restore exactly.
    logo.text = "Caf\u00e9 \"quoted\" \\ 1 \u20ac \u0645\u0631\u062D\u0628\u0627";
    logo.fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    g_currentLogoIndex = 1;
    StageCamera camera;
    camera.m_panX = -12.5f;
    camera.m_panY = 0.3f;
    camera.m_zoom = 250;
    camera.m_rotX = 45.001f;
    camera.m_rotY = -0.001f;
    const StageCamera saved = camera;
    const std::string fontPath = logo.fullFontPath();
    const std::string text = logo.text;
    // Values are recorded before saving, so the comparison is against what was set rather than
    // against the loaded object.
    std::vector<double> values;
    for (const LogoField& field : kLogoFields)
        values.push_back(field.get(logo));

    roundTrip(path("title.json"), camera);

    // Exactly two logos come back, so the load replaces the list rather than appending to it.
    ASSERT_EQ(g_logoList.size(), 2u);
    EXPECT_EQ(g_currentLogoIndex, 1);
    const Logo& loaded = *g_logoList[1];
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(kLogoFields[i].get(loaded), values[i]) << kLogoFields[i].name;
    EXPECT_EQ(loaded.text, text);
    EXPECT_EQ(loaded.fullFontPath(), fontPath);
    EXPECT_EQ(g_logoList[0]->fullFontPath(), Logo().fullFontPath()) << "the default face stays the default";
    // Each camera member is compared exactly, including the 45.001 and -0.001 rotations, which
    // need full float precision.
    EXPECT_EQ(camera.m_panX, saved.m_panX);
    EXPECT_EQ(camera.m_panY, saved.m_panY);
    EXPECT_EQ(camera.m_zoom, saved.m_zoom);
    EXPECT_EQ(camera.m_rotX, saved.m_rotX);
    EXPECT_EQ(camera.m_rotY, saved.m_rotY);
}

// A block comes back with its file's lines, its font and every setting; a
// block never loaded or confirmed comes back so too.
TEST_F(SavedScene, EveryTextFieldSurvivesTheRoundTrip)
{
    const std::string credits = path("credits.txt");
    // Three lines with an empty one between; the trailing newline must not produce a fourth, empty
    // line.
    std::ofstream(credits) << "ab\n\ncd\n";
    g_textList.push_back(std::make_unique<TextBlock>());
    g_textList.push_back(std::make_unique<TextBlock>());
    // The first block gets the file, a font and every field setting. The second is left as a fresh
    // block to check that defaults round-trip too.
    TextBlock& block = *g_textList[0];
    std::string error;
    ASSERT_TRUE(block.loadLines(credits, error)) << error;
    block.fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    for (const TextField& field : kTextFields)
        field.set(block);
    std::vector<double> values;
    for (const TextField& field : kTextFields)
        values.push_back(field.get(block));

    StageCamera camera;
    roundTrip(path("credits.json"), camera);

    ASSERT_EQ(g_textList.size(), 2u);
    const TextBlock& loaded = *g_textList[0];
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(kTextFields[i].get(loaded), values[i]) << kTextFields[i].name;
    EXPECT_EQ(loaded.lines, (std::vector<std::string>{"ab", "", "cd"}));
    // The block keeps the absolute path of its source file, which here lies in the same folder as
    // the scene.
    EXPECT_EQ(loaded.file, credits);
    EXPECT_EQ(loaded.fullFontPath(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const TextBlock& untouched = *g_textList[1];
    // A fresh block is inactive, shows "hello" and has no lines, and it must come back that way
    // rather than being filled by the loader.
    EXPECT_EQ(untouched.active, 0);
    EXPECT_EQ(untouched.text, "hello");
    EXPECT_TRUE(untouched.lines.empty());
    EXPECT_EQ(untouched.fullFontPath(), TextBlock().fullFontPath());
}

// Lines given to a block rather than read from a file are written as the
// block's own, and an emptied block stays empty.
TEST_F(SavedScene, OwnLinesSurviveTheRoundTrip)
{
    // Block 0 is given its own lines, block 1 is emptied with setLines({}), and block 2 stays
    // fresh.
    for (int i = 0; i < 3; ++i)
        g_textList.push_back(std::make_unique<TextBlock>());
    g_textList[0]->setLines({"Caf\u00e9 Berg \u20ac", "", "\u05E9\u05DC\u05D5\u05DD"});
    g_textList[1]->setLines({});

    StageCamera camera;
    // An empty folder argument is used, and the search looks for the raw UTF-8 bytes between
    // quotes, so the writer must leave non-ASCII text unescaped.
    const std::string text = SceneWriter::Text(camera, "");
    EXPECT_NE(text.find("\"Caf\u00e9 Berg \u20ac\""), std::string::npos) << text;
    roundTrip(path("lines.json"), camera);

    ASSERT_EQ(g_textList.size(), 3u);
    EXPECT_EQ(g_textList[0]->lines, (std::vector<std::string>{"Caf\u00e9 Berg \u20ac", "", "\u05E9\u05DC\u05D5\u05DD"}));
    // An empty file name shows the lines came from the scene itself, not from a file read back.
    EXPECT_TRUE(g_textList[0]->file.empty());
    EXPECT_TRUE(g_textList[1]->lines.empty());
    EXPECT_EQ(g_textList[1]->text, "") << "an emptied block is not the untouched one";
    // The fresh block keeps its default text, while the emptied block in front of it does not.
    EXPECT_EQ(g_textList[2]->text, "hello");
}

TEST_F(SavedScene, AnEmptyStageWritesOnlyTheCamera)
{
    StageCamera camera;
    // Each optional key is left out when its part of the stage is empty or default, so only the
    // camera is written.
    const std::string text = SceneWriter::Text(camera, "");
    EXPECT_EQ(text.find("logos"), std::string::npos) << text;
    EXPECT_EQ(text.find("currentLogo"), std::string::npos) << text;
    EXPECT_EQ(text.find("background"), std::string::npos) << text;
    EXPECT_EQ(text.find("texts"), std::string::npos) << text;
    EXPECT_EQ(text.find("stage"), std::string::npos) << "the default stage is left to the default";
    roundTrip(path("empty.json"), camera);
    EXPECT_TRUE(g_logoList.empty());
    // A background id of 0 means no clip is loaded.
    EXPECT_EQ(g_backgroundVideo, 0u);
}

// Save and Open keep the stage's size, and the anchors' offsets laid
// out on it.
TEST_F(SavedScene, TheStageSizeSurvivesTheRoundTrip)
{
    // A non-default size is used, so the check fails if the loader keeps the default size.
    g_stageWidth = 1920;
    g_stageHeight = 1080;
    g_textList.push_back(std::make_unique<TextBlock>());
    // Anchor 7 sets posX and posY from the current stage size. After loading they must be 133 and
    // 150 again, the values laid out on 1920 by 1080.
    g_textList.back()->chooseLocation(7);
    StageCamera camera;
    roundTrip(path("hd.json"), camera);
    EXPECT_EQ(g_stageWidth, 1920);
    EXPECT_EQ(g_stageHeight, 1080);
    ASSERT_EQ(g_textList.size(), 1u);
    EXPECT_EQ(g_textList[0]->posX, 133);
    EXPECT_EQ(g_textList[0]->posY, 150);
}

// A logo spinning forwards stands beyond a full turn for a frame; what is
// saved then is the same angle one turn back, which a scene allows.
TEST_F(SavedScene, AnglesBeyondAFullTurnAreSavedOneTurnBack)
{
    createLogo();
    // 370 minus one turn is 10, and -365 plus one turn is -5, the values expected after loading.
    g_logoList[0]->angleX = 370;
    g_logoList[0]->angleY = -365;
    StageCamera camera;
    roundTrip(path("spin.json"), camera);
    EXPECT_EQ(g_logoList[0]->angleX, 10.0f);
    EXPECT_EQ(g_logoList[0]->angleY, -5.0f);
}

// Files beside or below the scene are written relative to it, so a folder
// of a scene and its files can move; others keep their absolute paths.
TEST_F(SavedScene, PathsBesideOrBelowTheSceneAreRelative)
{
    // The clip goes one folder below the scene, so its relative path keeps a directory part.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("clips")));
    const std::string clip = path("clips/three.avi");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(kFixtures + "/three.avi"), QString::fromStdString(clip)));
    g_backgroundVideo = CAvi::Load(clip);
    ASSERT_NE(g_backgroundVideo, 0u);
    createLogo();
    g_logoList[0]->fontFile = path("own.ttf");
    createLogo();
    g_logoList[1]->fontFile = "/fonts/elsewhere.ttf";

    // The scene's folder is passed in. The clip below it becomes clips/three.avi, the font beside
    // it becomes own.ttf, and a font outside it keeps its absolute path.
    const std::string text = SceneWriter::Text(StageCamera(), m_dir.path().toStdString());
    EXPECT_NE(text.find("\"background\": \"clips/three.avi\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"fontFile\": \"own.ttf\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"fontFile\": \"/fonts/elsewhere.ttf\""), std::string::npos) << text;

    StageCamera camera;
    // The scene is saved in the same folder, so on loading the relative paths resolve against it
    // and return to the original absolute files.
    roundTrip(path("moved.json"), camera);
    // Loading creates exactly one player, and g_backgroundVideo holds that player's id.
    ASSERT_EQ(g_aviPlayers.size(), 1u);
    EXPECT_EQ(g_aviPlayers[0]->fileName, clip);
    EXPECT_EQ(g_backgroundVideo, g_aviPlayers[0]->id);
    EXPECT_EQ(g_logoList[0]->fullFontPath(), path("own.ttf"));
    EXPECT_EQ(g_logoList[1]->fullFontPath(), "/fonts/elsewhere.ttf");
}

TEST_F(SavedScene, TheFingerprintIgnoresSpinningButNotEdits)
{
    createLogo();
    // The fingerprint of a one-logo stage is the baseline for each comparison.
    const std::string before = SceneWriter::Fingerprint(StageCamera());
    // An angle alone, as spinning changes it every frame, leaves the fingerprint alone.
    g_logoList[0]->angleY = 90;
    EXPECT_EQ(SceneWriter::Fingerprint(StageCamera()), before);
    // A spin speed is a setting, so it changes the fingerprint. It is then set back so the next
    // step isolates the camera.
    g_logoList[0]->spinSpeedY = 1;
    EXPECT_NE(SceneWriter::Fingerprint(StageCamera()), before);
    g_logoList[0]->spinSpeedY = 0;
    StageCamera moved;
    moved.m_panX = 0.5f;
    EXPECT_NE(SceneWriter::Fingerprint(moved), before);
}

// The old file stays whole when the new one cannot be written; a folder
// that is a regular file stands for one that cannot be written to, even
// for root.
TEST_F(SavedScene, AFailedSaveSaysWhyAndLeavesTheOldFile)
{
    // A regular file called folder makes folder/title.json impossible to create, and the reported
    // reason is the system's "not a directory" text.
    std::ofstream(path("folder")) << "a file";
    std::string reason;
    EXPECT_FALSE(SceneWriter::Save(path("folder/title.json"), StageCamera(), reason));
    EXPECT_EQ(reason, "not a directory");

    const std::string file = path("title.json");
    const std::string old = "{\"camera\": {}}\n";
    std::ofstream(file) << old;
    // Fifty logos make the scene text longer than the 1000-byte limit set below.
    for (int i = 0; i < 50; ++i)
        createLogo();
    // A file size limit stands for a full disk.
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    struct rlimit small = limit;
    small.rlim_cur = 1000;
    // With SIGXFSZ ignored, a write past the limit fails with "file too large" instead of ending
    // the process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = SceneWriter::Save(file, StageCamera(), reason);
    // The old limit and signal handler are restored before any EXPECT runs, so a failed check
    // cannot leave the process limited.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    EXPECT_EQ(reason, "file too large");
    EXPECT_EQ(readFile(file), old);
    // Hidden files are listed too, so a temporary file whose name starts with a dot would still be
    // caught.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("folder"), QStringLiteral("title.json")}))
        << "no temporary file is left behind";

    // With the limit lifted the same save succeeds and replaces the old file, whose text had no
    // logos key.
    ASSERT_TRUE(SceneWriter::Save(file, StageCamera(), reason)) << reason;
    EXPECT_NE(readFile(file).find("\"logos\""), std::string::npos);
}

}
