/*
 * Tests FadeControlDialog on the first text block, along with the TextSliders position conversions
 * it relies on. The fixture empties the scene and adds one fresh block. The helpers find controls
 * by id through ControlOf and drive them with real clicks and key presses. The tests cover the
 * dialog's initial state, check boxes that write to the block at once, sliders that write only on
 * OK, stored values that reopen at the same positions, and a dialog opened with no blocks.
 */
#include "DialogControls.h"
#include "FadeControlDialog.h"
#include "StageFrame.h"
#include "TextBlock.h"
#include "TextSliders.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

class FadeDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stage::ResetScene();
        g_textList.push_back(std::make_unique<TextBlock>());
    }
    void TearDown() override { stage::ResetScene(); }

    // The block the dialog edits; it is the only one, added in SetUp.
    static TextBlock& block() { return *g_textList.front(); }
};

void click(QDialog& dialog, int id)
{
    QTest::mouseClick(&ControlOf<QAbstractButton>(dialog, id), Qt::LeftButton);
}

// Home moves to the minimum, then each Right press moves one step, giving position minus minimum
// presses. A position at or below the minimum stays at the minimum.
void slideTo(QDialog& dialog, int id, int position)
{
    auto& slider = ControlOf<QSlider>(dialog, id);
    QTest::keyClick(&slider, Qt::Key_Home);
    for (int i = slider.minimum(); i < position; ++i)
        QTest::keyClick(&slider, Qt::Key_Right);
}

int position(const QDialog& dialog, int id)
{
    return ControlOf<QSlider>(dialog, id).value();
}

TEST_F(FadeDialogTest, OpensShowingTheBlocksFadesAndTiming)
{
    FadeControlDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Fade");
    const auto& fadeIn = ControlOf<QCheckBox>(dialog, FadeControlDialog::IDC_FADE_IN);
    const auto& fadeOut = ControlOf<QCheckBox>(dialog, FadeControlDialog::IDC_FADE_OUT);
    EXPECT_EQ(fadeIn.text().toStdString(), "Fade In");
    EXPECT_EQ(fadeOut.text().toStdString(), "Fade Out");
    EXPECT_TRUE(fadeIn.isChecked());
    EXPECT_TRUE(fadeOut.isChecked());
    const auto& speed = ControlOf<QSlider>(dialog, FadeControlDialog::IDC_FADE_SPEED);
    EXPECT_EQ(speed.minimum(), 2);
    EXPECT_EQ(speed.maximum(), 50);
    // The default step 0.04 times 50 gives position 2, the minimum.
    EXPECT_EQ(speed.value(), 2) << "the default fade step 0.04 has a place of its own";
    const auto& time = ControlOf<QSlider>(dialog, FadeControlDialog::IDC_SENTENCE_TIME);
    EXPECT_EQ(time.minimum(), 4);
    EXPECT_EQ(time.maximum(), 500);
    EXPECT_EQ(time.value(), 125);
    EXPECT_EQ(ReadoutOf(dialog, FadeControlDialog::IDC_FADE_SPEED), "0.04");
    EXPECT_EQ(ReadoutOf(dialog, FadeControlDialog::IDC_SENTENCE_TIME), "125 frames");
    std::vector<std::string> groups;
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
        groups.push_back(group->title().toStdString());
    EXPECT_EQ(groups, (std::vector<std::string>{"Fade Speed", "Sentance Time"}));
    EXPECT_TRUE(ControlOf<QPushButton>(dialog, FadeControlDialog::IDOK).isDefault());
    EXPECT_EQ(ControlOf<QPushButton>(dialog, FadeControlDialog::IDCANCEL).text().toStdString(), "Cancel");

    block().fadeIn = 0;
    FadeControlDialog unchecked;
    EXPECT_FALSE(ControlOf<QCheckBox>(unchecked, FadeControlDialog::IDC_FADE_IN).isChecked());
    EXPECT_TRUE(ControlOf<QCheckBox>(unchecked, FadeControlDialog::IDC_FADE_OUT).isChecked());
}

