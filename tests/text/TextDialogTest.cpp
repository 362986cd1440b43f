/*
 * Tests for TextDialog, driving it through its own controls with mouse and key events on a shown
 * dialog. Anchor and print-method buttons, the Load Text File button and the fade Settings dialog
 * change the block at once and stay after Cancel. The sliders and the face list reach the block
 * only on OK. The fixture resets the scene and the g_textFont globals, then puts one TextBlock in
 * g_textList for block() to return. RecordingServices holds queued file-dialog answers and records
 * file requests and messages, so tests can both feed the dialog and check what it asked or said.
 */
#include "DialogControls.h"
#include "FadeControlDialog.h"
#include "FontFamilies.h"
#include "GetFontFile.h"
#include "HeadlessRenderer.h"
#include "PixmapFont.h"
#include "FTGlyphSlot.h"
#include "FTPixmapGlyphTable.h"
#include "RecordingServices.h"
#include "StageFrame.h"
#include "TestRegistry.h"
#include "TextBlock.h"
#include "TextDialog.h"
#include "TextSliders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <fstream>
#include <ostream>

namespace {

class TextDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The g_textFont globals are cleared because the dialog writes the picked face's row, file
        // and name into them as soon as a face is picked.
        stage::ResetScene();
        g_textFontIndex = 0;
        g_textFontFile.clear();
        g_textFontName.clear();
        g_textList.push_back(std::make_unique<TextBlock>());
    }
    void TearDown() override { stage::ResetScene(); }

    // This is valid only while g_textList holds a block; SetUp ensures that, and the test without
    // a block never calls it.
    static TextBlock& block() { return *g_textList.front(); }

    std::string writeFile(const char* name, const std::string& bytes)
    {
        // The file goes into the fixture's QTemporaryDir, which is removed with the fixture. The
        // temporary stream closes before the path is returned.
        const std::string path = m_folder.filePath(QString::fromLatin1(name)).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Tests queue paths in fileAnswers for the dialog's file requests, and read back fileRequests
    // and messages.
    RecordingServices m_services;
    QTemporaryDir m_folder;
};

// What a user does, through the dialog's own controls. The dialog must be
// showing, so that its controls have their places.
void click(QDialog& dialog, int id)
{
    // The click needs the dialog shown, so that the control has a place on screen to hit.
    QTest::mouseClick(&ControlOf<QAbstractButton>(dialog, id), Qt::LeftButton);
}

void pickFace(QDialog& dialog, const char* family)
{
    PickFace(ControlOf<QListWidget>(dialog, TextDialog::IDC_FONT_LIST), family);
}

// Home, then the right arrow until the position is reached.
void slideTo(QDialog& dialog, int id, int position)
{
    auto& slider = ControlOf<QSlider>(dialog, id);
    QTest::keyClick(&slider, Qt::Key_Home);
    // The loop counts from the slider's minimum, so a target of 30 on a 0 to 100 slider means
    // thirty Right presses after Home.
    for (int i = slider.minimum(); i < position; ++i)
        QTest::keyClick(&slider, Qt::Key_Right);
}

int rowOf(const QDialog& dialog, const char* family)
{
    const auto& list = ControlOf<QListWidget>(dialog, TextDialog::IDC_FONT_LIST);
    const QList<QListWidgetItem*> items = list.findItems(QString::fromLatin1(family), Qt::MatchExactly);
    // This returns -1 when no list item matches the family name exactly.
    return items.isEmpty() ? -1 : list.row(items.first());
}

std::string fontFileOf(const std::string& family)
{
    std::string name, file;
    EXPECT_TRUE(GetFontFile(family.c_str(), name, file)) << family;
    return file;
}

// Every field of a block, to be compared exactly.
struct BlockFields {
    std::string fontFile;
    int active, posX, posY, pointSize, location, lineIndex, sentenceTime, printMethod, panSpeed, fadeIn, fadeOut;
    // Red, green, blue and alpha are held in that order, so the defaulted == compares them
    // exactly.
    std::array<float, 4> colour;
    float fadeStep;
    std::vector<std::string> lines;
    std::string text;
    bool operator==(const BlockFields&) const = default;
};

