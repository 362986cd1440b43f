/*
 * Answers service calls with no user present: messages become deduplicated stderr warnings, file
 * dialogs return no path, save questions return Cancel, and font families come from the outline
 * font list.
 */
#include "ConsoleServices.h"

#include "FontFamilies.h"

#include <cstdio>

void ConsoleServices::messageBox(const std::string& text, const std::string& caption)
{
    const std::string line = caption.empty() ? text : caption + ": " + text;
    // insert reports false for a line seen before, which is then dropped. The caption is part of
    // the line, so the same text under two captions prints twice.
    if (!m_shown.insert(line).second)
        return;
    std::fprintf(stderr, "velmora: warning: %s\n", line.c_str());
}

std::optional<std::string> ConsoleServices::openFile(const std::string&, const std::string&, const std::string&)
{
    return std::nullopt;
}

std::optional<std::string> ConsoleServices::saveFile(const std::string&, const std::string&, const std::string&)
{
    return std::nullopt;
}

// Nobody can answer, so nothing is thrown away.
SaveAnswer ConsoleServices::askToSave(const std::string&, const std::string&)
{
    return SaveAnswer::Cancel;
}

std::vector<std::string> ConsoleServices::fontFamilies()
{
    return OutlineFontFamilies();
}
