#pragma once

#include <string>

// An installed outline face that has a glyph for code, chosen as desktop
// programs choose one: fontconfig's order of faces for the family (the
// family's own faces first, then those configured to stand in for it).
// False when no installed face has the character.
bool FindFallbackFace(const std::string& family, char32_t code, std::string& path, int& faceIndex);
