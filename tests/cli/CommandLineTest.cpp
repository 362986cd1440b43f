#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <algorithm>
#include <string>

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome run(const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELMORA_BINARY), arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

int lineCount(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CommandLine, HelpDocumentsEveryOptionAndExitStatus)
{
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        const Outcome help = run({QString::fromLatin1(flag)});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        for (const char* word : {"velmora render SCENE -o OUTPUT", "velmora render --help",
                                 "velmora dialog NAME -o OUTPUT.png", "about, logo, spin", "--help, -h", "--version",
                                 "velmora [SCENE]", "Exit status:", "  0  ", "  1  ", "  2  ", "  130 ", "Home",
                                 "Keys and Mouse"})
            EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    const Outcome version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "velmora 1.0\n");
}

// A mistyped word gets one line naming the nearest one, and status 2. A
// word that names no file but is close to a command is taken for the
// command mistyped, not for a scene to open.
TEST(CommandLine, UnknownArgumentsSuggestTheNearestOne)
{
    struct Case {
        const char* argument;
        std::string says;
    };
    const Case cases[] = {
        {"--hlep", "velmora: unknown option --hlep; did you mean --help? (see velmora --help)\n"},
        {"--verison", "velmora: unknown option --verison; did you mean --version? (see velmora --help)\n"},
        {"--help=all", "velmora: unknown option --help=all (see velmora --help)\n"},
        {"rendr", "velmora: unknown argument rendr; did you mean render? (see velmora --help)\n"},
        {"dialgo", "velmora: unknown argument dialgo; did you mean dialog? (see velmora --help)\n"},
        {"Render", "velmora: unknown argument Render; did you mean render? (see velmora --help)\n"},
        {"-x", "velmora: unknown option -x (see velmora --help)\n"},
        {"-o", "velmora: unknown option -o (see velmora --help)\n"},
        {"scene.json --frames", "velmora: unknown option --frames (see velmora --help)\n"},
        {"scene.json other.json", "velmora: unknown argument other.json (see velmora --help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const Outcome outcome = run(QString::fromLatin1(c.argument).split(QLatin1Char(' ')));
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, c.says);
        EXPECT_EQ(outcome.out, "");
    }
}

// Without a display the window cannot open: one line that says so and
// points to velmora render, and status 1, whether no display is named or
// the one named does not answer.
TEST(CommandLine, NoDisplayIsOneLineAndStatus1)
{
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        bare.remove(QString::fromLatin1(variable));
    const Outcome none = run({}, bare);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "velmora: no display found (DISPLAY and WAYLAND_DISPLAY are not set); velmora render "
                        "draws scenes without one (see velmora --help)\n");

    QProcessEnvironment silent = bare;
    // No X server listens on this display number.
    silent.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4711"));
    const Outcome unreachable = run({}, silent);
    EXPECT_EQ(unreachable.status, 1);
    ASSERT_GE(lineCount(unreachable.err), 1);
    const std::string last = unreachable.err.substr(unreachable.err.rfind('\n', unreachable.err.size() - 2) + 1);
    EXPECT_EQ(last, "velmora: no display found (cannot connect to :4711); velmora render draws scenes without one "
                    "(see velmora --help)\n")
        << unreachable.err;
}

}
