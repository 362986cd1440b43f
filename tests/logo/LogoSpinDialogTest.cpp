/*
 * Drives LogoSpinDialog through its Qt controls against the current logo. Before each test the
 * scene is reset and one logo is created, and the scene is reset again afterwards. The helpers
 * find controls by dialog ID through `ControlOf`, read slider positions, and find the axis label
 * under a slider by its geometry. The tests check the opening positions and readouts, the layout
 * and the direction of the sliders, and how OK, Reset and Cancel affect the logo's speeds, offsets
 * and angles.
 */
#include "DialogControls.h"
#include "Logo.h"
#include "LogoSpinDialog.h"
#include "RecordingServices.h"
#include "SceneRegistry.h"
#include "StageFrame.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

class LogoSpinDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting before `createLogo` leaves the new logo as the only one, so `logo()` returns
        // it.
        stage::ResetScene();
        createLogo();
    }
    void TearDown() override { stage::ResetScene(); }

    // Takes the last entry of `g_logoList`, so it needs `SetUp` to have created a logo.
    static Logo& logo() { return *g_logoList.back(); }

    RecordingServices m_services;
};

// Index 0, 1 and 2 stand for X, Y and Z in both arrays, so one loop index pairs the speed and
// pivot sliders of the same axis.
constexpr int kSpeedIds[] = {LogoSpinDialog::IDC_SPIN_X, LogoSpinDialog::IDC_SPIN_Y, LogoSpinDialog::IDC_SPIN_Z};
constexpr int kPivotIds[] = {LogoSpinDialog::IDC_PIVOT_X, LogoSpinDialog::IDC_PIVOT_Y, LogoSpinDialog::IDC_PIVOT_Z};

void click(LogoSpinDialog& dialog, int id)
{
    // A real mouse click, so the button's click handling runs as it would for a user.
    QTest::mouseClick(&ControlOf<QPushButton>(dialog, id), Qt::LeftButton);
}

int position(const LogoSpinDialog& dialog, int id)
{
    return ControlOf<QSlider>(dialog, id).value();
}

// The text of the label standing under a slider, within its group.
std::string labelUnder(const LogoSpinDialog& dialog, int id)
{
    // The label counts as under the slider when its top is at or below the slider's bottom and its
    // horizontal centre lies between the slider's left and right edges. Both geometries are in the
    // group box's coordinates, and the first label that matches is returned. It is only meaningful
    // once the dialog has been laid out.
    const auto& slider = ControlOf<QSlider>(dialog, id);
    const QRect place = slider.geometry();
    for (const QLabel* label : slider.parentWidget()->findChildren<QLabel*>()) {
        const QRect text = label->geometry();
        if (text.top() >= place.bottom() && text.center().x() >= place.left() && text.center().x() <= place.right())
            return label->text().toStdString();
    }
    return {};
}

