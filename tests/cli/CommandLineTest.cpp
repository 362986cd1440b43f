/*
 * Runs the built velmora binary as a child process and checks what it prints and the status it
 * ends with, for help and version flags, mistyped arguments, bash completion, a missing display
 * and the remote control options. Every test goes through run, which starts the binary with a
 * chosen environment, waits for it and returns its status, standard output and standard error
 * together as one Outcome. The tests then compare those strings in full or search them for words.
 * Tests share no state; each makes its own temporary folders and environment copies.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <string>

namespace {

// Collects one finished run so that tests can compare the status and both streams side by side.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// The environment defaults to the test's own; tests that must run without a display pass a copy
// with display variables removed.
Outcome run(const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELMORA_BINARY), arguments);
    process.waitForFinished(60000);
    // A process that crashed or was killed reports -1 instead of its exit code, so it can never
    // pass as status 0, 1 or 2.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

// Counts newline characters, so a last line with no newline is not counted: "a\nb" gives 1,
// "a\nb\n" gives 2.
int lineCount(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CommandLine, HelpDocumentsEveryOptionAndExitStatus)
{
    // Both spellings of help must exit 0, leave standard error empty and name every command line,
    // each exit status and the key help sections.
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
    // Every command answers --version and --help, wherever they come.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--version")}, QStringList{QStringLiteral("render"), QStringLiteral("--version")},
          QStringList{QStringLiteral("dialog"), QStringLiteral("--version")},
          QStringList{QStringLiteral("screenshot"), QStringLiteral("--version")},
          QStringList{QStringLiteral("render"), QStringLiteral("scene.json"), QStringLiteral("--version")}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const Outcome version = run(arguments);
        EXPECT_EQ(version.status, 0);
        // Only the first line, up to and including its newline, must read exactly "velmora 1.0".
        // With no newline, find gives npos and npos + 1 wraps to 0, so the compared text is empty
        // and the check fails.
        EXPECT_EQ(version.out.substr(0, version.out.find('\n') + 1), "velmora 1.0\n");
        EXPECT_NE(version.out.find("GNU GPL version 3 or later"), std::string::npos);
        EXPECT_EQ(version.err, "");
    }
    // Each command's own help must show its usage line and both the help and version options.
    for (const char* command : {"render", "dialog", "screenshot"}) {
        SCOPED_TRACE(command);
        const Outcome help = run({QString::fromLatin1(command), QStringLiteral("--help")});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find(std::string("usage: velmora ") + command), std::string::npos);
        EXPECT_NE(help.out.find("-h, --help"), std::string::npos);
        EXPECT_NE(help.out.find("--version"), std::string::npos);
    }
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
    // The --help=all case gets its own message with no suggestion; -x, and -o used outside a
    // command, are unknown with nothing close enough to suggest.
    const Case cases[] = {
        {"--hlep", "velmora: unknown option --hlep; did you mean --help? (see velmora --help)\n"},
        {"--verison", "velmora: unknown option --verison; did you mean --version? (see velmora --help)\n"},
        {"--help=all", "velmora: --help takes no value (see velmora --help)\n"},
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
        // The argument text is split on spaces, so two-word cases check an error that comes after
        // a scene file.
        const Outcome outcome = run(QString::fromLatin1(c.argument).split(QLatin1Char(' ')));
        // Every mistake must end with status 2, the whole message matching exactly on standard
        // error, and nothing on standard output.
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, c.says);
        EXPECT_EQ(outcome.out, "");
    }
}

// Tab in bash offers the commands, each command's own options (read from
// its help, so they cannot drift), the scene files and the choices of a
// value.
TEST(CommandLine, BashCompletionOffersCommandsOptionsAndFiles)
{
    const QString completion = QStringLiteral("/usr/share/bash-completion/bash_completion");
    // The script sources the system bash-completion library before the program's own completion
    // file, so without it there is nothing to test and the test is skipped, not failed.
    if (!QFileInfo::exists(completion))
        GTEST_SKIP() << "bash-completion is not installed";
    QTemporaryDir folder;
    // Three empty files in the working folder: only the .json and .velmora ones may be offered as
    // scenes, so c.txt must never appear in a reply.
    for (const char* name : {"a.json", "b.velmora", "c.txt"})
        QFile(folder.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    // comp sets the completion variables as bash would with the cursor at the end of the typed
    // words, calls _velmora with the command, current word and previous word, then prints the
    // replies on one line. Seven calls therefore print seven lines, in the order checked
    // afterwards.
    const QString script = QStringLiteral(
        "source %1; source %2/share/bash-completion/velmora\n"
        "comp() { COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]}-1)); COMP_LINE=\"$*\"; "
        "COMP_POINT=${#COMP_LINE}; COMPREPLY=(); _velmora velmora \"${COMP_WORDS[-1]}\" \"${COMP_WORDS[-2]}\"; "
        "echo \"${COMPREPLY[*]}\"; }\n"
        "comp velmora re; comp velmora ''; comp velmora render --fr; comp velmora render --no-o; "
        "comp velmora render a.json --framing ''; comp velmora dialog ''; comp velmora --con\n")
                               .arg(completion, QStringLiteral(VELMORA_SOURCE_DIR));
    QProcess bash;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The binary's folder goes first on PATH so that any velmora the completion script runs is
    // this build.
    environment.insert(QStringLiteral("PATH"), QFileInfo(QStringLiteral(VELMORA_BINARY)).path() + QLatin1Char(':')
                                                   + environment.value(QStringLiteral("PATH")));
    bash.setProcessEnvironment(environment);
    // File completion lists the working folder, so this makes it offer the temporary files.
    bash.setWorkingDirectory(folder.path());
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    ASSERT_TRUE(bash.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Splitting on newlines leaves one extra empty element after the last line, so seven or more
    // elements means every call printed its line; otherwise bash's standard error is shown.
    ASSERT_GE(lines.size(), 7) << bash.readAllStandardError().toStdString();
    EXPECT_EQ(lines[0].toStdString(), "render");
    EXPECT_EQ(lines[1].toStdString(), "render dialog screenshot a.json b.velmora");
    EXPECT_EQ(lines[2].toStdString(), "--frames --framing");
    EXPECT_EQ(lines[3].toStdString(), "--no-overwrite");
    // After --framing the reply is that option's values, not files.
    EXPECT_EQ(lines[4].toStdString(), "stage wide");
    EXPECT_EQ(lines[5].toStdString(), "about logo spin text fade");
    // --con is a prefix of three top-level options, and all three are offered.
    EXPECT_EQ(lines[6].toStdString(), "--control --control-token --control-token-file");
}

// Without a display the window cannot open: one line that says so and
// points to velmora render, and status 1, whether no display is named or
// the one named does not answer.
TEST(CommandLine, NoDisplayIsOneLineAndStatus1)
{
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    // Removes every variable that could point Qt at a display or platform, so the program finds
    // none.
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
    // Only the last line is compared, since the test allows earlier lines. The search starts at
    // size - 2 to skip the final newline: for "x\ny\n" it finds index 1 and keeps "y\n"; for a
    // single line "y\n" it finds npos, which plus 1 is 0, keeping the whole text.
    const std::string last = unreachable.err.substr(unreachable.err.rfind('\n', unreachable.err.size() - 2) + 1);
    EXPECT_EQ(last, "velmora: no display found (cannot connect to :4711); velmora render draws scenes without one "
                    "(see velmora --help)\n")
        << unreachable.err;
}


// The remote control's token and media folders are checked before the
// window opens: without a display, a good set of options ends at the
// display, a bad one with status 2 and a line naming the option.
TEST(CommandLine, RemoteControlTokensAndFoldersAreCheckedFirst)
{
    QTemporaryDir folder;
    const QString goodFile = folder.filePath(QStringLiteral("token"));
    const QString shortFile = folder.filePath(QStringLiteral("short"));
    {
        QFile good(goodFile);
        ASSERT_TRUE(good.open(QIODevice::WriteOnly));
        // Spaces round the token and a second line must not make the file be refused.
        good.write("  0123456789abcdef0123  \nsecond line\n");
        QFile brief(shortFile);
        ASSERT_TRUE(brief.open(QIODevice::WriteOnly));
        // Ten characters, under the 16 the program requires.
        brief.write("0123456789\n");
    }
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    // The token variable is removed too, so the outer environment cannot supply a token to cases
    // that expect none.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "VELMORA_CONTROL_TOKEN"})
        bare.remove(QString::fromLatin1(variable));
    const std::string noDisplay = "velmora: no display found (DISPLAY and WAYLAND_DISPLAY are not set); velmora render "
                                  "draws scenes without one (see velmora --help)\n";
    const std::string warning = "velmora: warning: --control-token shows the token to every user of this computer; "
                                "--control-token-file or VELMORA_CONTROL_TOKEN keep it to you\n";
    struct Case {
        const char* what;
        QStringList arguments;
        const char* environmentToken;
        int status;
        std::string says;
    };
    // Status 1 with the no-display line means the options passed every check and the run stopped
    // only at opening the window; status 2 means a check refused an option first. A token given on
    // the command line always prints the warning before its length is checked.
    const Case cases[] = {
        {"a token file", {"--control", "0.0.0.0:0", "--control-token-file", goodFile}, nullptr, 1, noDisplay},
        {"a short token file", {"--control", "0", "--control-token-file", shortFile}, nullptr, 2,
         "velmora: the control token is shorter than 16 characters\n"},
        {"no token file", {"--control", "0", "--control-token-file", folder.filePath(QStringLiteral("none"))}, nullptr, 2,
         "velmora: --control-token-file: " + folder.filePath(QStringLiteral("none")).toStdString()
             + ": cannot be read: No such file or directory\n"},
        {"the token in the environment", {"--control", "0"}, "0123456789abcdef", 1, noDisplay},
        {"a short token in the environment", {"--control", "0"}, "0123", 2,
         "velmora: the control token is shorter than 16 characters\n"},
        {"the token on the command line", {"--control", "0", "--control-token", "0123456789abcdef"}, nullptr, 1,
         warning + noDisplay},
        {"a short token on the command line", {"--control", "0", "--control-token", "x"}, nullptr, 2,
         warning + "velmora: the control token is shorter than 16 characters\n"},
        {"a media folder", {"--control", "0", "--media", folder.path()}, nullptr, 1, noDisplay},
        {"no media folder", {"--control", "0", "--media", goodFile}, nullptr, 2,
         "velmora: --media: " + goodFile.toStdString() + " is not a folder\n"},
        {"media without the control", {"--media", folder.path()}, nullptr, 2,
         "velmora: --media needs --control (see velmora --help)\n"},
        {"a token without the control", {"--control-token-file", goodFile}, nullptr, 2,
         "velmora: the control token needs --control (see velmora --help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment environment = bare;
        // A null token leaves the variable unset in this case's environment.
        if (c.environmentToken)
            environment.insert(QStringLiteral("VELMORA_CONTROL_TOKEN"), QString::fromLatin1(c.environmentToken));
        const Outcome outcome = run(c.arguments, environment);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, c.says);
        EXPECT_EQ(outcome.out, "");
    }
}

}
