#include "AuthoredScene.h"
#include "AviPlayer.h"
#include "GetFontFile.h"
#include "Logo.h"
#include "SceneFile.h"
#include "SceneRegistry.h"
#include "StageFrame.h"
#include "TextBlock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <fstream>

namespace {

QJsonObject parse(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

std::string fontOf(const char* face)
{
    std::string displayName;
    std::string file;
    EXPECT_TRUE(GetFontFile(face, displayName, file)) << face;
    return file;
}

// A scene file in a folder of its own, beside a text file and a face file
// it names by relative paths, loaded onto the stage.
class Authored : public ::testing::Test {
protected:
    void SetUp() override
    {
        stage::ResetScene();
        m_folder = QDir(m_dir.path()).canonicalPath().toStdString();
        std::ofstream(m_folder + "/credits.txt") << "One\nTwo\nThree\n";
        QDir().mkpath(QString::fromStdString(m_folder + "/fonts"));
        QFile::copy(QString::fromStdString(fontOf("DejaVu Sans Mono")), QString::fromStdString(m_folder + "/fonts/mono.ttf"));
        m_path = m_folder + "/title.json";
    }
    void TearDown() override { stage::ResetScene(); }

    // Loads text as the scene file at m_path.
    void open(const std::string& text)
    {
        m_text = text;
        stage::ResetScene();
        std::string error;
        m_camera = StageCamera();
        ASSERT_TRUE(SceneFile::Load(m_path, text, m_camera, error)) << error;
        m_scene.opened(parse(text), m_path, m_camera);
    }

    // What the stage does on its own: logos turn, lines move on.
    static void play()
    {
        for (auto& logo : g_logoList)
            logo->advanceSpin(50);
        for (auto& block : g_textList)
            block->nextLine();
        g_sentenceTicks += 50;
    }

    QTemporaryDir m_dir;
    std::string m_folder;
    std::string m_path;
    std::string m_text;
    StageCamera m_camera;
    AuthoredScene m_scene;
};

const char* const kScene = R"({
  "logos": [
    { "text": "One", "face": "DejaVu Sans", "spinSpeed": [0, 3, 0], "angle": [0, -60, 0] },
    { "text": "Two", "fontFile": "fonts/mono.ttf", "scale": 0.5 }
  ],
  "texts": [
    { "file": "credits.txt", "face": "Liberation Sans Bold", "printMethod": "single", "location": "BC" },
    { "lines": ["Right"], "location": "CR", "active": false }
  ]
})";

// Nothing the stage does by itself reaches the scene: faces keep their
// names, paths their spelling, logos their start angles, and the anchors'
// places stay unwritten.
TEST_F(Authored, AnUntouchedSceneStaysAsWrittenWhileTheStagePlays)
{
    open(kScene);
    play();
    m_scene.follow(m_camera);
    EXPECT_EQ(m_scene.scene(m_folder), parse(m_text));
    const AuthoredScene opened = m_scene;
    play();
    m_scene.follow(m_camera);
    EXPECT_TRUE(m_scene.sameAs(opened));
}