// fontDir, displayAlpha, fadeLevel, sentenceTicks, fadeTicks and panOffset are left out, so
// frame-to-frame state never breaks a comparison.
BlockFields fieldsOf(const TextBlock& b)
{
    return {b.fontFile,   b.active,    b.posX,    b.posY,
            b.pointSize,  b.location,  b.lineIndex, b.sentenceTime,
            b.printMethod, b.panSpeed, b.fadeIn,  b.fadeOut,
            {b.colour.red, b.colour.green, b.colour.blue, b.colour.alpha},
            b.fadeStep,   b.lines,     b.text};
}

// gtest prints mismatches through this operator. fadeIn and fadeOut print with no space between
// them (1 and 1 show as "11"), and the lines print only as a count.
std::ostream& operator<<(std::ostream& out, const BlockFields& f)
{
    out << f.fontFile << " active " << f.active << " at " << f.posX << "," << f.posY << " size " << f.pointSize
        << " location " << f.location << " method " << f.printMethod << " pan " << f.panSpeed << " colour";
    for (float c : f.colour)
        out << " " << c;
    return out << " fade " << f.fadeIn << f.fadeOut << " " << f.fadeStep << " time " << f.sentenceTime << ", "
               << f.lines.size() << " lines";
}

// These are the three print-method buttons and nine numbered buttons; 1031 is the one checked for
// a block at location 9.
const int kAllRadios[] = {TextDialog::IDC_PRINT_ALL_LINES, TextDialog::IDC_PRINT_SINGLE_LINES,
                          TextDialog::IDC_SINGLE_LINE_PAN, 1035, 1024, 1025, 1036, 1037, 1038, 1039, 1040, 1031};

