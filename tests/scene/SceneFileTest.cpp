/*
 * Tests for SceneFile, which reads a scene's JSON and fills the shared registry with the camera,
 * stage size, logos, text blocks, a data sheet and a background video. Load takes the scene's path
 * and its text; the path begins every error and gives the folder that relative file names are
 * taken from, with "-" read as standard input. LoadFile first checks the file itself before
 * reading it, and StageSize reads only the stage key. Results land in globals such as g_logoList
 * and g_textList, so most tests reset the scene before and after. Background tests need a current
 * GL context from a headless EGL surface.
 */
#include "Logo.h"
#include "RecordingServices.h"
#include "SceneFile.h"
#include "SceneRegistry.h"
#include "StageFrame.h"

#include "AviPlayer.h"
#include "EglHeadlessSurface.h"
#include "TextBlock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of test videos comes from the build as a preprocessor definition.
const std::string kFixtures = VELMORA_VIDEO_FIXTURES;

TEST(SceneFile, CameraKeysSetTheViewCamera)
{
    StageCamera camera;
    std::string error;
    // Each camera key sets the StageCamera field of the same name.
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
    // Keys left out keep the StageCamera defaults, which these checks pin: no pan, and rotations
    // of 0.001 rather than 0.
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
    // "-" is named <stdin> in messages, and a wrong type names the key path "camera.rotY".
    EXPECT_EQ(error, "<stdin>: camera.rotY: expected a number");
    EXPECT_FALSE(SceneFile::Load("a/b.json", "", camera, error));
    // Empty text is not JSON; only the start of the message is fixed.
    EXPECT_EQ(error.rfind("a/b.json: not valid JSON", 0), 0u) << error;
}

