#pragma once

#include <string>
#include <vector>

// One entry of a file-dialog filter: a description and its patterns,
// separated by ";" as in "*.avi;*.mov".
struct FileFilterEntry {
    std::string description;
    std::string patterns;
};

// Splits "Avi files (*.avi)|*.avi|All files (*.*)|*.*||" into its pairs.
// Parsing stops at the "||" end mark or at a description without a
// pattern.
std::vector<FileFilterEntry> ParseFileFilter(const std::string& filter);

// The same filter in Qt's form: "Avi files (*.avi);;All files (*)".
// "*.*" means every file, with or without an extension.
std::string QtFileFilter(const std::string& filter);