TEST_F(TextDialogTest, OpensShowingTheBlocksValuesAnchorMethodFileAndFace)
{
    block().chooseLocation(9);
    block().printMethod = TextBlock::SingleLinePan;
    std::string error;
    // The block is placed at location 9, set to pan and given a loaded file, so the dialog must
    // show all three at opening.
    ASSERT_TRUE(block().loadLines(writeFile("credits.txt", "Cast\n"), error)) << error;
    TextDialog dialog;
    dialog.show();

    EXPECT_EQ(dialog.windowTitle().toStdString(), "Text");
    struct Slider {
        int id;
        int position;
        int maximum;
        const char* shown;
    };
    // Colour sliders run from 0 to 100, so a stored 1.0 sits at 100 and reads "1.00"; point size
    // runs from 0 to 50 and pan speed from 0 to 30.
    const Slider sliders[] = {
        {TextDialog::IDC_POINT_SIZE, 20, 50, "20 pt"}, {TextDialog::IDC_RED, 100, 100, "1.00"},
        {TextDialog::IDC_GREEN, 100, 100, "1.00"},     {TextDialog::IDC_BLUE, 100, 100, "1.00"},
        {TextDialog::IDC_ALPHA, 100, 100, "1.00"},     {TextDialog::IDC_PAN_SPEED, 10, 30, "10"},
    };
    for (const Slider& s : sliders) {
        SCOPED_TRACE(s.id);
        const auto& slider = ControlOf<QSlider>(dialog, s.id);
        EXPECT_EQ(slider.value(), s.position);
        EXPECT_EQ(slider.minimum(), 0);
        EXPECT_EQ(slider.maximum(), s.maximum);
        EXPECT_EQ(slider.orientation(), Qt::Horizontal);
        EXPECT_EQ(ReadoutOf(dialog, s.id), s.shown);
    }
    QTest::keyClick(&ControlOf<QSlider>(dialog, TextDialog::IDC_RED), Qt::Key_End);
    // End then Home leaves the red slider at 0; only the readout changes, since sliders reach the
    // block on OK.
    QTest::keyClick(&ControlOf<QSlider>(dialog, TextDialog::IDC_RED), Qt::Key_Home);
    EXPECT_EQ(ReadoutOf(dialog, TextDialog::IDC_RED), "0.00") << "the value follows the handle";
    for (const int id : kAllRadios) {
        const bool own = id == 1031 || id == TextDialog::IDC_SINGLE_LINE_PAN;
        EXPECT_EQ(ControlOf<QRadioButton>(dialog, id).isChecked(), own) << id;
    }
    const char* const locations[] = {"TL", "TC", "TR", "CL", "C", "CR", "BL", "BC", "BR"};
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(ControlOf<QRadioButton>(dialog, TextDialog::kLocationIds[i]).text().toStdString(), locations[i]);
    EXPECT_EQ(ControlOf<QRadioButton>(dialog, TextDialog::IDC_SINGLE_LINE_PAN).text().toStdString(), "Single Line Pan");
    EXPECT_EQ(ControlOf<QPushButton>(dialog, TextDialog::IDC_LOAD_TEXT_FILE).text().toStdString(), "Load Text File");
    EXPECT_EQ(ControlOf<QPushButton>(dialog, TextDialog::IDC_SETTINGS).text().toStdString(), "Settings");
    EXPECT_EQ(ControlOf<QPushButton>(dialog, TextDialog::IDCANCEL).text().toStdString(), "Cancel");
    EXPECT_TRUE(ControlOf<QPushButton>(dialog, TextDialog::IDOK).isDefault());
    // The box shows the file's name only, without its folder.
    EXPECT_EQ(ControlOf<QLineEdit>(dialog, TextDialog::IDC_FILE_NAME).text().toStdString(), "credits.txt");
    std::vector<std::string> groups;
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
        groups.push_back(group->title().toStdString());
    EXPECT_EQ(groups, (std::vector<std::string>{"choose font", "Point Size", "Fill Colour", "PrintMethod", "Location"}));

    // The installed outline font families, sorted, the block's own face
    // selected and its file kept for OK.
    const auto& list = ControlOf<QListWidget>(dialog, TextDialog::IDC_FONT_LIST);
    std::vector<std::string> entries;
    for (int i = 0; i < list.count(); ++i)
        entries.push_back(list.item(i)->text().toStdString());
    EXPECT_EQ(entries, OutlineFontFamilies());
    ASSERT_NE(list.currentItem(), nullptr);
    EXPECT_EQ(list.currentItem()->text().toStdString(), "Liberation Sans");
    // Opening copies the block's font file into g_textFontFile, so OK without a new pick keeps it.
    EXPECT_EQ(g_textFontFile, block().fontFile);

    // A face no installed family names: nothing selected, the file kept.
    block().fontFile = VELMORA_TEST_DATA "/fonts/advances.ttf";
    // This dialog is never shown; building it is enough to fill the list and the globals.
    TextDialog own;
    EXPECT_EQ(ControlOf<QListWidget>(own, TextDialog::IDC_FONT_LIST).currentItem(), nullptr);
    EXPECT_EQ(g_textFontFile, block().fontFile);
}