// The stage's size comes before the texts, whose anchors lay out on it;
// a scene without one has the default stage, whatever came before.
TEST(SceneFile, StageSetsTheStageSizeThatTheAnchorsLayOutOn)
{
    stage::ResetScene();
    StageCamera camera;
    std::string error;
    // stage comes after texts in this object, yet the anchors already use 1920 by 1080, so the
    // stage key is applied before the texts whatever its place.
    ASSERT_TRUE(SceneFile::Load("s.json", R"({"texts": [{"location": "BL"}, {"location": "TR"}], "stage": [1920, 1080]})",
                                camera, error))
        << error;
    EXPECT_EQ(g_stageWidth, 1920);
    EXPECT_EQ(g_stageHeight, 1080);
    // 50 of 720 and 80 of 576; 450 of 576.
    EXPECT_EQ(g_textList[0]->posX, 133);
    EXPECT_EQ(g_textList[0]->posY, 150);
    EXPECT_EQ(g_textList[1]->posY, 844);
    int width = 0, height = 0;
    // StageSize applies the same checks to the same key but only writes its out-parameters.
    ASSERT_TRUE(SceneFile::StageSize("s.json", R"({"stage": [3840, 2160]})", width, height, error));
    EXPECT_EQ(width, 3840);
    EXPECT_EQ(height, 2160);
    EXPECT_EQ(g_stageWidth, 1920) << "StageSize leaves the registry alone";

    stage::ResetScene();
    // A leftover width must not survive: a scene without stage puts back 720 by 576.
    g_stageWidth = 1000;
    ASSERT_TRUE(SceneFile::Load("s.json", "{}", camera, error)) << error;
    EXPECT_EQ(g_stageWidth, 720);
    EXPECT_EQ(g_stageHeight, 576);
    ASSERT_TRUE(SceneFile::StageSize("s.json", "{}", width, height, error));
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 576);

    struct Case {
        const char* json;
        const char* error;
    };
    // Load and StageSize give the same message for each bad stage. The array must hold exactly two
    // whole numbers, each from 16 to 8192.
    const Case cases[] = {
        {R"({"stage": [1920]})", "s.json: stage: expected an array of 2 numbers (width and height in stage units)"},
        {R"({"stage": {"width": 1920}})", "s.json: stage: expected an array of 2 numbers (width and height in stage units)"},
        {R"({"stage": [1920, "1080"]})", "s.json: stage[1]: expected a number"},
        {R"({"stage": [8, 576]})", "s.json: stage[0]: out of range (16 to 8192)"},
        {R"({"stage": [720, 9000]})", "s.json: stage[1]: out of range (16 to 8192)"},
        {R"({"stage": [720.5, 576]})", "s.json: stage[0]: expected a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        stage::ResetScene();
        EXPECT_FALSE(SceneFile::Load("s.json", c.json, camera, error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(SceneFile::StageSize("s.json", c.json, width, height, error));
        EXPECT_EQ(error, c.error);
    }
    stage::ResetScene();
}

TEST(SceneFile, LogosAreMadeAsCreateLogoMakesThemThenGivenTheirValues)
{
    stage::ResetScene();
    StageCamera camera;
    std::string error;
    // The first logo sets every value, the second only a relative font file, and the third
    // nothing, so it shows the defaults a new logo gets.
    const std::string scene = R"({
        "logos": [
            {"text": "Caf\u00e9 \u20ac \u0928\u092E", "face": "DejaVu Sans", "scale": 2.5, "height": 3, "outlineWidth": 5,
             "outlineColour": [0.1, 0.2, 0.3, 0.4], "fillColour": [1, 0.5, 0, 1],
             "spinSpeed": [1, -2, 3], "angle": [10, 20, -30], "pivotOffset": [5, -6, 7]},
            {"fontFile": "fonts/own.ttf"},
            {}
        ],
        "currentLogo": 1
    })";
    ASSERT_TRUE(SceneFile::Load("/scenes/title.json", scene, camera, error)) << error;
    ASSERT_EQ(g_logoList.size(), 3u);
    // currentLogo counts from 0, so 1 selects the second logo.
    EXPECT_EQ(g_currentLogoIndex, 1);

    const Logo& first = *g_logoList[0];
    EXPECT_EQ(first.text, "Caf\u00e9 \u20ac \u0928\u092E");
    // A face name is looked up among installed fonts and stored as an absolute font file path,
    // which is then also the path opened.
    EXPECT_EQ(first.fontFile.front(), '/');
    EXPECT_NE(first.fontFile.find("DejaVuSans.ttf"), std::string::npos) << first.fontFile;
    EXPECT_EQ(first.fontPath, first.fontFile) << "an absolute font file is opened as it is";
    EXPECT_EQ(first.scale, 2.5f);
    EXPECT_EQ(first.height, 3.0);
    EXPECT_EQ(first.outlineWidth, 5.0f);
    EXPECT_EQ(first.outlineColour.blue, 0.3f);
    EXPECT_EQ(first.fillColour.green, 0.5f);
    EXPECT_EQ(first.spinSpeedY, -2.0f);
    EXPECT_EQ(first.angleZ, -30.0f);
    EXPECT_EQ(first.pivotOffsetX, 5);
    EXPECT_EQ(first.pivotOffsetZ, 7);

    // fontPath is the fontFile joined to the scene file's folder, here /scenes.
    EXPECT_EQ(g_logoList[1]->fontPath, "/scenes/fonts/own.ttf") << "relative to the scene file";
    EXPECT_EQ(g_logoList[2]->text, "LOGO");
    // An empty entry gets the text "LOGO" and a bare font file name, which is not made absolute.
    EXPECT_EQ(g_logoList[2]->fontFile, "LiberationSans-Regular.ttf");
    stage::ResetScene();
}

