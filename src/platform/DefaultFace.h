#pragma once

#include <string>

// The face that logos and text use until the user picks one: Liberation
// Sans, metric-compatible with the face the titler was designed around.
// Looked up once; later calls give the same answer. fontDir is the face's
// folder with a trailing slash, fontFile its file name. False, with both
// empty, only when no TrueType font is installed at all.
bool FindDefaultFace(std::string& fontDir, std::string& fontFile);

// The regular face of family; where it is not installed, fontconfig's best
// TrueType match for "sans-serif" stands in.
bool FindTrueTypeFace(const std::string& family, std::string& fontDir, std::string& fontFile);
