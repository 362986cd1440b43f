#include "DialogControls.h"
#include "RenderDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The window reads a render's progress from its standard output, so the
// Render dialog renders to files only: "-", which velmora render takes as
// standard output, leaves Render off and says why, typed or given.
TEST(RenderDialogOutput, StandardOutputIsNotOfferedAsAnOutput)
{
    struct Case {
        const char* typed;
        bool renders;
    };
    const Case cases[] = {
        {"-", false}, {" - ", false}, {"", false}, {"title.mp4", true}, {"-title.mp4", true}, {"out/-", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        RenderDialog dialog(RenderSettings{});
        dialog.show();
        auto& output = ControlOf<QLineEdit>(dialog, RenderDialog::IDC_RENDER_OUTPUT);
        output.clear();
        QTest::keyClicks(&output, QString::fromLatin1(c.typed));
        const auto& render = ControlOf<QPushButton>(dialog, RenderDialog::IDOK);
        EXPECT_EQ(render.isEnabled(), c.renders);
        const bool standardOutput = QString::fromLatin1(c.typed).trimmed() == QStringLiteral("-");
        EXPECT_EQ(ControlOf<QLabel>(dialog, RenderDialog::IDC_RENDER_OUTPUT_NOTE).isVisible(), standardOutput);
        // A click on Render renders only when it is on.
        QTest::mouseClick(&ControlOf<QPushButton>(dialog, RenderDialog::IDOK), Qt::LeftButton);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.renders);
    }

    RenderSettings given;
    given.output = QStringLiteral("-");
    RenderDialog dialog(given);
    dialog.show();
    EXPECT_FALSE(ControlOf<QPushButton>(dialog, RenderDialog::IDOK).isEnabled());
    EXPECT_TRUE(ControlOf<QLabel>(dialog, RenderDialog::IDC_RENDER_OUTPUT_NOTE).isVisible());
    EXPECT_NE(ControlOf<QLabel>(dialog, RenderDialog::IDC_RENDER_OUTPUT_NOTE).text().indexOf(QStringLiteral("standard output")), -1);
}

}