TEST_F(TextDialogTest, OkWithoutChangesKeepsTheBlockAsItWas)
{
    TextBlock& b = block();
    b.colour = {0.7f, 0.2f, 0.55f, 0.9f};
    b.pointSize = 33;
    b.panSpeed = 7;
    b.chooseLocation(5);
    // posX is moved after the anchor is chosen, so an OK that re-placed the block would change it.
    b.posX = 123;
    b.printMethod = TextBlock::PrintSingleLines;
    b.fadeIn = 0;
    b.fadeStep = 0.12f;
    b.lines = {"one", "two"};
    b.lineIndex = 1;
    b.fontFile = fontFileOf("DejaVu Serif");
    const BlockFields expected = fieldsOf(b);

    TextDialog dialog;
    dialog.show();
    click(dialog, TextDialog::IDOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(fieldsOf(b), expected);
    // fieldsOf also compares active, so this only names why 0 is expected.
    EXPECT_EQ(b.active, 0) << "the command, not the dialog, puts the block on the stage";
}

TEST_F(TextDialogTest, ButtonsActAtOnceAndStayAfterCancel)
{
    TextDialog dialog;
    dialog.show();
    // With the default posX of 50, button 1031 gives location 9, row 80 and posX 50.
    click(dialog, 1031);
    EXPECT_EQ(block().location, 9);
    EXPECT_EQ(block().posY, 80);
    EXPECT_EQ(block().posX, 50);
    click(dialog, TextDialog::IDC_PRINT_SINGLE_LINES);
    EXPECT_EQ(block().printMethod, 1);
    click(dialog, TextDialog::IDCANCEL);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(block().location, 9);
    EXPECT_EQ(block().posY, 80);
    EXPECT_EQ(block().printMethod, 1);

    // The row comes from the button clicked last.
    TextDialog again;
    again.show();
    click(again, TextDialog::IDC_SINGLE_LINE_PAN);
    EXPECT_EQ(block().printMethod, 2);
    EXPECT_EQ(block().posY, 80);
    // Button 1035 gives location 1 with row 450, taking back the row the pan had set.
    click(again, 1035);
    EXPECT_EQ(block().posY, 450);
    EXPECT_EQ(block().location, 1);
    click(again, TextDialog::IDC_SINGLE_LINE_PAN);
    EXPECT_EQ(block().posY, 80);
    click(again, TextDialog::IDC_PRINT_ALL_LINES);
    EXPECT_EQ(block().printMethod, 0);
    EXPECT_EQ(block().posY, 80);

    // Each anchor button gives its code; the middle and right ones keep posX.
    for (std::size_t i = 0; i < TextDialog::kLocationIds.size(); ++i) {
        SCOPED_TRACE(i + 1);
        block().posX = 123;
        click(again, TextDialog::kLocationIds[i]);
        EXPECT_EQ(block().location, static_cast<int>(i) + 1);
        // Index i / 3 picks the row: i from 0 to 2 gives 450, 3 to 5 gives 275, 6 to 8 gives 80.
        // Only i % 3 == 0, the left column, resets posX to 50.
        EXPECT_EQ(block().posY, (std::array<int, 3>{450, 275, 80})[i / 3]);
        EXPECT_EQ(block().posX, i % 3 == 0 ? 50 : 123);
        EXPECT_TRUE(ControlOf<QRadioButton>(again, TextDialog::kLocationIds[i]).isChecked());
    }
    EXPECT_TRUE(ControlOf<QRadioButton>(again, TextDialog::IDC_PRINT_ALL_LINES).isChecked())
        << "the two groups choose apart";
}

TEST_F(TextDialogTest, SlidersAndFontReachTheBlockOnlyOnOk)
{
    const BlockFields before = fieldsOf(block());
    // The same edits are made twice: once in a dialog that is cancelled, once in one that is
    // accepted.
    const auto edit = [](TextDialog& dialog) {
        slideTo(dialog, TextDialog::IDC_RED, 30);
        slideTo(dialog, TextDialog::IDC_GREEN, 45);
        slideTo(dialog, TextDialog::IDC_BLUE, 0);
        slideTo(dialog, TextDialog::IDC_ALPHA, 70);
        slideTo(dialog, TextDialog::IDC_POINT_SIZE, 0);
        slideTo(dialog, TextDialog::IDC_PAN_SPEED, 25);
        pickFace(dialog, "DejaVu Serif");
    };
    {
        TextDialog dialog;
        dialog.show();
        edit(dialog);
        EXPECT_EQ(fieldsOf(block()), before) << "nothing before OK";
        click(dialog, TextDialog::IDCANCEL);
        EXPECT_EQ(fieldsOf(block()), before);
    }
    TextDialog dialog;
    dialog.show();
    edit(dialog);
    click(dialog, TextDialog::IDOK);
    const TextBlock& b = block();
    // Each colour slider position is divided by 100, so 30 becomes 0.3f.
    EXPECT_EQ(b.colour.red, 0.3f);
    EXPECT_EQ(b.colour.green, 0.45f);
    EXPECT_EQ(b.colour.blue, 0.0f);
    EXPECT_EQ(b.colour.alpha, 0.7f);
    EXPECT_EQ(b.pointSize, 0);
    EXPECT_EQ(b.panSpeed, 25);
    EXPECT_EQ(b.fontFile, fontFileOf("DejaVu Serif"));

    // Stored 0.7 is held just below it; it reopens at 70, not 69.
    TextDialog again;
    // This dialog is not shown; its constructor alone sets the slider.
    EXPECT_EQ(ControlOf<QSlider>(again, TextDialog::IDC_ALPHA).value(), 70);

    // Point size 0 builds the font at 1.
    std::string error;
    auto renderer = HeadlessRenderer::Create(720, 576, 25, error);
    ASSERT_TRUE(renderer) << error;
    // The block is made active and drawn once, so it builds its font at the size it computes from
    // a point size of 0.
    block().active = 1;
    block().lines = {"Velmora"};
    renderer->drawFrame(StageCamera(), {});
    FTFaceFile face;
    ASSERT_TRUE(face.open(b.fontFile.c_str()));
    PixmapFont atOne;
    atOne.setFace(&face);
    // This reference font is built at size 1 from the same file, for comparison.
    ASSERT_TRUE(atOne.create(1));
    ASSERT_NE(block().glyphTable(), nullptr);
    // Equal advances and widths show the block's font was built at 1.
    EXPECT_EQ(block().glyphTable()->glyph('V')->advance(), atOne.glyphTable()->glyph('V')->advance());
    EXPECT_EQ(block().width("Velmora"), atOne.width("Velmora"));
}

TEST_F(TextDialogTest, EachOpeningShowsTheFaceTheBlockHas)
{
    const auto shownFace = [](const TextDialog& dialog) {
        const QListWidgetItem* item = ControlOf<QListWidget>(dialog, TextDialog::IDC_FONT_LIST).currentItem();
        return item ? item->text().toStdString() : std::string();
    };
    {
        TextDialog dialog;
        dialog.show();
        pickFace(dialog, "DejaVu Serif");
        // Picking writes the row, file and name to the globals at once, before OK or Cancel.
        EXPECT_EQ(g_textFontIndex, rowOf(dialog, "DejaVu Serif"));
        EXPECT_EQ(g_textFontFile, fontFileOf("DejaVu Serif"));
        EXPECT_NE(g_textFontName.find("DejaVu Serif"), std::string::npos) << g_textFontName;
        click(dialog, TextDialog::IDCANCEL);
    }
    EXPECT_NE(block().fontFile, fontFileOf("DejaVu Serif"));
    {
        TextDialog dialog;
        dialog.show();
        // Each opening reads the face from the block's fontFile, not from the globals the
        // cancelled pick left behind.
        EXPECT_EQ(shownFace(dialog), "Liberation Sans") << "a cancelled pick is not the block's";
        pickFace(dialog, "DejaVu Serif");
        click(dialog, TextDialog::IDOK);
    }
    EXPECT_EQ(block().fontFile, fontFileOf("DejaVu Serif"));
    TextDialog dialog;
    EXPECT_EQ(shownFace(dialog), "DejaVu Serif");

    // A second block's dialog shows that block's face, not the first's.
    g_textList.push_back(std::make_unique<TextBlock>());
    // Passing a block pointer edits that block; the default constructor edits the first block in
    // g_textList.
    TextDialog second(g_textList.back().get());
    EXPECT_EQ(shownFace(second), "Liberation Sans");
}

TEST_F(TextDialogTest, LoadTextFileAsksForATextFileAndLoadsItAtOnce)
{
    const std::string credits = writeFile("credits.txt", "Cast\r\nCrew\r\n");
    // Each queued answer is used by the next file request.
    m_services.fileAnswers.push_back(credits);
    TextDialog dialog;
    dialog.show();
    click(dialog, TextDialog::IDC_LOAD_TEXT_FILE);
    ASSERT_EQ(m_services.fileRequests.size(), 1u);
    EXPECT_EQ(m_services.fileRequests[0].defaultExtension, "txt");
    EXPECT_EQ(m_services.fileRequests[0].initialName, "*.txt");
    // The filter holds pairs of label and pattern separated by '|', ending in "||".
    EXPECT_EQ(m_services.fileRequests[0].filter, "Text files (*.txt)|*.txt|All files (*.*)|*.*||");
    EXPECT_EQ(ControlOf<QLineEdit>(dialog, TextDialog::IDC_FILE_NAME).text().toStdString(), "credits.txt");
    EXPECT_EQ(block().lines, (std::vector<std::string>{"Cast", "Crew"}));
    EXPECT_EQ(block().text, "Cast   Crew");

    // Typing in the box does nothing; cancelling the file dialog neither.
    QTest::keyClicks(&ControlOf<QLineEdit>(dialog, TextDialog::IDC_FILE_NAME), QStringLiteral("x"));
    // No answer is queued for this click, and the lines stay as they were.
    click(dialog, TextDialog::IDC_LOAD_TEXT_FILE);
    EXPECT_EQ(block().lines, (std::vector<std::string>{"Cast", "Crew"}));

    // A file that cannot be read is said, naming it; the block and the box
    // keep what they had and the dialog stays open.
    const std::string missing = m_folder.filePath(QStringLiteral("gone.txt")).toStdString();
    m_services.fileAnswers.push_back(missing);
    // The text typed above is cleared first, so the failed load can be shown to leave the box as
    // it was.
    ControlOf<QLineEdit>(dialog, TextDialog::IDC_FILE_NAME).setText(QStringLiteral("credits.txt"));
    click(dialog, TextDialog::IDC_LOAD_TEXT_FILE);
    ASSERT_EQ(m_services.messages.size(), 1u);
    // The message is the same "Cannot read" text that loadLines gives.
    EXPECT_EQ(m_services.messages[0].text, "Cannot read " + missing + ": No such file or directory.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ControlOf<QLineEdit>(dialog, TextDialog::IDC_FILE_NAME).text().toStdString(), "credits.txt");
    EXPECT_EQ(block().lines, (std::vector<std::string>{"Cast", "Crew"}));

    // The loaded lines stay after Cancel.
    click(dialog, TextDialog::IDCANCEL);
    EXPECT_EQ(block().lines, (std::vector<std::string>{"Cast", "Crew"}));
}

// Installs a registry of chosen values for the font lookup, for one test.
class ChosenFontRegistry {
public:
    explicit ChosenFontRegistry(std::vector<FontRegistryValue> values)
    {
        // The values are stored under kFontsKey and the registry is installed for the font lookup;
        // the destructor installs nullptr in its place.
        m_registry.keys[kFontsKey] = std::move(values);
        SetFontRegistry(&m_registry);
    }
    ~ChosenFontRegistry() { SetFontRegistry(nullptr); }

private:
    TestRegistry m_registry;
};

TEST_F(TextDialogTest, FaceWithoutAFontFileKeepsTheBlocksFontAndSaysSo)
{
    const std::string original = block().fontFile;
    const std::string serif = fontFileOf("Liberation Serif");
    // Only Liberation Serif is given a file, so DejaVu Sans has none to find.
    const ChosenFontRegistry registry({{"Liberation Serif (TrueType)", serif}});
    g_textFontIndex = -1;

    TextDialog dialog;
    dialog.show();
    const auto* status = dialog.findChild<QLabel*>(QStringLiteral("fontStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->isVisible());
    pickFace(dialog, "Liberation Serif");
    // The label stays hidden when the picked face has a file.
    EXPECT_FALSE(status->isVisible());
    pickFace(dialog, "DejaVu Sans");
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text().toStdString(), "No font file found for \"DejaVu Sans\"; the text keeps its font.");
    click(dialog, TextDialog::IDOK);
    // The file kept is the block's own from before the dialog, not the Liberation Serif file
    // picked earlier, nor an empty one.
    EXPECT_EQ(block().fontFile, original) << "not the face found before, nor nothing";
}

TEST_F(TextDialogTest, SettingsRunsTheFadeDialogOnTheBlock)
{
    TextDialog dialog;
    dialog.show();
    bool opened = false;
    QTimer timer;
    timer.setSingleShot(true);
    // The Settings click blocks in the fade dialog's modal loop, so the zero-time single-shot
    // timer runs inside that loop and finds the dialog as the active modal widget. If that widget
    // is anything else, opened stays false.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* fades = qobject_cast<FadeControlDialog*>(QApplication::activeModalWidget());
        if (!fades)
            return;
        opened = true;
        click(*fades, FadeControlDialog::IDC_FADE_OUT);
        // Fade-out is 0 after Cancel, because the check box writes to the block when clicked.
        click(*fades, FadeControlDialog::IDCANCEL);
    });
    timer.start(0);
    click(dialog, TextDialog::IDC_SETTINGS);
    EXPECT_TRUE(opened);
    EXPECT_EQ(block().fadeOut, 0);
    EXPECT_TRUE(dialog.isVisible());
}

// The stage replaced while the fade dialog is open (the remote control):
// the dialog edits the block standing in the old one's place, and its OK
// gives that block only the slider the user moved.
TEST_F(TextDialogTest, TheFadeDialogFollowsABlockReplacedWhileItIsOpen)
{
    TextDialog dialog;
    dialog.show();
    bool opened = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* fades = qobject_cast<FadeControlDialog*>(QApplication::activeModalWidget());
        if (!fades)
            return;
        opened = true;
        auto replacement = std::make_unique<TextBlock>();
        replacement->sentenceTime = 300;
        // The old block is destroyed here, and retarget points the dialog at the one that replaced
        // it.
        g_textList.front() = std::move(replacement);
        dialog.retarget(g_textList.front().get());
        ControlOf<QSlider>(*fades, FadeControlDialog::IDC_FADE_SPEED).setValue(FadeSpeedPosition(0.1f));
        click(*fades, FadeControlDialog::IDC_FADE_IN);
        click(*fades, FadeControlDialog::IDOK);
    });
    timer.start(0);
    click(dialog, TextDialog::IDC_SETTINGS);
    ASSERT_TRUE(opened);
    // The step is compared through the slider position's own conversion, to float tolerance.
    EXPECT_FLOAT_EQ(block().fadeStep, FadeStepFromPosition(FadeSpeedPosition(0.1f)));
    EXPECT_EQ(block().fadeIn, 0) << "the check box acts on the block in place";
    EXPECT_EQ(block().sentenceTime, 300) << "a slider the user left keeps what the block has now";
}

TEST_F(TextDialogTest, WithoutATextBlockTheDialogEditsNothing)
{
    // ResetScene empties g_textList, so no block exists while the dialog is open.
    stage::ResetScene();
    TextDialog dialog;
    dialog.show();
    click(dialog, 1031);
    click(dialog, TextDialog::IDC_SINGLE_LINE_PAN);
    m_services.fileAnswers.push_back(writeFile("a.txt", "a\n"));
    click(dialog, TextDialog::IDC_LOAD_TEXT_FILE);
    // With no block, none of these clicks, the load or OK creates a block or shows a message.
    click(dialog, TextDialog::IDOK);
    EXPECT_TRUE(g_textList.empty());
    EXPECT_TRUE(m_services.messages.empty());
}

}
