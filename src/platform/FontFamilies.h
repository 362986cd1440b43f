#pragma once

#include <string>
#include <vector>

// Every family name of the installed outline fonts (TrueType, CFF, Type 1),
// each once, in byte order.
std::vector<std::string> OutlineFontFamilies();
