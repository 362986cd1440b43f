#pragma once

#include <string>
#include <vector>

// `velmora render SCENE -o OUTPUT [options]`: draws a scene without a
// window and writes it out. Returns the exit status: 0 done, 2 bad usage
// or a bad scene file, 1 any other failure; each failure is one line on
// stderr.
int RunRenderCommand(const std::vector<std::string>& arguments);
