/*
 * Runs the binary's dialog command, which saves a picture of a named dialog as a PNG file, and
 * checks both the pictures it writes and the one-line errors for bad requests. run starts the
 * binary, waits for it and returns its exit status, standard output and standard error.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome run(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELMORA_BINARY), arguments);
    process.waitForFinished(120000);
    // A process that does not exit normally reports -1, so it cannot pass as any expected status.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

// Each dialog comes out as a picture of the dialog itself: bigger than a
// button, not one flat colour, and shaped like the dialog.
TEST(DialogCommand, SavesAPictureOfEachDialog)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        bool tall;
    } dialogs[] = {{"logo", true}, {"spin", false}, {"about", false}, {"text", true}, {"fade", false}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        const QString output = dir.filePath(QString::fromLatin1(d.name) + QStringLiteral(".png"));
        const Outcome outcome = run({QStringLiteral("dialog"), QString::fromLatin1(d.name), QStringLiteral("-o"), output});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        const QImage picture(output);
        ASSERT_FALSE(picture.isNull());
        EXPECT_GT(picture.width(), 150);
        EXPECT_GT(picture.height(), 40);
        EXPECT_EQ(picture.height() > picture.width(), d.tall);
        bool varied = false;
        // Samples every third pixel in each direction against the top-left one and stops at the
        // first difference; a picture of one flat colour never sets varied.
        for (int y = 0; y < picture.height() && !varied; y += 3) {
            for (int x = 0; x < picture.width() && !varied; x += 3)
                varied = picture.pixel(x, y) != picture.pixel(0, 0);
        }
        EXPECT_TRUE(varied);
    }
}

TEST(DialogCommand, BadRequestsSayWhatIsWrong)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("shot.png"));
    const struct {
        QStringList arguments;
        int status;
        // Status 2 marks a malformed request, status 1 a request that was understood but could not
        // be written.
        const char* says;
    } cases[] = {
        {{QStringLiteral("dialog"), QStringLiteral("colour"), QStringLiteral("-o"), png}, 2,
         "no dialog is called \"colour\""},
        {{QStringLiteral("dialog"), QStringLiteral("logo")}, 2, "no output named"},
        {{QStringLiteral("dialog"), QStringLiteral("-o"), png}, 2, "no dialog named"},
        {{QStringLiteral("dialog"), QStringLiteral("logo"), QStringLiteral("-o"), dir.filePath(QStringLiteral("shot.jpg"))},
         2, "the output must be a .png file"},
        {{QStringLiteral("dialog"), QStringLiteral("logo"), QStringLiteral("spin"), QStringLiteral("-o"), png}, 2,
         "unexpected argument spin"},
        {{QStringLiteral("dialog"), QStringLiteral("logo"), QStringLiteral("-o"),
          dir.filePath(QStringLiteral("no/such/folder/shot.png"))},
         1, "cannot write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
        // Every error, whatever its status, is exactly one line on standard error.
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << "one line";
        // Only usage errors must list the dialog names; the write failure need not.
        if (c.status == 2) {
            EXPECT_NE(outcome.err.find("about, logo, spin, text, fade"), std::string::npos) << "usage names the dialogs";
        }
    }
    // None of the refused requests may leave shot.png behind, even those that named it as the
    // output.
    EXPECT_FALSE(QFile::exists(png));
}

TEST(DialogCommand, HelpNamesTheDialogs)
{
    const Outcome outcome = run({QStringLiteral("--help")});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("velmora dialog NAME -o OUTPUT.png"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("NAME: about, logo, spin, text, fade"), std::string::npos) << outcome.out;
}

}
