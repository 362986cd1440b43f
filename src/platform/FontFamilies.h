#pragma once

#include <string>
#include <vector>

// The names the installed outline fonts (TrueType, CFF, Type 1) are chosen
// by: every family name, and every face that is not its family's regular
// one with its style ("DejaVu Sans Bold", "Liberation Serif Bold Italic");
// each once, in byte order.
std::vector<std::string> OutlineFontFamilies();