// Relative paths name the same file however the scene's own path is
// given: they are made absolute against its folder.
TEST(SceneFile, RelativePathsAreTakenFromTheScenesFolder)
{
    const std::string here = std::filesystem::current_path().string();
    struct Case {
        const char* scene;
        std::string font;
    };
    // The scene path's "." and ".." parts are resolved, so "./scenes/../title.json" lies in the
    // current folder. "-" takes the current folder as its own.
    const Case cases[] = {
        {"title.json", here + "/fonts/own.ttf"},
        {"scenes/title.json", here + "/scenes/fonts/own.ttf"},
        {"./scenes/../title.json", here + "/fonts/own.ttf"},
        {"-", here + "/fonts/own.ttf"},
        {"/scenes/title.json", "/scenes/fonts/own.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        stage::ResetScene();
        StageCamera camera;
        std::string error;
        std::vector<std::string> files;
        // The fifth argument collects the files the scene refers to, given as absolute paths.
        ASSERT_TRUE(SceneFile::Load(c.scene, R"({"logos": [{"fontFile": "fonts/own.ttf"}]})", camera, error, &files))
            << error;
        EXPECT_EQ(g_logoList[0]->fontFile, c.font);
        EXPECT_EQ(g_logoList[0]->fontPath, c.font);
        EXPECT_EQ(files, std::vector<std::string>{c.font}) << "the files a scene names are its inputs";
    }
    stage::ResetScene();
}

TEST(SceneFile, LogoValuesAreChecked)
{
    struct Case {
        std::string scene;
        std::string error;
    };
    // Messages name the key path, with array indices in brackets. The 10 MiB text fails on its
    // length just like the 1001-character one, since Load applies no size limit to the text it is
    // handed. currentLogo runs from 0 to one less than the logo count, and with no logos there is
    // nothing to choose.
    const Case cases[] = {
        {R"({"logos": [{"text": 5}]})", "s.json: logos[0].text: expected a string"},
        {R"({"logos": [{}, {"text": ")" + std::string(1001, 'A') + R"("}]})",
         "s.json: logos[1].text: longer than the 1000 characters allowed"},
        {R"({"logos": [{"text": ")" + std::string(10 << 20, 'A') + R"("}]})",
         "s.json: logos[0].text: longer than the 1000 characters allowed"},
        {R"({"logos": [{"text": "a\u0000b"}]})", "s.json: logos[0].text: a NUL character (U+0000) cannot be drawn"},
        {R"({"logos": [{"pivotOffset": [1.5, 0, 0]}]})", "s.json: logos[0].pivotOffset[0]: expected a whole number"},
        {R"({"logos": [{"spinSpeed": [0, 11, 0]}]})", "s.json: logos[0].spinSpeed[1]: out of range (-10 to 10)"},
        {R"({"logos": [{"outlineColour": [0, 0, 0, 2]}]})", "s.json: logos[0].outlineColour[3]: out of range (0 to 1)"},
        {R"({"logos": [{"face": "DejaVu Sans", "fontFile": "x.ttf"}]})", "s.json: logos[0]: give either face or fontFile, not both"},
        {R"({"logos": [{"colour": [1, 1, 1, 1]}]})", "s.json: logos[0].colour: unknown key"},
        {R"({"currentLogo": 0})", "s.json: currentLogo: there are no logos to choose from"},
        {R"({"logos": [{}], "currentLogo": -1})", "s.json: currentLogo: out of range (0 to 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene.substr(0, 80));
        stage::ResetScene();
        StageCamera camera;
        std::string error;
        EXPECT_FALSE(SceneFile::Load("s.json", c.scene, camera, error));
        EXPECT_EQ(error, c.error);
    }
    stage::ResetScene();
}

TEST(SceneFile, LogoTextOfTheMostCharactersAllowedIsKept)
{
    stage::ResetScene();
    StageCamera camera;
    std::string error;
    // Exactly 1000 characters is accepted, so the bound is inclusive.
    const std::string text(1000, 'W');
    ASSERT_TRUE(SceneFile::Load("s.json", R"({"logos": [{"text": ")" + text + R"("}]})", camera, error)) << error;
    ASSERT_EQ(g_logoList.size(), 1u);
    EXPECT_EQ(g_logoList[0]->text, text);
    stage::ResetScene();
}

// A scene that would never end or never open is refused before it is
// read, naming the file; so is one whose size alone is past the limit.
TEST(SceneFile, SceneThatIsNoFileOrTooLargeIsRefusedUnread)
{
    // Reading a named pipe would block or never end, so LoadFile must refuse it without opening it
    // for reading.
    QTemporaryDir folder;
    const std::string fifo = folder.filePath(QStringLiteral("fifo.json")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = folder.filePath(QStringLiteral("huge.json")).toStdString();
    std::ofstream(huge).close();
    // One byte past 4 MiB (4 × 1048576 = 4194304), and truncate sets the size without writing any
    // data.
    ASSERT_EQ(::truncate(huge.c_str(), (4 << 20) + 1), 0);
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {fifo, fifo + ": not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {"/dev/urandom", "/dev/urandom: not a regular file"},
        {huge, huge + ": larger than the 4 MiB allowed for a scene file"},
        {folder.path().toStdString(), folder.path().toStdString() + ": is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        stage::ResetScene();
        StageCamera camera;
        std::string error;
        // An empty logo list shows that nothing from the refused scene was applied.
        EXPECT_FALSE(SceneFile::LoadFile(c.path, camera, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(g_logoList.empty());
    }
}

// A short scene must not make a scene without end: it makes at most 1000
// logos and 1000 text blocks, whose text files together hold at most 4 MiB
// (each one alone at most 2 MiB).
TEST(SceneFile, ScenesMakeAtMostAThousandOfEachAndFourMiBOfText)
{
    QTemporaryDir folder;
    // A million x's and a newline come to 1000001 bytes, under the 2 MiB allowed for one file.
    std::ofstream(folder.filePath(QStringLiteral("long.txt")).toStdString()) << std::string(1000000, 'x') << "\n";
    const auto entries = [](int count, const std::string& entry) {
        std::string list;
        for (int i = 0; i < count; ++i)
            list += (i ? ", " : "") + entry;
        return list;
    };
    struct Case {
        std::string scene;
        std::string error;
        std::size_t logos;
        std::size_t texts;
    };
    const std::string path = folder.filePath(QStringLiteral("s.json")).toStdString();
    // Counts over 1000 are refused before any entry is made, which leaves both lists empty. Four
    // copies of the text file total 4000004 bytes, under 4194304; the fifth brings the total to
    // 5000005. That block is already in g_textList when the total is checked, so a failed load can
    // leave partial results.
    const Case cases[] = {
        {R"({"logos": [)" + entries(1000, "{}") + "]}", "", 1000, 0},
        {R"({"logos": [)" + entries(1001, "{}") + "]}", path + ": logos: more than the 1000 entries allowed", 0, 0},
        {R"({"texts": [)" + entries(1000, "{}") + "]}", "", 0, 1000},
        {R"({"texts": [)" + entries(1001, "{}") + "]}", path + ": texts: more than the 1000 entries allowed", 0, 0},
        {R"({"texts": [)" + entries(4, R"({"file": "long.txt"})") + "]}", "", 0, 4},
        {R"({"texts": [)" + entries(5, R"({"file": "long.txt"})") + "]}",
         path + ": texts[4].file: the scene's text files together are larger than the 4 MiB allowed", 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        stage::ResetScene();
        StageCamera camera;
        std::string error;
        // Load succeeds exactly when the case expects no error.
        EXPECT_EQ(SceneFile::Load(path, c.scene, camera, error), c.error.empty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(g_logoList.size(), c.logos);
        EXPECT_EQ(g_textList.size(), c.texts);
    }
    stage::ResetScene();
}

TEST(SceneFile, TextsAreMadeAsLoadTextFileMakesThemThenGivenTheirValues)
{
    stage::ResetScene();
    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    std::ofstream(dir + "/credits.txt") << "Cast\nCrew\n";
    // The first block names a text file and sets every value, and the second uses pan with nothing
    // else. The third anchors at BR but gives explicit positions, and the fourth is switched off.
    const std::string scene = R"({
        "texts": [
            {"file": "credits.txt", "face": "DejaVu Sans", "pointSize": 32, "colour": [1, 0.5, 0.25, 0.75],
             "printMethod": "pan", "location": "TL", "panSpeed": 4, "fadeIn": false, "fadeOut": true,
             "fadeStep": 0.5, "sentenceTime": 200},
            {"printMethod": "pan"},
            {"printMethod": "single", "location": "BR", "posX": 12, "posY": 300, "fontFile": "fonts/own.ttf"},
            {"active": false}
        ]
    })";
    StageCamera camera;
    std::string error;
    ASSERT_TRUE(SceneFile::Load(dir + "/scene.json", scene, camera, error)) << error;
    ASSERT_EQ(g_textList.size(), 4u);

    const TextBlock& first = *g_textList[0];
    // Lines are read from the file with their line ends dropped, and text joins them with three
    // spaces.
    EXPECT_EQ(first.lines, (std::vector<std::string>{"Cast", "Crew"}));
    EXPECT_EQ(first.text, "Cast   Crew");
    EXPECT_NE(first.fontFile.find("DejaVuSans.ttf"), std::string::npos) << first.fontFile;
    EXPECT_EQ(first.fontPath, first.fontFile);
    EXPECT_EQ(first.pointSize, 32);
    EXPECT_EQ(first.colour.green, 0.5f);
    EXPECT_EQ(first.colour.alpha, 0.75f);
    EXPECT_EQ(first.printMethod, TextBlock::SingleLinePan);
    // TL reads as 1 and BR as 9, the first and last of the names the location error message lists.
    EXPECT_EQ(first.location, 1);
    EXPECT_EQ(first.posY, 450) << "the anchor comes after the print method";
    EXPECT_EQ(first.panSpeed, 4);
    // fadeIn and fadeOut are stored as 0 and 1.
    EXPECT_EQ(first.fadeIn, 0);
    EXPECT_EQ(first.fadeOut, 1);
    EXPECT_EQ(first.fadeStep, 0.5f);
    EXPECT_EQ(first.sentenceTime, 200);
    EXPECT_EQ(first.active, 1);

    // With no location, a pan block sits on its own row at 80; with no file or lines, its text is
    // "hello".
    EXPECT_EQ(g_textList[1]->posY, 80) << "the pan's own row";
    EXPECT_EQ(g_textList[1]->text, "hello");
    const TextBlock& third = *g_textList[2];
    EXPECT_EQ(third.location, 9);
    EXPECT_EQ(third.posX, 12);
    // posX and posY given in the scene win over the BR anchor.
    EXPECT_EQ(third.posY, 300);
    EXPECT_EQ(third.fontPath, dir + "/fonts/own.ttf");
    // A block with active false is still made, and it gets the default font file.
    EXPECT_EQ(g_textList[3]->active, 0);
    EXPECT_EQ(g_textList[3]->fontFile, "LiberationSans-Regular.ttf");
    stage::ResetScene();
}

TEST(SceneFile, TextValuesAreChecked)
{
    struct Case {
        const char* scene;
        const char* error;
    };
    // fadeStep, sentenceTime and panSpeed have closed ranges, pointSize must be whole, and colours
    // need four numbers. A file or face must not be empty, and a face must name an installed font.
    // "text" is not a key of a text block, and a block takes either file or lines, not both.
    const Case cases[] = {
        {R"({"texts": [5]})", "s.json: texts[0]: expected an object"},
        {R"({"texts": [{"printMethod": "crawl"}]})",
         R"(s.json: texts[0].printMethod: expected one of "all", "single", "pan")"},
        {R"({"texts": [{"location": "TOP"}]})",
         R"(s.json: texts[0].location: expected one of "TL", "TC", "TR", "CL", "C", "CR", "BL", "BC", "BR")"},
        {R"({"texts": [{"fadeIn": 1}]})", "s.json: texts[0].fadeIn: expected true or false"},
        {R"({"texts": [{"fadeStep": 0.01}]})", "s.json: texts[0].fadeStep: out of range (0.04 to 1)"},
        {R"({"texts": [{"sentenceTime": 501}]})", "s.json: texts[0].sentenceTime: out of range (4 to 500)"},
        {R"({"texts": [{"panSpeed": -1}]})", "s.json: texts[0].panSpeed: out of range (0 to 30)"},
        {R"({"texts": [{"pointSize": 20.5}]})", "s.json: texts[0].pointSize: expected a whole number"},
        {R"({"texts": [{"colour": [1, 1, 1]}]})", "s.json: texts[0].colour: expected an array of 4 numbers"},
        {R"({"texts": [{"file": ""}]})", "s.json: texts[0].file: expected a text file name"},
        {R"({"texts": [{"face": ""}]})", "s.json: texts[0].face: must not be empty"},
        {R"({"texts": [{"face": "No Such Face Anywhere"}]})",
         R"(s.json: texts[0].face: no installed font face is called "No Such Face Anywhere")"},
        {R"({"texts": [{"face": "DejaVu Sans", "fontFile": "x.ttf"}]})",
         "s.json: texts[0]: give either face or fontFile, not both"},
        {R"({"texts": [{"text": "hello"}]})", "s.json: texts[0].text: unknown key"},
        {R"({"texts": [{"file": "a.txt", "lines": ["a"]}]})", "s.json: texts[0]: give either file or lines, not both"},
        {R"({"texts": [{"lines": "one line"}]})", "s.json: texts[0].lines: expected an array of strings"},
        {R"({"texts": [{"lines": ["one", 2]}]})", "s.json: texts[0].lines[1]: expected a string"},
        {R"({"texts": [{"lines": ["a\u0000b"]}]})", "s.json: texts[0].lines[0]: a NUL character (U+0000) cannot be drawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        stage::ResetScene();
        StageCamera camera;
        std::string error;
        EXPECT_FALSE(SceneFile::Load("s.json", c.scene, camera, error));
        EXPECT_EQ(error, c.error);
    }
    stage::ResetScene();
}

// A key one or two letters from a known key of its object names the one
// probably meant; a key given twice is an error, never the last one
// silently winning.
TEST(SceneFile, MistypedAndRepeatedKeysAreNamed)
{
    struct Case {
        std::string scene;
        std::string error;
    };
    // Near misses get a "did you mean" hint drawn from the same object's known keys, and "wobble"
    // is near none. The escaped camera key decodes to "zoom" before keys are compared, so it
    // counts as a repeat. A repeat is named with its object's index, as in logos[1].
    const std::vector<Case> cases = {
        {R"({"logo": [{}]})", R"(s.json: logo: unknown key (did you mean "logos"?))"},
        {R"({"texts": [{"pointsize": 20}]})", R"(s.json: texts[0].pointsize: unknown key (did you mean "pointSize"?))"},
        {R"({"camera": {"zom": 1}})", R"(s.json: camera.zom: unknown key (did you mean "zoom"?))"},
        {R"({"logos": [{"wobble": 1}]})", "s.json: logos[0].wobble: unknown key"},
        {R"({"currentLogo": 0, "logos": [{}], "currentLogo": 0})", "s.json: currentLogo: given more than once"},
        {R"({"texts": [{"lines": ["a"]}, {"lines": ["b"], "pointSize": 20, "pointSize": 30}]})",
         "s.json: texts[1].pointSize: given more than once"},
        {R"({"camera": {"zoom": 1, "\u007aoom": 2}})", "s.json: camera.zoom: given more than once"},
        {R"({"logos": [{"text": "a", "angle": [0, 0, 0]}, {"text": "a", "text": "b"}]})",
         "s.json: logos[1].text: given more than once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        stage::ResetScene();
        StageCamera camera;
        std::string error;
        EXPECT_FALSE(SceneFile::Load("s.json", c.scene, camera, error));
        EXPECT_EQ(error, c.error);
    }
    // The same key in two different objects is no repeat.
    stage::ResetScene();
    StageCamera camera;
    std::string error;
    EXPECT_TRUE(SceneFile::Load("s.json", R"({"texts": [{"lines": ["a"]}, {"lines": ["b"]}]})", camera, error)) << error;
    stage::ResetScene();
}

// A block can carry its own lines instead of naming a file; an empty list
// shows nothing.
TEST(SceneFile, TextsCarryTheirOwnLines)
{
    stage::ResetScene();
    StageCamera camera;
    std::string error;
    // The middle line is empty and is kept as an empty entry.
    ASSERT_TRUE(SceneFile::Load("s.json", R"({"texts": [{"lines": ["Anna Berg", "", "Caf\u00e9"], "printMethod": "single"},
                                                        {"lines": []}]})",
                                camera, error))
        << error;
    ASSERT_EQ(g_textList.size(), 2u);
    EXPECT_EQ(g_textList[0]->lines, (std::vector<std::string>{"Anna Berg", "", "Caf\u00e9"}));
    // The crawl runs the lines together, a gap between each two.
    EXPECT_EQ(g_textList[0]->text, "Anna Berg      Caf\u00e9");
    EXPECT_TRUE(g_textList[0]->file.empty());
    EXPECT_EQ(g_textList[0]->printMethod, TextBlock::PrintSingleLines);
    // An empty list gives no lines and empty text, unlike a block given neither lines nor a file,
    // which shows "hello".
    EXPECT_TRUE(g_textList[1]->lines.empty());
    EXPECT_EQ(g_textList[1]->text, "");
    stage::ResetScene();
}

TEST(SceneFile, TextFileThatCannotBeReadIsToldAndTheBlockKeepsItsWord)
{
    stage::ResetScene();
    // RecordingServices collects the messages the load sends to the host, so the test can read
    // what the user is told.
    RecordingServices services;
    StageCamera camera;
    std::string error;
    // An unreadable text file does not fail the load; the user is told and the block is still
    // made.
    ASSERT_TRUE(SceneFile::Load("/scenes/s.json", R"({"texts": [{"file": "gone.txt", "printMethod": "pan"}]})",
                                camera, error))
        << error;
    ASSERT_EQ(services.messages.size(), 1u);
    // The message gives the path made absolute against /scenes, followed by the system's text for
    // the error.
    EXPECT_EQ(services.messages[0].text, "Cannot read /scenes/gone.txt: No such file or directory.");
    EXPECT_EQ(services.messages[0].caption, "") << "the host's own caption";
    ASSERT_EQ(g_textList.size(), 1u);
    EXPECT_TRUE(g_textList[0]->lines.empty());
    // The block keeps its default "hello" and stays active.
    EXPECT_EQ(g_textList[0]->text, "hello");
    EXPECT_EQ(g_textList[0]->active, 1);
    stage::ResetScene();
}

// A background loads into the current context, as "load avi file" does;
// its path is taken from the scene file's folder unless it is absolute.
class SceneBackground : public ::testing::Test {
protected:
    // The 16 by 16 surface only gives a current GL context, into which the background video is
    // loaded.
    void SetUp() override
    {
        std::string error;
        m_surface = EglHeadlessSurface::Create(16, 16, error);
        ASSERT_TRUE(m_surface) << error;
        m_surface->makeCurrent();
        // Each test starts with an empty registry: no players and g_backgroundVideo 0.
        ResetSceneRegistry();
    }
    void TearDown() override
    {
        // Players are destroyed while the surface's context is still current, before the registry
        // is reset.
        CAvi::DestroyAll();
        ResetSceneRegistry();
    }

    std::unique_ptr<EglHeadlessSurface> m_surface;
};

TEST_F(SceneBackground, LoadsTheVideoAtItsOwnSize)
{
    StageCamera camera;
    std::string error;
    // The relative name is taken from the fixture folder. The texture matches the video's own 64
    // by 48 frames, and all three frames are counted.
    ASSERT_TRUE(SceneFile::Load(kFixtures + "/scene.json", R"({"background": "three.avi"})", camera, error)) << error;
    EXPECT_EQ(g_backgroundVideo, 1u);
    ASSERT_EQ(g_aviPlayers.size(), 1u);
    EXPECT_EQ(g_aviPlayers[0]->textureWidth, 64);
    EXPECT_EQ(g_aviPlayers[0]->textureHeight, 48);
    EXPECT_EQ(g_aviPlayers[0]->frameCount, 3u);

    // An absolute background path does not use the scene's folder. With no reset between the two
    // loads, the second video gives g_backgroundVideo 2.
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
    // Each message names the scene and the key, then the resolved video path and why it failed. A
    // wrong type or an empty name is caught before any path is built.
    const Case cases[] = {
        {R"({"background": "absent.avi"})",
         kFixtures + "/s.json: background: " + kFixtures + "/absent.avi: no such file"},
        {R"({"background": "audio-only.avi"})",
         kFixtures + "/s.json: background: " + kFixtures + "/audio-only.avi: it has no video stream"},
        {R"({"background": "/dev/zero"})", kFixtures + "/s.json: background: /dev/zero: not a regular file"},
        {R"({"background": 3})", kFixtures + "/s.json: background: expected a string (a video file)"},
        {R"({"background": ""})", kFixtures + "/s.json: background: expected a video file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        StageCamera camera;
        std::string error;
        EXPECT_FALSE(SceneFile::Load(kFixtures + "/s.json", c.scene, camera, error));
        EXPECT_EQ(error, c.error);
        // After any failure no player exists and the background stays 0.
        EXPECT_EQ(g_backgroundVideo, 0u);
        EXPECT_TRUE(g_aviPlayers.empty());
    }
}

}
