#pragma once

// velmora --help and --version.
int RunHelpCommand();
int RunVersionCommand();

// velmora [SCENE]: checks the arguments (a mistyped command is named as
// one), then opens the titler window and runs it until it closes.
int RunWindowCommand(int argc, char** argv);