TEST_F(LogoSpinDialogTest, OpensOnTheCurrentLogo)
{
    struct Case {
        const char* name;
        float speeds[3];
        int offsets[3];
        int speedPositions[3];
        int pivotPositions[3];
        const char* speedsShown[3];
        const char* offsetsShown[3];
    };
    // Speed shows at position speed + 10 and offset at offset + 100. For example, speed -4 gives 6
    // and offset -50 gives 50. Speed readouts carry a degree sign; offset readouts do not.
    const Case cases[] = {
        {"new logo", {0, 0, 0}, {0, 0, 0}, {10, 10, 10}, {100, 100, 100}, {"0°", "0°", "0°"}, {"0", "0", "0"}},
        {"spinning, off centre", {3, -4, 10}, {20, -50, 100}, {13, 6, 20}, {120, 50, 200}, {"3°", "-4°", "10°"},
         {"20", "-50", "100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logo().spinSpeedX = c.speeds[0];
        logo().spinSpeedY = c.speeds[1];
        logo().spinSpeedZ = c.speeds[2];
        logo().pivotOffsetX = c.offsets[0];
        logo().pivotOffsetY = c.offsets[1];
        logo().pivotOffsetZ = c.offsets[2];
        // The logo fields are set before the dialog is built, because the dialog takes its
        // positions from the logo when it is constructed.
        LogoSpinDialog dialog;
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Spin and Pivot");
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(position(dialog, kSpeedIds[i]), c.speedPositions[i]) << kSpeedIds[i];
            EXPECT_EQ(ControlOf<QSlider>(dialog, kSpeedIds[i]).maximum(), 20);
            EXPECT_EQ(position(dialog, kPivotIds[i]), c.pivotPositions[i]) << kPivotIds[i];
            EXPECT_EQ(ControlOf<QSlider>(dialog, kPivotIds[i]).maximum(), 200);
            EXPECT_EQ(ReadoutOf(dialog, kSpeedIds[i]), c.speedsShown[i]);
            EXPECT_EQ(ReadoutOf(dialog, kPivotIds[i]), c.offsetsShown[i]);
        }
    }
}

// Each slider stands over the name of the axis it sets; in the pivot
// group the vertical offset's slider comes first.
TEST_F(LogoSpinDialogTest, SlidersStandOverTheAxisTheySet)
{
    LogoSpinDialog dialog;
    dialog.show();
    // Waiting for the window to be exposed makes sure the geometry is laid out before `labelUnder`
    // and `mapTo` read it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const struct {
        int id;
        const char* label;
        const char* group;
    } layout[] = {
        {LogoSpinDialog::IDC_SPIN_X, "X", "SpinSpeed"},    {LogoSpinDialog::IDC_SPIN_Y, "Y", "SpinSpeed"},
        {LogoSpinDialog::IDC_SPIN_Z, "Z", "SpinSpeed"},    {LogoSpinDialog::IDC_PIVOT_Y, "Y", "PivotOffset"},
        {LogoSpinDialog::IDC_PIVOT_X, "X", "PivotOffset"}, {LogoSpinDialog::IDC_PIVOT_Z, "Z", "PivotOffset"},
    };
    // The x position must rise strictly through the table, so the pivot Y slider must stand left
    // of pivot X. Starting at -1 lets a slider at x 0 pass.
    int lastX = -1;
    for (const auto& s : layout) {
        SCOPED_TRACE(s.id);
        const auto& slider = ControlOf<QSlider>(dialog, s.id);
        EXPECT_EQ(slider.orientation(), Qt::Vertical);
        EXPECT_EQ(labelUnder(dialog, s.id), s.label);
        const auto* group = qobject_cast<const QGroupBox*>(slider.parentWidget());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title().toStdString(), s.group);
        // Positions are mapped into the dialog's coordinates because the sliders sit in different
        // group boxes.
        const int x = slider.mapTo(&dialog, QPoint(0, 0)).x();
        EXPECT_GT(x, lastX) << "left to right in this order";
        lastX = x;
    }
    EXPECT_EQ(ControlOf<QPushButton>(dialog, LogoSpinDialog::IDC_RESET).text().toStdString(), "Reset");
    EXPECT_EQ(ControlOf<QPushButton>(dialog, LogoSpinDialog::IDOK).text().toStdString(), "OK");
    EXPECT_EQ(ControlOf<QPushButton>(dialog, LogoSpinDialog::IDCANCEL).text().toStdString(), "Cancel");
}

// Position 0 is at the top: a click above the handle and the up key both
// lower the position; the down key raises it.
TEST_F(LogoSpinDialogTest, PositionsCountDownwards)
{
    LogoSpinDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto& slider = ControlOf<QSlider>(dialog, LogoSpinDialog::IDC_SPIN_X);
    // A click 3 pixels from the top, above a handle that starts at 10 (speed 0), must move the
    // value below 10.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(slider.width() / 2, 3));
    EXPECT_LT(slider.value(), 10);
    // Home goes to 0, two Downs give 2, and Up gives 1, so the down key raises the position.
    QTest::keyClick(&slider, Qt::Key_Home);
    QTest::keyClick(&slider, Qt::Key_Down);
    QTest::keyClick(&slider, Qt::Key_Down);
    EXPECT_EQ(slider.value(), 2);
    QTest::keyClick(&slider, Qt::Key_Up);
    EXPECT_EQ(slider.value(), 1);
}

