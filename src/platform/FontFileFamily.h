#pragma once

#include <string>

// The family an installed font file is known by: the first family name of
// the face that opening the font file name gives (face 0 of a path, the
// numbered face of "path#N"). Empty when no installed font has that face.
std::string InstalledFontFamily(const std::string& path);
