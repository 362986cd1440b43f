#pragma once

#include <string>
#include <vector>

// `velmora dialog NAME -o OUTPUT.png`: opens one of the program's dialogs
// as its command would open it on a fresh scene, saves a picture of it and
// exits, without needing a display. Returns the exit status: 0 done, 2 bad
// usage or an unknown dialog, 1 the picture could not be written; each
// failure is one line on stderr.
int RunDialogCommand(const std::vector<std::string>& arguments);

// The dialog names the command knows, comma-separated, for usage texts.
std::string DialogCommandNames();
