#include "QtServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>
#include <string>

namespace {

const char* const kOutputTypes = "PNG image, the last frame (*.png)|*.png|"
                                 "PNG sequence, every frame (*%04d.png)|*%04d.png|"
                                 "MP4 video, H.264 (*.mp4)|*.mp4|"
                                 "MOV video, ProRes 4444 with alpha (*.mov)|*.mov||";

struct SaveOutcome {
    std::optional<std::string> path;
    QString shownType;
};

// Opens the save dialog on initial, picks the type at index pick (as the
// user does, from the type list; -1 leaves the one shown), types name and
// saves.
SaveOutcome save(const QString& initial, int pick, const QString& name)
{
    SaveOutcome outcome;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        driver.stop();
        outcome.shownType = dialog->selectedNameFilter();
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (pick >= 0 && types) {
            QTest::keyClick(types, Qt::Key_Home);
            for (int i = 0; i < pick; ++i)
                QTest::keyClick(types, Qt::Key_Down);
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
        // As the Save button does.
        static_cast<QDialog*>(dialog)->accept();
    });
    driver.start(10);
    QtServices services;
    outcome.path = services.saveFile("mp4", initial.toStdString(), kOutputTypes);
    return outcome;
}

}

// A name typed without an ending gets the ending of the type shown: at
// first the type of the initial name, then whichever the user picks. A name
// chosen under a numbered type gets its frame number.
TEST(SaveDialog, ANameTypedBareTakesTheEndingOfTheTypeShown)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString in = folder.path() + QStringLiteral("/");
    struct Case {
        const char* what;
        QString initial;
        int pick;
        QString typed;
        QString shown;
        QString saved;
    };
    const Case cases[] = {
        {"the initial name's type", in + "title.mp4", -1, "clip", "MP4 video, H.264 (*.mp4)", in + "clip.mp4"},
        {"a picture picked", in + "title.mp4", 0, "clip", "MP4 video, H.264 (*.mp4)", in + "clip.png"},
        {"a sequence picked", in + "title.mp4", 1, "clip", "MP4 video, H.264 (*.mp4)", in + "clip%04d.png"},
        {"a sequence picked, .png typed", in + "title.mp4", 1, "clip.png", "MP4 video, H.264 (*.mp4)",
         in + "clip%04d.png"},
        {"an ending typed is kept", in + "title.mp4", 3, "clip.mkv", "MP4 video, H.264 (*.mp4)", in + "clip.mkv"},
        {"a sequence to start with", in + "f%04d.png", -1, "g", "PNG sequence, every frame (*%04d.png)",
         in + "g%04d.png"},
        {"a pattern typed is kept", in + "title.mp4", 1, "f%02d.png", "MP4 video, H.264 (*.mp4)", in + "f%02d.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SaveOutcome outcome = save(c.initial, c.pick, c.typed);
        EXPECT_EQ(outcome.shownType, c.shown);
        ASSERT_TRUE(outcome.path);
        EXPECT_EQ(*outcome.path, c.saved.toStdString());
    }
}
