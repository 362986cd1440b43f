/*
 * Runs velmora's window command: parses its options, checks how they combine and the remote
 * control's token, and takes at most one scene argument. It then prepares the window platform,
 * makes the QApplication, starts the app, and optionally opens the program output once OpenGL is
 * ready and starts the remote control before the event loop runs. Help and version only print.
 * Errors are printed on stderr and return the exit statuses the help lists: 1 for failures, 2 for
 * usage.
 */
#include "CommandLine.h"

#include "CMainFrame.h"
#include "CVelmoraApp.h"
#include "CVelmoraView.h"
#include "ControlAccess.h"
#include "ControlAddress.h"
#include "ControlServer.h"
#include "CommandOptions.h"
#include "DialogCommand.h"
#include "NearestWord.h"
#include "WindowPlatform.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// Returned for no display, a failed start or a remote control that cannot listen.
constexpr int kExitFailure = 1;
// Returned for bad options, a bad token, a missing screen or a stray argument.
constexpr int kExitUsage = 2;

// The words a mistyped argument is matched against for the "did you mean" hint.
const std::vector<std::string> kCommands = {"render", "dialog", "screenshot", "--help", "--version"};

// The window's own options; every command also takes --help and --version.
const std::vector<OptionSpec> kWindowOptions = {
    {{"control"}, "[ADDRESS:]PORT", {"open the window with its remote control on"}},
    {{"control-token-file"}, "FILE", {"the remote control's token: the file's first line"}},
    {{"control-token"}, "TOKEN", {"the token itself (every user can see it)"}},
    {{"media"}, "DIR", {"a folder whose files the remote control may name", "(repeatable)"}},
    {{"program-output"}, "SCREEN", {"open the window and the program output on SCREEN"}},
};

// Its two %s are the dialog names and the options help, built from the same kWindowOptions the
// parser uses, so the help lists exactly what the window accepts.
void printHelp()
{
    std::printf(
        "velmora: 3D text logos, lines of a text file and a looping video clip over a\n"
        "720 by 576 stage, 25 frames a second.\n"
        "\n"
        "usage: velmora [SCENE]              open the titler window, on a scene file\n"
        "       velmora render SCENE -o OUTPUT [options]\n"
        "                                     draw a scene file without a window\n"
        "       velmora dialog NAME -o OUTPUT.png\n"
        "                                     save a picture of a dialog, no display needed\n"
        "       velmora screenshot SCENE -o OUTPUT.png [--frames N] [--stats]\n"
        "                                     save a picture of the window on a scene\n"
        "       velmora --control [ADDRESS:]PORT [--control-token-file FILE] [--media DIR]... [SCENE]\n"
        "                                     open the window with its remote control on\n"
        "       velmora --program-output SCREEN [SCENE]\n"
        "                                     open the window and the program output\n"
        "       velmora --help, -h            show this help\n"
        "       velmora --version             show the version\n"
        "\n"
        "velmora render --help explains the render's options, outputs and exit\n"
        "statuses, and the scene file's keys with an example.\n"
        "\n"
        "velmora dialog saves a picture of a dialog, opened as its command opens it\n"
        "on a new scene. NAME: %s\n"
        "\n"
        "velmora screenshot opens the window on a scene file, lets N frames run (25\n"
        "by default), saves a picture of the whole window and exits without saving\n"
        "anything. It needs a display, as the window does (xvfb-run gives one).\n"
        "--stats writes how long the window's frames took on stderr.\n"
        "\n"
        "In the window, the logo, text file and background menus put things on the\n"
        "stage, and File saves, opens and renders scene files. Keys: S spin control, E\n"
        "editLogo, Home Reset Camera. Drag over the stage with the left button to\n"
        "rotate the camera, with the right button to pan, with both to zoom.\n"
        "Help > Keys and Mouse shows them all.\n"
        "\n"
        "--control starts the remote control: an HTTP API over the scene, in the\n"
        "scene file's JSON, and a control panel for a browser at its address. It\n"
        "listens on 127.0.0.1 unless ADDRESS is given (0.0.0.0 for every network);\n"
        "any other address needs a token of 16 characters or more: the first line\n"
        "of --control-token-file FILE, or VELMORA_CONTROL_TOKEN, or made up and\n"
        "printed at start (--control-token TOKEN works too, but every user of the\n"
        "computer can read it). Port 0 lets the system choose one. Requests may\n"
        "name files only in the scene's folder and the folders given with --media\n"
        "DIR. View > Remote Control... shows the address, or starts it from the\n"
        "window.\n"
        "\n"
        "--program-output opens a borderless, full-screen window on SCREEN (its\n"
        "number from 0, or its name) showing the stage alone, as velmora render\n"
        "frames it; View > Program Output opens and closes it, Escape closes it.\n"
        "\n"
        "Options of the window:\n"
        "%s"
        "\n"
        "Exit status:\n"
        "  0  the window was closed, or the render or picture is done\n"
        "  1  no display to open the window on (velmora render needs none), or an\n"
        "     output that cannot be written, or an encoder failure\n"
        "  2  bad usage (an unknown option or dialog), or a bad scene file for\n"
        "     velmora render or velmora screenshot\n"
        "  130 and up: a render interrupted by a signal (128 + the signal)\n"
        "\n"
        "Environment: VELMORA_TRACE=1 traces font lookups on stderr; QT_QPA_PLATFORM\n"
        "picks Qt's window system; VELMORA_CONTROL_TOKEN is the remote control's token.\n",
        DialogCommandNames().c_str(), CommandOptions("velmora", kWindowOptions).optionsHelp().c_str());
}