TEST_F(LogoSpinDialogTest, OkStoresSpeedsAndOffsetsAndLeavesTheAngles)
{
    logo().angleY = 45;
    logo().spinSpeedZ = 4;
    LogoSpinDialog dialog;
    dialog.show();
    // End puts spin X at 20, which stores 10. Home puts spin Y at 0, which stores -10.
    QTest::keyClick(&ControlOf<QSlider>(dialog, LogoSpinDialog::IDC_SPIN_X), Qt::Key_End);
    QTest::keyClick(&ControlOf<QSlider>(dialog, LogoSpinDialog::IDC_SPIN_Y), Qt::Key_Home);
    // The leftmost pivot slider, over "Y", to the bottom.
    QTest::keyClick(&ControlOf<QSlider>(dialog, LogoSpinDialog::IDC_PIVOT_Y), Qt::Key_End);
    auto& pivotX = ControlOf<QSlider>(dialog, LogoSpinDialog::IDC_PIVOT_X);
    // Three Ups move pivot X from 100 to 97, which stores an offset of -3.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&pivotX, Qt::Key_Up);
    EXPECT_EQ(logo().spinSpeedX, 0) << "speeds wait for OK";

    click(dialog, LogoSpinDialog::IDOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(logo().spinSpeedX, 10);
    EXPECT_EQ(logo().spinSpeedY, -10);
    // The untouched spin Z slider opened at 14 and stores its 4 again.
    EXPECT_EQ(logo().spinSpeedZ, 4);
    EXPECT_EQ(logo().pivotOffsetY, 100) << "100 units up from the stage centre";
    EXPECT_EQ(logo().pivotOffsetX, -3);
    EXPECT_EQ(logo().pivotOffsetZ, 0);
    // OK writes only speeds and offsets; an angle set before the dialog opened survives.
    EXPECT_EQ(logo().angleY, 45);
}

// Reset stops and straightens the logo at once; cancel does not undo it,
// and OK after it stores the middle positions it moved the sliders to.
TEST_F(LogoSpinDialogTest, ResetActsAtOnceWhateverCloses)
{
    // Both closers run the same setup, to show that closing either way keeps what Reset did.
    for (const int closer : {LogoSpinDialog::IDCANCEL, LogoSpinDialog::IDOK}) {
        SCOPED_TRACE(closer);
        logo().spinSpeedX = 5;
        logo().spinSpeedY = -2;
        logo().angleX = 30;
        logo().angleZ = -700;
        logo().pivotOffsetX = 40;
        logo().pivotOffsetZ = -60;
        LogoSpinDialog dialog;
        dialog.show();
        // Spin Z is moved to its end before Reset. Reset must bring it back to 10, so OK
        // afterwards stores 0, not 10.
        QTest::keyClick(&ControlOf<QSlider>(dialog, LogoSpinDialog::IDC_SPIN_Z), Qt::Key_End);
        click(dialog, LogoSpinDialog::IDC_RESET);
        EXPECT_TRUE(dialog.isVisible()) << "Reset leaves the dialog open";
        EXPECT_EQ(logo().spinSpeedX, 0);
        EXPECT_EQ(logo().angleX, 0);
        EXPECT_EQ(logo().angleZ, 0);
        EXPECT_EQ(logo().pivotOffsetX, 0);
        EXPECT_EQ(logo().pivotOffsetZ, 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(position(dialog, kSpeedIds[i]), 10);
            EXPECT_EQ(position(dialog, kPivotIds[i]), 100);
        }
        click(dialog, closer);
        EXPECT_FALSE(dialog.isVisible());
        // Speeds and offsets that were already zero stay zero too, whichever button closed the
        // dialog.
        EXPECT_EQ(logo().spinSpeedX, 0);
        EXPECT_EQ(logo().spinSpeedY, 0);
        EXPECT_EQ(logo().spinSpeedZ, 0);
        EXPECT_EQ(logo().pivotOffsetX, 0);
        EXPECT_EQ(logo().pivotOffsetY, 0);
        EXPECT_EQ(logo().pivotOffsetZ, 0);
        EXPECT_EQ(logo().angleX, 0);
    }
}

TEST_F(LogoSpinDialogTest, CancelLeavesSpeedsAndOffsets)
{
    logo().spinSpeedY = 3;
    logo().pivotOffsetY = -20;
    LogoSpinDialog dialog;
    dialog.show();
    // Both Y sliders are moved to the top before Cancel, yet the logo keeps its speed 3 and offset
    // -20.
    QTest::keyClick(&ControlOf<QSlider>(dialog, LogoSpinDialog::IDC_SPIN_Y), Qt::Key_Home);
    QTest::keyClick(&ControlOf<QSlider>(dialog, LogoSpinDialog::IDC_PIVOT_Y), Qt::Key_Home);
    click(dialog, LogoSpinDialog::IDCANCEL);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(logo().spinSpeedY, 3);
    EXPECT_EQ(logo().pivotOffsetY, -20);
}

}
