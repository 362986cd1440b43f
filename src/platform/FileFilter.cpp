/*
 * Converts a bar-separated dialog filter into Qt's form. ParseFileFilter cuts the string into
 * description and pattern pairs. QtFileFilter rewrites each pair as "Description (p1 p2)" and
 * joins the entries with ";;".
 */
#include "FileFilter.h"

std::vector<FileFilterEntry> ParseFileFilter(const std::string& filter)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < filter.size()) {
        const std::size_t bar = filter.find('|', start);
        const std::string field = filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        // An empty field is the "||" end mark, so nothing after it is read.
        if (field.empty())
            break;
        fields.push_back(field);
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::vector<FileFilterEntry> entries;
    // An odd count of fields leaves the last description without patterns, and it is dropped:
    // "A|*.a|B" gives one entry.
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
        entries.push_back({fields[i], fields[i + 1]});
    return entries;
}

std::string QtFileFilter(const std::string& filter)
{
    std::string result;
    for (const FileFilterEntry& entry : ParseFileFilter(filter)) {
        std::string patterns;
        std::size_t start = 0;
        for (;;) {
            const std::size_t semicolon = entry.patterns.find(';', start);
            std::string pattern = entry.patterns.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
            // Empty pieces from doubled or trailing semicolons are skipped, so "*.avi;;*.*"
            // becomes "*.avi *".
            if (pattern == "*.*")
                pattern.resize(1); // "*"
            if (!pattern.empty()) {
                if (!patterns.empty())
                    patterns += ' ';
                patterns += pattern;
            }
            if (semicolon == std::string::npos)
                break;
            start = semicolon + 1;
        }
        // Qt takes the patterns from the parentheses at the end of an entry,
        // so any shown there are replaced by the real ones.
        std::string description = entry.description;
        const std::size_t open = description.rfind(" (");
        // Only a parenthesised tail that ends the description is removed: "Avi files (*.avi)"
        // becomes "Avi files" before the rewritten patterns are added.
        if (open != std::string::npos && description.back() == ')')
            description.erase(open);
        if (!result.empty())
            result += ";;";
        result += description + " (" + patterns + ")";
    }
    return result;
}