// Arguments starting with '-' are called options, others arguments. The hint appears only when
// NearestWord returns a word. The result is always the usage status.
int unknownArgument(const std::string& argument)
{
    const std::string nearest = NearestWord(argument, kCommands);
    const std::string hint = nearest.empty() ? std::string() : "; did you mean " + nearest + "?";
    std::fprintf(stderr, "velmora: unknown %s %s%s (see velmora --help)\n",
                 argument.starts_with('-') ? "option" : "argument", argument.c_str(), hint.c_str());
    return kExitUsage;
}

// A screen by its number in Qt's list (from 0) or its name ("HDMI-1").
QScreen* findScreen(const std::string& which)
{
    // Names are tried first, so a screen whose name is all digits is found by name before any
    // index.
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        if (screen->name().toStdString() == which)
            return screen;
    }
    std::size_t number = 0;
    // The whole string must be digits: "1x" and "-1" are rejected, as is an index past the last
    // screen.
    const auto [end, ec] = std::from_chars(which.data(), which.data() + which.size(), number);
    if (which.empty() || ec != std::errc() || end != which.data() + which.size()
        || number >= static_cast<std::size_t>(screens.size()))
        return nullptr;
    return screens[static_cast<qsizetype>(number)];
}

std::string screenList()
{
    std::string list;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i)
        list += (i ? ", " : "") + std::to_string(i) + " (" + screens[i]->name().toStdString() + ")";
    return list;
}

// The first line of a token file, without the spaces around it.
std::optional<std::string> readToken(const std::string& path, std::string& problem)
{
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line)) {
        problem = file ? "is empty" : std::string("cannot be read: ") + std::strerror(errno);
        return std::nullopt;
    }
    // Spaces, tabs and a CR are trimmed, so a CRLF file's "  abc \r" gives "abc"; a first line of
    // blanks only counts as empty.
    const std::size_t first = line.find_first_not_of(" \t\r");
    const std::size_t last = line.find_last_not_of(" \t\r");
    if (first == std::string::npos) {
        problem = "its first line is empty";
        return std::nullopt;
    }
    return line.substr(first, last - first + 1);
}

int noDisplay(const std::string& why)
{
    std::fprintf(stderr,
                 "velmora: no display found (%s); velmora render draws scenes without one (see velmora --help)\n",
                 why.c_str());
    return kExitFailure;
}

}

int RunHelpCommand()
{
    printHelp();
    return 0;
}

int RunVersionCommand()
{
    std::fputs(VersionText().c_str(), stdout);
    return 0;
}

