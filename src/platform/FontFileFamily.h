#pragma once

#include <string>

// The family an installed font file is known by: the first family name of
// the face that opening the file by path gives (face 0). Empty when no
// installed font has that path.
std::string InstalledFontFamily(const std::string& path);
