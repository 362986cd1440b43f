/*
 * Drives the logo dialog through its own Qt controls, with mouse clicks, key presses and list
 * picks, against logos added to the global logo list. It checks what reaches the logos, the global
 * current index and font name, and the next drawn frame. Controls are found by dialog id through
 * ControlOf, and fieldsOf snapshots every field OK writes so a whole logo compares at once. Each
 * test resets the scene before and after, so the logo list starts empty.
 */
#include "DialogControls.h"
#include "FontFamilies.h"
#include "GetFontFile.h"
#include "HeadlessRenderer.h"
#include "Logo.h"
#include "LogoDialog.h"
#include "LogoSliders.h"
#include "Pixels.h"
#include "RecordingServices.h"
#include "SceneRegistry.h"
#include "StageFrame.h"
#include "TestRegistry.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <array>
#include <ostream>
#include <cstdlib>

namespace {

class LogoDialogTest : public ::testing::Test {
protected:
    void SetUp() override { stage::ResetScene(); }
    void TearDown() override { stage::ResetScene(); }

    // createLogo appends to the global list, so the new logo is its last entry; the text is set
    // straight on it, not through the dialog.
    static Logo& addLogo(const std::string& text)
    {
        createLogo();
        g_logoList.back()->text = text;
        return *g_logoList.back();
    }