// An edit changes its own key; the rest of the entry keeps its words.
TEST_F(Authored, AnEditChangesOnlyWhatItChanged)
{
    open(kScene);
    play();
    g_logoList[0]->scale = 2;
    g_textList[1]->chooseLocation(1);
    m_camera.m_panX = 30;
    m_scene.follow(m_camera);

    QJsonObject expected = parse(m_text);
    QJsonArray logos = expected.value(QStringLiteral("logos")).toArray();
    QJsonObject first = logos[0].toObject();
    first.insert(QStringLiteral("scale"), 2.0);
    logos[0] = first;
    expected.insert(QStringLiteral("logos"), logos);
    const QJsonObject scene = m_scene.scene(m_folder);
    EXPECT_EQ(scene.value(QStringLiteral("logos")), expected.value(QStringLiteral("logos")));
    const QJsonObject right = scene.value(QStringLiteral("texts")).toArray()[1].toObject();
    EXPECT_EQ(right.value(QStringLiteral("location")).toString(), QStringLiteral("TL"));
    EXPECT_EQ(right.value(QStringLiteral("lines")), QJsonArray{QStringLiteral("Right")});
    EXPECT_EQ(scene.value(QStringLiteral("camera")).toObject().value(QStringLiteral("panX")).toDouble(), 30);
    EXPECT_EQ(scene.value(QStringLiteral("texts")).toArray()[0], expected.value(QStringLiteral("texts")).toArray()[0]);

    // The scene loads back into what the stage shows.
    stage::ResetScene();
    StageCamera camera;
    std::string error;
    ASSERT_TRUE(SceneFile::Load(m_path, m_scene.text(m_folder), camera, error)) << error;
    EXPECT_EQ(g_logoList[0]->scale, 2);
    EXPECT_EQ(g_logoList[0]->angleY, -60) << "the start angle, not where the logo had turned to";
    EXPECT_EQ(g_textList[1]->location, 1);
    EXPECT_EQ(camera.m_panX, 30);
}

// A face picked in a dialog is written by the name the face lists give
// it, so the scene opens on other machines; a file no name finds is
// written as a file.
TEST_F(Authored, APickedFaceIsWrittenByItsName)
{
    open(kScene);
    g_logoList[0]->fontFile = fontOf("DejaVu Sans Bold");
    g_textList[0]->fontFile = m_folder + "/fonts/mono.ttf";
    m_scene.follow(m_camera);
    const QJsonObject scene = m_scene.scene(m_folder);
    const QJsonObject logo = scene.value(QStringLiteral("logos")).toArray()[0].toObject();
    EXPECT_EQ(logo.value(QStringLiteral("face")).toString(), QStringLiteral("DejaVu Sans Bold"));
    EXPECT_FALSE(logo.contains(QStringLiteral("fontFile")));
    const QJsonObject text = scene.value(QStringLiteral("texts")).toArray()[0].toObject();
    EXPECT_EQ(text.value(QStringLiteral("fontFile")).toString(), QStringLiteral("fonts/mono.ttf"));
    EXPECT_FALSE(text.contains(QStringLiteral("face")));
}

// Entries taken away and added: the others keep their words, a new one
// is written as the stage holds it.
TEST_F(Authored, RemovedAndAddedEntries)
{
    open(kScene);
    play();
    g_logoList.erase(g_logoList.begin());
    m_scene.logoRemoved(0);
    g_textList.erase(g_textList.begin());
    m_scene.textRemoved(0);
    createLogo();
    g_logoList.back()->text = "New";
    m_scene.follow(m_camera);

    const QJsonObject written = parse(m_text);
    const QJsonObject scene = m_scene.scene(m_folder);
    const QJsonArray logos = scene.value(QStringLiteral("logos")).toArray();
    ASSERT_EQ(logos.size(), 2);
    EXPECT_EQ(logos[0], written.value(QStringLiteral("logos")).toArray()[1]);
    EXPECT_EQ(logos[1].toObject().value(QStringLiteral("text")).toString(), QStringLiteral("New"));
    EXPECT_FALSE(logos[1].toObject().contains(QStringLiteral("angle"))) << "a new logo stands upright";
    EXPECT_EQ(scene.value(QStringLiteral("texts")), QJsonArray{written.value(QStringLiteral("texts")).toArray()[1]});
}

