#pragma once

#include <string>
#include <vector>

// Families of the installed fonts whose format is TrueType, each once,
// in byte order of their names.
std::vector<std::string> TrueTypeFontFamilies();
