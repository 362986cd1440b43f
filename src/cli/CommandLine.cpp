#include "CommandLine.h"

#include "CVelmoraApp.h"
#include "DialogCommand.h"
#include "NearestWord.h"
#include "WindowPlatform.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const std::vector<std::string> kCommands = {"render", "dialog", "screenshot", "--help", "--version"};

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
        "Exit status:\n"
        "  0  the window was closed, or the render or picture is done\n"
        "  1  no display to open the window on (velmora render needs none), or an\n"
        "     output that cannot be written, or an encoder failure\n"
        "  2  bad usage (an unknown option or dialog), or a bad scene file for\n"
        "     velmora render or velmora screenshot\n"
        "  130 and up: a render interrupted by a signal (128 + the signal)\n"
        "\n"
        "Environment: VELMORA_TRACE=1 traces font lookups on stderr; QT_QPA_PLATFORM\n"
        "picks Qt's window system.\n",
        DialogCommandNames().c_str());
}

int unknownArgument(const std::string& argument)
{
    const std::string nearest = NearestWord(argument, kCommands);
    const std::string hint = nearest.empty() ? std::string() : "; did you mean " + nearest + "?";
    std::fprintf(stderr, "velmora: unknown %s %s%s (see velmora --help)\n",
                 argument.starts_with('-') ? "option" : "argument", argument.c_str(), hint.c_str());
    return kExitUsage;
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
    std::printf("velmora 1.0\n");
    return 0;
}

int RunWindowCommand(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string scene;
    if (!arguments.empty()) {
        const std::string& first = arguments[0];
        if (first.starts_with('-'))
            return unknownArgument(first);
        if (arguments.size() > 1)
            return unknownArgument(arguments[1]);
        // A word close to a command that names no file is a mistyped command.
        std::error_code ignored;
        if (!std::filesystem::exists(first, ignored) && !NearestWord(first, kCommands).empty())
            return unknownArgument(first);
        scene = first;
    }

    if (const std::string why = windowPlatform::Prepare(); !why.empty())
        return noDisplay(why);
    QApplication application(argc, argv);
    if (const std::string why = windowPlatform::Unreached(); !why.empty())
        return noDisplay(why);
    CVelmoraApp theApp;
    if (!theApp.InitInstance(scene))
        return kExitFailure;
    return application.exec();
}