// Relative paths are the scene's own while it stays in its folder, and
// are rewritten for another; an empty folder asks for absolute paths.
TEST_F(Authored, PathsFollowTheFolderTheSceneIsWrittenTo)
{
    open(kScene);
    const auto paths = [](const QJsonObject& scene) {
        return std::pair(scene.value(QStringLiteral("logos")).toArray()[1].toObject().value(QStringLiteral("fontFile")).toString(),
                         scene.value(QStringLiteral("texts")).toArray()[0].toObject().value(QStringLiteral("file")).toString());
    };
    EXPECT_EQ(paths(m_scene.scene(m_folder)), std::pair(QStringLiteral("fonts/mono.ttf"), QStringLiteral("credits.txt")));
    const QString absoluteFont = QString::fromStdString(m_folder + "/fonts/mono.ttf");
    const QString absoluteFile = QString::fromStdString(m_folder + "/credits.txt");
    EXPECT_EQ(paths(m_scene.scene({})), std::pair(absoluteFont, absoluteFile));
    EXPECT_EQ(paths(m_scene.scene(m_folder + "/fonts")), std::pair(QStringLiteral("mono.ttf"), absoluteFile));

    const AuthoredScene before = m_scene;
    m_scene.moveTo(m_folder + "/fonts");
    EXPECT_TRUE(m_scene.sameAs(before)) << "the same files";
    EXPECT_EQ(paths(m_scene.scene(m_folder + "/fonts")), std::pair(QStringLiteral("mono.ttf"), absoluteFile));
}

// An entry taken for the clipboard names its files in full; entries
// added name theirs as the scene names its own (relative below its
// folder), relative ones taken from the folder given, and the first logo
// added becomes current.
TEST_F(Authored, EntriesTakenOutAndAddedKeepTheirFiles)
{
    open(kScene);
    const QJsonObject font = m_scene.entry(QStringLiteral("logos"), 1);
    EXPECT_EQ(font.value(QStringLiteral("fontFile")).toString(), QString::fromStdString(m_folder + "/fonts/mono.ttf"));
    EXPECT_EQ(font.value(QStringLiteral("scale")).toDouble(), 0.5);
    EXPECT_EQ(m_scene.entry(QStringLiteral("texts"), 0).value(QStringLiteral("file")).toString(),
              QString::fromStdString(m_folder + "/credits.txt"));
    EXPECT_TRUE(m_scene.entry(QStringLiteral("logos"), 2).isEmpty());

    QTemporaryDir elsewhere;
    const std::string other = QDir(elsewhere.path()).canonicalPath().toStdString();
    m_scene.add(parse(R"({"logos": [{"text": "Added", "fontFile": ")" + m_folder + R"(/fonts/mono.ttf"}],
                          "texts": [{"file": "notes.txt"}, {"lines": ["Inline"]}]})"),
                other);
    const QJsonObject scene = m_scene.scene(m_folder);
    const QJsonArray logos = scene.value(QStringLiteral("logos")).toArray();
    ASSERT_EQ(logos.size(), 3);
    EXPECT_EQ(logos[2], parse(R"({"text": "Added", "fontFile": "fonts/mono.ttf"})"));
    EXPECT_EQ(scene.value(QStringLiteral("currentLogo")).toInt(), 2);
    const QJsonArray texts = scene.value(QStringLiteral("texts")).toArray();
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[0], parse(m_text).value(QStringLiteral("texts")).toArray()[0]) << "the scene's own stay";
    EXPECT_EQ(texts[2].toObject().value(QStringLiteral("file")).toString(), QString::fromStdString(other + "/notes.txt"));
    EXPECT_EQ(texts[3], parse(R"({"lines": ["Inline"]})"));
}

// A new stage's scene is the stage as it stands.
TEST_F(Authored, TheStageAsItStandsForANewScene)
{
    createLogo();
    g_logoList[0]->angleY = 30;
    StageCamera camera;
    camera.m_zoom = 10;
    AuthoredScene scene;
    scene.takeStage(camera);
    const QJsonObject written = scene.scene({});
    const QJsonObject logo = written.value(QStringLiteral("logos")).toArray()[0].toObject();
    EXPECT_EQ(logo.value(QStringLiteral("angle")).toArray()[1].toDouble(), 30);
    EXPECT_FALSE(logo.contains(QStringLiteral("fontFile"))) << "the default face is left to the reader";
    EXPECT_EQ(written.value(QStringLiteral("camera")).toObject().value(QStringLiteral("zoom")).toDouble(), 10);
}

}
