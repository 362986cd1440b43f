#pragma once

#include <string>
#include <vector>

// `velmora screenshot SCENE -o OUTPUT.png [--frames N] [--stats]`: opens
// the titler window on a scene file as `velmora SCENE` does, lets N frames
// of the window's 40 ms timer run (25 by default), saves a picture of the
// whole window (menus, stage and status bar) and exits, saving nothing.
// --stats writes how long the window's frames took on stderr. It needs a
// display, as the window does. Returns the exit status: 0 done; 1 no
// display or no OpenGL, or a picture that cannot be written; 2 bad usage or
// a scene that cannot be opened. Each failure is one line on stderr.
int RunScreenshotCommand(const std::vector<std::string>& arguments);