TEST_F(FadeDialogTest, OkUntouchedKeepsTheFadeSpeedAndTime)
{
    FadeControlDialog dialog;
    dialog.show();
    click(dialog, FadeControlDialog::IDOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(block().fadeStep, 0.04f);
    EXPECT_EQ(block().sentenceTime, 125);
}

TEST_F(FadeDialogTest, CheckBoxesActAtOnceAndSlidersWaitForOk)
{
    FadeControlDialog dialog;
    dialog.show();
    click(dialog, FadeControlDialog::IDC_FADE_IN);
    EXPECT_EQ(block().fadeIn, 0);
    click(dialog, FadeControlDialog::IDC_FADE_OUT);
    EXPECT_EQ(block().fadeOut, 0);
    // The third click leaves fadeOut at 0 before Cancel, so the later checks show that Cancel does
    // not undo check boxes.
    click(dialog, FadeControlDialog::IDC_FADE_OUT);
    EXPECT_EQ(block().fadeOut, 1);
    click(dialog, FadeControlDialog::IDC_FADE_OUT);
    slideTo(dialog, FadeControlDialog::IDC_FADE_SPEED, 10);
    slideTo(dialog, FadeControlDialog::IDC_SENTENCE_TIME, 40);
    // The slider moves have not reached the block before OK.
    EXPECT_EQ(block().fadeStep, 0.04f);
    click(dialog, FadeControlDialog::IDCANCEL);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(block().fadeIn, 0);
    EXPECT_EQ(block().fadeOut, 0);
    EXPECT_EQ(block().fadeStep, 0.04f);
    EXPECT_EQ(block().sentenceTime, 125);

    FadeControlDialog again;
    again.show();
    slideTo(again, FadeControlDialog::IDC_FADE_SPEED, 10);
    slideTo(again, FadeControlDialog::IDC_SENTENCE_TIME, 40);
    click(again, FadeControlDialog::IDOK);
    // Position 10 is stored as 10 / 50 = 0.2; sentence time is stored as the position itself.
    EXPECT_EQ(block().fadeStep, 0.2f);
    EXPECT_EQ(block().sentenceTime, 40);
}

// Whatever OK stored reopens at the same place.
TEST_F(FadeDialogTest, StoredValuesReopenAtTheirOwnPositions)
{
    struct Case {
        int speed;
        int time;
    };
    // Includes both ends of each slider's range and positions whose step, position / 50, has no
    // exact float form.
    for (const Case& c : {Case{2, 4}, Case{3, 5}, Case{4, 77}, Case{6, 125}, Case{35, 499}, Case{50, 500}}) {
        SCOPED_TRACE(c.speed);
        {
            FadeControlDialog dialog;
            dialog.show();
            slideTo(dialog, FadeControlDialog::IDC_FADE_SPEED, c.speed);
            slideTo(dialog, FadeControlDialog::IDC_SENTENCE_TIME, c.time);
            click(dialog, FadeControlDialog::IDOK);
        }
        // For example, 35 gives 0.7f, compared exactly against what OK stored.
        EXPECT_EQ(block().fadeStep, static_cast<float>(c.speed) / 50.0f);
        EXPECT_EQ(block().sentenceTime, c.time);
        FadeControlDialog reopened;
        EXPECT_EQ(position(reopened, FadeControlDialog::IDC_FADE_SPEED), c.speed);
        EXPECT_EQ(position(reopened, FadeControlDialog::IDC_SENTENCE_TIME), c.time);
    }
}

TEST(TextSliders, ValuesShowAtTheNearestPositionWithinTheRange)
{
    struct Case {
        float value;
        int colour;
        int fadeSpeed;
    };
    // Colour positions are value * 100 and fade speed positions value * 50, clamped to 0..100 and
    // 2..50. For example, 0.12 gives 12 and 6, and 1.7 gives 100 and 50. Below-range values and
    // NaN land on the lowest position.
    const Case cases[] = {
        {0.0f, 0, 2},   {0.04f, 4, 2},   {0.12f, 12, 6},   {0.7f, 70, 35},
        {1.0f, 100, 50}, {1.7f, 100, 50}, {-0.3f, 0, 2},   {std::numeric_limits<float>::quiet_NaN(), 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TextColourPosition(c.value), c.colour);
        EXPECT_EQ(FadeSpeedPosition(c.value), c.fadeSpeed);
    }
    // Every slider position must map to a value that maps back to the same position.
    for (int position = 0; position <= 100; ++position)
        ASSERT_EQ(TextColourPosition(TextColourFromPosition(position)), position);
    for (int position = 2; position <= 50; ++position)
        ASSERT_EQ(FadeSpeedPosition(FadeStepFromPosition(position)), position);
}

TEST(FadeDialogWithoutText, EditsNothing)
{
    // No fixture here, so the scene is emptied with no block in it. Clicking and accepting must
    // leave the list empty.
    stage::ResetScene();
    FadeControlDialog dialog;
    dialog.show();
    click(dialog, FadeControlDialog::IDC_FADE_IN);
    click(dialog, FadeControlDialog::IDOK);
    EXPECT_TRUE(g_textList.empty());
}

}
