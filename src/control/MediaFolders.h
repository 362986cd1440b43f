#pragma once

#include <QJsonObject>

#include <filesystem>
#include <string>
#include <vector>

// The folders whose files the remote control may name: the scene's own
// folder and those the operator adds. A path is judged as the system
// would open it, symbolic links followed, before anything opens it.
class MediaFolders {
public:
    explicit MediaFolders(std::vector<std::string> extra = {});

    // The folders, links resolved, base (the scene's folder; empty for an
    // untitled stage, which has none) first.
    std::vector<std::filesystem::path> folders(const std::string& base) const;
    // Empty when path (relative paths from base) may be named; otherwise
    // why not, in a few words.
    std::string refusal(const std::string& path, const std::string& base) const;
    // The fonts, clips and text files in the folders, as a scene would
    // name them from base: {"folders": [...], "fonts": [...], "clips": [...], "texts": [...]}.
    QJsonObject list(const std::string& base) const;

    // The most files listed, and how deep into folders the list looks.
    static constexpr int kMostListed = 2000;
    static constexpr int kListDepth = 4;

private:
    std::vector<std::string> m_extra;
};
