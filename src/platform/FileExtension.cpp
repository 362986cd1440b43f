/*
 * Lower-cases the text after the last dot of the path's final part; a dot only in a folder name
 * gives empty ("a.b/c"), and "x.tar.gz" gives "gz".
 */
#include "FileExtension.h"

#include <algorithm>
#include <cctype>

std::string LowerExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}