    // Records message boxes shown during a test; the face test expects none after drawing in the
    // newly picked file.
    RecordingServices m_services;
};

// What a user does, through the dialog's own controls. The dialog must be
// showing, so that its controls have their places.
void click(LogoDialog& dialog, int id)
{
    // A real mouse click on the button, which is why the dialog must be shown first.
    QTest::mouseClick(&ControlOf<QAbstractButton>(dialog, id), Qt::LeftButton);
}

void pickFace(LogoDialog& dialog, const char* family)
{
    PickFace(ControlOf<QListWidget>(dialog, LogoDialog::IDC_FONT_LIST), family);
}

void typeText(LogoDialog& dialog, const QString& text)
{
    auto& edit = ControlOf<QLineEdit>(dialog, LogoDialog::IDC_LOGO_TEXT);
    // Ctrl+A selects the whole field so the typed text replaces it rather than being inserted.
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    // Key by key with the character each types, as a keyboard layout would.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Home, then the right arrow until the position is reached.
void slideTo(LogoDialog& dialog, int id, int position)
{
    auto& slider = ControlOf<QSlider>(dialog, id);
    // Home puts the slider at its minimum, 0; each Right press is one step, so position 23 on the
    // scale slider means 23 presses.
    QTest::keyClick(&slider, Qt::Key_Home);
    for (int i = 0; i < position; ++i)
        QTest::keyClick(&slider, Qt::Key_Right);
}

std::string shownText(const LogoDialog& dialog)
{
    return ControlOf<QLineEdit>(dialog, LogoDialog::IDC_LOGO_TEXT).text().toStdString();
}

std::string selectedFace(const LogoDialog& dialog)
{
    const QListWidgetItem* item = ControlOf<QListWidget>(dialog, LogoDialog::IDC_FONT_LIST).currentItem();
    // With no current item the face is the empty string.
    return item ? item->text().toStdString() : std::string();
}

int rowOf(const LogoDialog& dialog, const char* family)
{
    const auto& list = ControlOf<QListWidget>(dialog, LogoDialog::IDC_FONT_LIST);
    const QList<QListWidgetItem*> items = list.findItems(QString::fromLatin1(family), Qt::MatchExactly);
    // -1 when the family is not listed; otherwise the row that fontIndex is compared with.
    return items.isEmpty() ? -1 : list.row(items.first());
}

int checkedSelector(const LogoDialog& dialog)
{
    // Selectors count from 1 in kLogoSelectorIds order; 0 means none is checked.
    for (std::size_t i = 0; i < LogoDialog::kLogoSelectorIds.size(); ++i) {
        if (ControlOf<QRadioButton>(dialog, LogoDialog::kLogoSelectorIds[i]).isChecked())
            return static_cast<int>(i) + 1;
    }
    return 0;
}

std::string fontFileOf(const char* family)
{
    std::string name, file;
    // Only the file is used; a family with no file fails the test and gives an empty string.
    EXPECT_TRUE(GetFontFile(family, name, file)) << family;
    return file;
}

// Every field OK writes, to be compared exactly.
struct LogoFields {
    // fontIndex is left out, since face picks change it at once, whatever OK or cancel does.
    std::string text;
    std::string fontDir;
    std::string fontFile;
    float scale;
    double height;
    float outlineWidth;
    // Outline red, green, blue and alpha, then the fill's, in the order fieldsOf fills them.
    std::array<float, 8> colours;
    // Defaulted equality compares the floats exactly, so any rounding on the way through a slider
    // and back fails the comparison.
    bool operator==(const LogoFields&) const = default;
};

LogoFields fieldsOf(const Logo& logo)
{
    return {logo.text,
            logo.fontDir,
            logo.fontFile,
            logo.scale,
            logo.height,
            logo.outlineWidth,
            {logo.outlineColour.red, logo.outlineColour.green, logo.outlineColour.blue, logo.outlineColour.alpha,
             logo.fillColour.red, logo.fillColour.green, logo.fillColour.blue, logo.fillColour.alpha}};
}

// Lets a failed comparison of two LogoFields print both sides readably.
std::ostream& operator<<(std::ostream& out, const LogoFields& f)
{
    out << "\"" << f.text << "\" in " << f.fontDir << " " << f.fontFile << ", scale " << f.scale << ", height "
        << f.height << ", outline width " << f.outlineWidth << ", colours";
    for (float c : f.colours)
        out << " " << c;
    return out;
}

TEST_F(LogoDialogTest, OpensOnANewLogoShowingItsValues)
{
    Logo& logo = addLogo("LOGO");
    LogoDialog dialog;
    dialog.show();

    EXPECT_EQ(dialog.windowTitle().toStdString(), "Logo");
    EXPECT_EQ(shownText(dialog), "LOGO");
    struct Slider {
        int id;
        int position;
        int maximum;
        const char* shown;
    };
    // 0.7 and 0.9 are held just below those values; they show rounded.
    const Slider sliders[] = {
        {LogoDialog::IDC_SCALE, 10, 50, "1.0"},          {LogoDialog::IDC_OUTLINE_RED, 50, 100, "0.50"},
        {LogoDialog::IDC_OUTLINE_GREEN, 70, 100, "0.70"}, {LogoDialog::IDC_OUTLINE_BLUE, 90, 100, "0.90"},
        {LogoDialog::IDC_OUTLINE_ALPHA, 80, 100, "0.80"}, {LogoDialog::IDC_FILL_RED, 100, 100, "1.00"},
        {LogoDialog::IDC_FILL_GREEN, 70, 100, "0.70"},    {LogoDialog::IDC_FILL_BLUE, 20, 100, "0.20"},
        {LogoDialog::IDC_FILL_ALPHA, 80, 100, "0.80"},    {LogoDialog::IDC_HEIGHT, 0, 20, "0"},
        {LogoDialog::IDC_OUTLINE_WIDTH, 3, 10, "3"},
    };
    // A slider's position is its value times its steps per unit: scale 1.0 sits at 10 of 50,
    // outline red 0.5 at 50 of 100, outline width 3 at 3 of 10.
    for (const Slider& s : sliders) {
        SCOPED_TRACE(s.id);
        const auto& slider = ControlOf<QSlider>(dialog, s.id);
        EXPECT_EQ(slider.value(), s.position);
        EXPECT_EQ(slider.minimum(), 0);
        EXPECT_EQ(slider.maximum(), s.maximum);
        EXPECT_EQ(slider.orientation(), Qt::Horizontal);
        EXPECT_EQ(ReadoutOf(dialog, s.id), s.shown);
    }
    // The value follows the handle.
    QTest::keyClick(&ControlOf<QSlider>(dialog, LogoDialog::IDC_SCALE), Qt::Key_PageUp);
    // PageUp moves the scale slider by its page step; the readout must be ScaleFromPosition of the
    // new position to one decimal, and no longer 1.0.
    EXPECT_EQ(ReadoutOf(dialog, LogoDialog::IDC_SCALE),
              QString::number(ScaleFromPosition(ControlOf<QSlider>(dialog, LogoDialog::IDC_SCALE).value()), 'f', 1)
                  .toStdString());
    EXPECT_NE(ReadoutOf(dialog, LogoDialog::IDC_SCALE), "1.0");

    // Every family name of the installed outline fonts, sorted, with the
    // logo's own face selected: its list position becomes the logo's.
    const auto& list = ControlOf<QListWidget>(dialog, LogoDialog::IDC_FONT_LIST);
    std::vector<std::string> entries;
    for (int i = 0; i < list.count(); ++i)
        entries.push_back(list.item(i)->text().toStdString());
    // The same families in the same order as OutlineFontFamilies gives.
    EXPECT_EQ(entries, OutlineFontFamilies());
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Nimbus Sans"), entries.end()) << "CFF and Type 1 too";
    // A new logo's face shows as Liberation Sans, and opening writes that row into both the logo's
    // fontIndex and g_logoFontIndex.
    EXPECT_EQ(selectedFace(dialog), "Liberation Sans");
    EXPECT_EQ(logo.fontIndex, rowOf(dialog, "Liberation Sans"));
    EXPECT_EQ(g_logoFontIndex, logo.fontIndex);

    EXPECT_EQ(checkedSelector(dialog), 1) << "the current logo's selector is checked on opening";
    const auto& control = ControlOf<QPushButton>(dialog, LogoDialog::IDC_CONTROL);
    EXPECT_EQ(control.text().toStdString(), "Control");
    // The Control button is there but disabled.
    EXPECT_FALSE(control.isEnabled());
    EXPECT_EQ(ControlOf<QPushButton>(dialog, LogoDialog::IDOK).text().toStdString(), "OK");
    EXPECT_TRUE(ControlOf<QPushButton>(dialog, LogoDialog::IDOK).isDefault());
    EXPECT_EQ(ControlOf<QPushButton>(dialog, LogoDialog::IDCANCEL).text().toStdString(), "cancel");
    EXPECT_EQ(ControlOf<QLabel>(dialog, LogoDialog::IDC_ALPHA_LABEL).text().toStdString(), "Alpha");
}

TEST_F(LogoDialogTest, OkWithoutChangesLeavesTheLogoAsItWas)
{
    struct Case {
        const char* name;
        void (*edit)(Logo&);
    };
    // Three starting points that OK with untouched controls must leave exactly as they were,
    // including a font file whose face is not in the list.
    const Case cases[] = {
        {"new logo", [](Logo&) {}},
        {"edited logo",
         [](Logo& logo) {
             logo.text = "Caf\u00e9 23 \u20ac";
             logo.fontFile = fontFileOf("DejaVu Serif");
             logo.fontIndex = 0;
             logo.scale = 2.3f;
             logo.height = 4;
             logo.outlineWidth = 7;
             logo.outlineColour = {0.33f, 0.01f, 0.99f, 0.07f};
             logo.fillColour = {0.7f, 0.9f, 0.1f, 0.6f};
         }},
        {"logo in a font file no family owns",
         [](Logo& logo) {
             // A file no listed family owns, with a fontIndex of 2: after OK the file must still
             // be this one, not the file of the face at that row.
             logo.fontFile = VELMORA_TEST_DATA "/fonts/contours.ttf";
             logo.fontIndex = 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case so each case's logo is the only one in the list.
        stage::ResetScene();
        Logo& logo = addLogo("LOGO");
        c.edit(logo);
        const LogoFields before = fieldsOf(logo);
        LogoDialog dialog;
        dialog.show();
        click(dialog, LogoDialog::IDOK);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(fieldsOf(logo), before);
    }
}

TEST_F(LogoDialogTest, OkStoresWhatTheControlsShow)
{
    Logo& logo = addLogo("LOGO");
    LogoDialog dialog;
    dialog.show();
    typeText(dialog, QStringLiteral("Gr\u00fc\u00dfe\u20ac!"));
    slideTo(dialog, LogoDialog::IDC_SCALE, 23);
    slideTo(dialog, LogoDialog::IDC_OUTLINE_GREEN, 3);
    slideTo(dialog, LogoDialog::IDC_FILL_ALPHA, 45);
    slideTo(dialog, LogoDialog::IDC_HEIGHT, 2);
    // End takes a slider to its maximum: outline width 10, fill red 1.0.
    QTest::keyClick(&ControlOf<QSlider>(dialog, LogoDialog::IDC_OUTLINE_WIDTH), Qt::Key_End);
    QTest::keyClick(&ControlOf<QSlider>(dialog, LogoDialog::IDC_FILL_RED), Qt::Key_End);
    EXPECT_EQ(logo.scale, 1.0f) << "sliders act on OK only";

    click(dialog, LogoDialog::IDOK);
    // Stored as UTF-8, the euro sign too.
    EXPECT_EQ(logo.text, "Gr\u00fc\u00dfe\u20ac!");
    // Scale at 23 of 50 stores 2.3, outline green at 3 stores 0.03 and fill alpha at 45 stores
    // 0.45, each compared exactly.
    EXPECT_EQ(logo.scale, 2.3f);
    EXPECT_EQ(logo.outlineColour.green, 0.03f);
    // Untouched sliders keep their values, as outline red's 0.5 shows.
    EXPECT_EQ(logo.outlineColour.red, 0.5f);
    EXPECT_EQ(logo.fillColour.alpha, 0.45f);
    EXPECT_EQ(logo.fillColour.red, 1.0f);
    EXPECT_EQ(logo.height, 2.0);
    EXPECT_EQ(logo.outlineWidth, 10.0f);
}

// The picked face's file reaches the logo on OK, and the next frame draws
// the logo in it.
TEST_F(LogoDialogTest, PickingAFaceChangesTheFontFileAndTheNextFrame)
{
    std::string error;
    const std::unique_ptr<HeadlessRenderer> renderer = HeadlessRenderer::Create(720, 576, 25, error);
    ASSERT_TRUE(renderer) << error;
    // Draws one frame without guides, four bytes a pixel, and ticks the renderer so the next frame
    // follows on.
    const auto frame = [&] {
        stage::FrameOptions options;
        options.guides = false;
        std::vector<std::uint8_t> pixels = renderer->drawFrame(StageCamera(), options);
        renderer->tick();
        return pixels;
    };
    Logo& logo = addLogo("Rag");
    // The baseline frame is drawn in the logo's starting font.
    const std::vector<std::uint8_t> before = frame();
    const std::string originalFile = logo.fontFile;

    LogoDialog dialog;
    dialog.show();
    pickFace(dialog, "DejaVu Serif");
    EXPECT_EQ(logo.fontIndex, rowOf(dialog, "DejaVu Serif")) << "the list position acts at once";
    EXPECT_EQ(logo.fontFile, originalFile) << "the file waits for OK";
    // The global font name gets the family with " (TrueType)" added, the form the registry values
    // below are named in.
    EXPECT_EQ(g_logoFontName, "DejaVu Serif (TrueType)");
    click(dialog, LogoDialog::IDOK);
    EXPECT_EQ(logo.fontFile, fontFileOf("DejaVu Serif"));

    const std::vector<std::uint8_t> after = frame();
    int changed = 0;
    // A pixel counts as changed when its red or green byte moves by more than 60; over 1000 such
    // pixels means the text was redrawn in another shape.
    for (std::size_t i = 0; i < before.size(); i += 4) {
        if (std::abs(before[i] - after[i]) > 60 || std::abs(before[i + 1] - after[i + 1]) > 60)
            ++changed;
    }
    EXPECT_GT(changed, 1000);
    EXPECT_TRUE(m_services.messages.empty()) << "the new file opens";

    // Opened again, the dialog shows the face now drawn.
    LogoDialog again;
    EXPECT_EQ(selectedFace(again), "DejaVu Serif");
}

// Installs a registry of chosen values for the font lookup, for one test.
class ChosenFontRegistry {
public:
    // Puts only the given values under kFontsKey and installs this registry for the lookup; the
    // destructor uninstalls it, so the registry lasts as long as the object in the test.
    explicit ChosenFontRegistry(std::vector<FontRegistryValue> values)
    {
        m_registry.keys[kFontsKey] = std::move(values);
        SetFontRegistry(&m_registry);
    }
    ~ChosenFontRegistry() { SetFontRegistry(nullptr); }

private:
    TestRegistry m_registry;
};

TEST_F(LogoDialogTest, FaceWithoutAFontFileKeepsTheLogosFontAndSaysSo)
{
    Logo& logo = addLogo("LOGO");
    const std::string original = logo.fontFile;
    const std::string serif = fontFileOf("Liberation Serif");
    // The registry now holds only Liberation Serif, so DejaVu Sans has no file to find.
    const ChosenFontRegistry registry({{"Liberation Serif (TrueType)", serif}});

    LogoDialog dialog;
    dialog.show();
    const auto* status = dialog.findChild<QLabel*>(QStringLiteral("fontStatus"));
    ASSERT_NE(status, nullptr);
    // The status label stays hidden until a pick finds no file.
    EXPECT_FALSE(status->isVisible());

    pickFace(dialog, "DejaVu Sans");
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text().toStdString(), "No font file found for \"DejaVu Sans\"; the logo keeps its font.");
    // Even a pick that finds no file moves fontIndex to the picked row.
    EXPECT_EQ(logo.fontIndex, rowOf(dialog, "DejaVu Sans"));
    // A face found and then one not found: the logo keeps its own font,
    // not the one found before.
    pickFace(dialog, "Liberation Serif");
    EXPECT_FALSE(status->isVisible());
    pickFace(dialog, "DejaVu Sans");
    click(dialog, LogoDialog::IDOK);
    // The last pick found no file, so OK keeps the original file rather than the Liberation Serif
    // file found in between.
    EXPECT_EQ(logo.fontFile, original);

    // A fresh dialog after OK: a pick that finds its file reaches the logo on OK.
    LogoDialog again;
    again.show();
    pickFace(again, "Liberation Serif");
    click(again, LogoDialog::IDOK);
    EXPECT_EQ(logo.fontFile, serif);
}

// Radios, face picks and the choice of logo act at once and stay; text,
// sliders and the picked file wait for OK and go with cancel.
TEST_F(LogoDialogTest, CancelKeepsOnlyWhatActsAtOnce)
{
    Logo& first = addLogo("FIRST");
    Logo& second = addLogo("SECOND");
    const LogoFields firstBefore = fieldsOf(first);
    const LogoFields secondBefore = fieldsOf(second);

    LogoDialog dialog;
    dialog.show();
    pickFace(dialog, "DejaVu Serif");
    typeText(dialog, QStringLiteral("CHANGED"));
    slideTo(dialog, LogoDialog::IDC_SCALE, 40);
    // Selector 2 makes the second logo current at once and reloads the dialog from it, dropping
    // the first logo's unconfirmed text and scale.
    click(dialog, LogoDialog::kLogoSelectorIds[1]);
    EXPECT_EQ(g_currentLogoIndex, 1);
    pickFace(dialog, "Liberation Mono");
    typeText(dialog, QStringLiteral("ALSO CHANGED"));
    click(dialog, LogoDialog::IDCANCEL);

    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(g_currentLogoIndex, 1);
    EXPECT_EQ(fieldsOf(first), firstBefore);
    EXPECT_EQ(fieldsOf(second), secondBefore);
    // Each logo's fontIndex keeps the pick made while it was current, despite cancel.
    EXPECT_EQ(first.fontIndex, rowOf(dialog, "DejaVu Serif"));
    EXPECT_EQ(second.fontIndex, rowOf(dialog, "Liberation Mono"));
}

TEST_F(LogoDialogTest, SelectorsMakeTheirLogoCurrentWhenItExists)
{
    addLogo("ONE");
    addLogo("TWO");
    addLogo("THREE");
    LogoDialog dialog;
    dialog.show();
    // From logo 2, each selector in turn; selectors 4 to 10 have no logo.
    struct Case {
        int selector;
        int current;
    };
    // A selector past the third leaves the current logo as it was, as {4, 2} and {10, 1} show.
    const Case cases[] = {{2, 1}, {1, 0}, {3, 2}, {4, 2}, {2, 1}, {5, 1}, {10, 1}, {3, 2}, {7, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        typeText(dialog, QStringLiteral("UNCONFIRMED"));
        click(dialog, LogoDialog::kLogoSelectorIds[static_cast<std::size_t>(c.selector - 1)]);
        EXPECT_EQ(g_currentLogoIndex, c.current);
        // The dialog reloads from the current logo, dropping the edit, and
        // its radio is the one checked.
        EXPECT_EQ(shownText(dialog), g_logoList[static_cast<std::size_t>(c.current)]->text);
        EXPECT_EQ(checkedSelector(dialog), c.current + 1);
    }
    click(dialog, LogoDialog::IDOK);
    // OK after the loop writes the third logo's own shown text, so no typed edit survived; the
    // first logo is untouched too.
    EXPECT_EQ(g_logoList[2]->text, "THREE");
    EXPECT_EQ(g_logoList[0]->text, "ONE");
}

// Each selector names its logo, so a user picks a logo by what it says.
TEST_F(LogoDialogTest, SelectorsCarryTheirLogosText)
{
    addLogo("ONE");
    addLogo("TWO");
    addLogo("A TITLE FAR TOO LONG FOR ITS LITTLE RADIO BUTTON");
    // Made current before opening, so selector 2 is the one checked.
    g_currentLogoIndex = 1;
    LogoDialog dialog;
    dialog.show();
    const auto caption = [&](int number) {
        return ControlOf<QRadioButton>(dialog, LogoDialog::kLogoSelectorIds[static_cast<std::size_t>(number - 1)])
            .text()
            .toStdString();
    };
    EXPECT_EQ(caption(1), "1 ONE");
    EXPECT_EQ(caption(2), "2 TWO");
    EXPECT_TRUE(caption(3).starts_with("3 A TITLE")) << caption(3);
    EXPECT_LT(caption(3).size(), 30u) << "long texts are cut short: " << caption(3);
    // Selectors without a logo show only their number.
    EXPECT_EQ(caption(4), "4");
    EXPECT_EQ(caption(10), "10");
    EXPECT_EQ(checkedSelector(dialog), 2);
}

// The reload shows the newly current logo's own face, and OK keeps its file.
TEST_F(LogoDialogTest, ReloadShowsTheNewLogosOwnFace)
{
    Logo& first = addLogo("FIRST");
    Logo& second = addLogo("SECOND");
    second.fontFile = fontFileOf("Liberation Serif");
    // A fontIndex of 0 that need not match Liberation Serif's row; the switch below must reset it
    // from the logo's file.
    second.fontIndex = 0;

    LogoDialog dialog;
    dialog.show();
    // Picked while the first logo is current; the switch reloads the dialog before any OK, so the
    // pick never reaches the first logo's file.
    pickFace(dialog, "DejaVu Sans Mono");
    click(dialog, LogoDialog::kLogoSelectorIds[1]);
    EXPECT_EQ(selectedFace(dialog), "Liberation Serif");
    EXPECT_EQ(second.fontIndex, rowOf(dialog, "Liberation Serif"));
    click(dialog, LogoDialog::IDOK);
    EXPECT_EQ(second.fontFile, fontFileOf("Liberation Serif"));
    EXPECT_EQ(first.fontFile, "LiberationSans-Regular.ttf") << "the pick before the switch reached no file";
}

}