int RunWindowCommand(int argc, char** argv)
{
    CommandOptions options("velmora", kWindowOptions);
    // parse returns an empty string on success and the problem's wording otherwise.
    if (const std::string problem = options.parse(std::vector<std::string>(argv + 1, argv + argc)); !problem.empty()) {
        std::fprintf(stderr, "velmora: %s (see velmora --help)\n", problem.c_str());
        return kExitUsage;
    }
    if (options.helpAsked())
        return RunHelpCommand();
    if (options.versionAsked())
        return RunVersionCommand();
    const std::vector<std::string>& arguments = options.positional();
    std::optional<ControlAddress> control;
    std::optional<std::string> token;
    const std::optional<std::string> programScreen = options.value("program-output");
    // The token file is read after this, so when both options are given, the file's token wins.
    if (const auto given = options.value("control-token")) {
        std::fprintf(stderr, "velmora: warning: --control-token shows the token to every user of this computer; "
                             "--control-token-file or VELMORA_CONTROL_TOKEN keep it to you\n");
        token = given;
    }
    if (const auto file = options.value("control-token-file")) {
        std::string problem;
        token = readToken(*file, problem);
        if (!token) {
            std::fprintf(stderr, "velmora: --control-token-file: %s: %s\n", file->c_str(), problem.c_str());
            return kExitUsage;
        }
    }
    std::vector<std::string> media;
    for (const std::string& folder : options.values("media")) {
        std::error_code failure;
        if (!std::filesystem::is_directory(folder, failure)) {
            std::fprintf(stderr, "velmora: --media: %s is not a folder\n", folder.c_str());
            return kExitUsage;
        }
        // Folders are kept absolute and lexically normalised, so "./clips/../media" from the
        // working directory becomes that directory's media folder.
        media.push_back(std::filesystem::absolute(folder).lexically_normal().string());
    }
    if (const auto address = options.value("control")) {
        control = ControlAddress::Parse(*address);
        if (!control) {
            std::fprintf(stderr, "velmora: --control: expected [ADDRESS:]PORT, for example 8080 or 0.0.0.0:8080, not %s\n",
                         address->c_str());
            return kExitUsage;
        }
    }
    // This is checked before VELMORA_CONTROL_TOKEN is read, so the variable alone, without
    // --control, is no error.
    if ((token || !media.empty()) && !control) {
        std::fprintf(stderr, "velmora: %s needs --control (see velmora --help)\n",
                     token ? "the control token" : "--media");
        return kExitUsage;
    }
    // The variable is used only when no option gave a token and the control is on; an empty value
    // is ignored.
    if (const char* given = std::getenv("VELMORA_CONTROL_TOKEN"); !token && control && given && *given)
        token = given;
    // The length applies to a token from any source; a made-up token is created after this check.
    if (token && token->size() < ControlAccess::kShortestToken) {
        std::fprintf(stderr, "velmora: the control token is shorter than %zu characters\n", ControlAccess::kShortestToken);
        return kExitUsage;
    }
    // Another address than this computer's own is reached from other
    // computers: it never goes without a token.
    const bool madeUpToken = control && !token && !control->address.isLoopback();
    // On a loopback address without a token, token stays empty and the control starts with ""
    // below.
    if (madeUpToken)
        token = ControlAccess::NewToken();

    std::string scene;
    if (!arguments.empty()) {
        const std::string& first = arguments[0];
        // Only one scene may be named; the second argument is the one reported.
        if (arguments.size() > 1)
            return unknownArgument(arguments[1]);
        // A word close to a command that names no file is a mistyped command.
        std::error_code ignored;
        if (!std::filesystem::exists(first, ignored) && !NearestWord(first, kCommands).empty())
            return unknownArgument(first);
        // A file that exists is opened even if its name is close to a command.
        scene = first;
    }

    // Must run before the QApplication below, since Qt reads QT_QPA_PLATFORM as it is constructed.
    if (const std::string why = windowPlatform::Prepare(); !why.empty())
        return noDisplay(why);
    QApplication application(argc, argv);
    // Only now is the platform Qt landed on known.
    if (const std::string why = windowPlatform::Unreached(); !why.empty())
        return noDisplay(why);
    CVelmoraApp theApp;
    if (!theApp.InitInstance(scene))
        return kExitFailure;
    if (programScreen) {
        // Screens are looked up only now, because Qt's screen list exists only once the
        // QApplication does.
        QScreen* screen = findScreen(*programScreen);
        if (!screen) {
            std::fprintf(stderr, "velmora: --program-output: no screen %s; the screens are %s\n", programScreen->c_str(),
                         screenList().c_str());
            return kExitUsage;
        }
        // The stage draws once the window is on the screen.
        auto* wait = new QTimer(theApp.mainFrame());
        // The timer fires every 50 ms and waits only while a view exists without ready OpenGL;
        // once it goes ahead, it schedules its own deletion and opens the output once.
        QObject::connect(wait, &QTimer::timeout, theApp.mainFrame(), [&theApp, screen, wait] {
            CVelmoraView* view = theApp.mainFrame()->view();
            if (view && !view->glReady())
                return;
            wait->deleteLater();
            if (!theApp.mainFrame()->OpenProgramOutput(screen))
                std::fprintf(stderr, "velmora: --program-output: there is no OpenGL to draw it with\n");
        });
        wait->start(50);
    }
    if (control) {
        std::string reason;
        // A failure here ends the program with status 1 before the event loop runs.
        if (!theApp.mainFrame()->StartRemoteControl(*control, token.value_or(""), media, reason)) {
            std::fprintf(stderr, "velmora: --control: cannot listen at %s: %s\n", control->url().c_str(), reason.c_str());
            return kExitFailure;
        }
        // The one place a made-up token is told: the link to the panel
        // carries it after the #, which the browser keeps to itself.
        const std::string url = theApp.mainFrame()->remoteControl()->address().url();
        std::printf("velmora: remote control at %s%s\n", url.c_str(), madeUpToken ? ("#token=" + *token).c_str() : "");
        std::fflush(stdout);
    }
    // The event loop runs until the window is closed, and its result is the exit status.
    return application.exec();
}
