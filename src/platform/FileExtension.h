#pragma once

#include <string>

// The extension of the file path names, in lower case, without its dot;
// empty when the file name has none.
std::string LowerExtension(const std::string& path);
