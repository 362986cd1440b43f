/*
 * Dispatches on the first argument to a subcommand and hands it the remaining arguments. No
 * arguments, or an unknown first word, open the window with argc and argv unchanged.
 */
#include "CommandLine.h"
#include "DialogCommand.h"
#include "RenderCommand.h"
#include "ScreenshotCommand.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty()) {
        const std::string& first = arguments[0];
        const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
        if (first == "render")
            return RunRenderCommand(rest);
        if (first == "dialog")
            return RunDialogCommand(rest);
        if (first == "screenshot")
            return RunScreenshotCommand(rest);
        if (first == "--help" || first == "-h")
            return RunHelpCommand();
        if (first == "--version")
            return RunVersionCommand();
    }
    // Unknown words also end up here, so a mistyped subcommand opens the window rather than
    // failing.
    return RunWindowCommand(argc, argv);
}
