/*
 * Decides which files a remote request may name, and lists the media in those folders. folders
 * resolves the operator's folders and puts the scene's own folder first. refusal resolves a path,
 * following links wherever the path exists, and checks it against the system trees, the file type
 * and then folders. list walks each folder within a depth and count limit, filtering every file
 * through refusal so that links pointing outside are dropped.
 */
#include "MediaFolders.h"

#include <QJsonArray>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// The system's own trees: reading in them tells about the machine, not the title.
constexpr std::array<std::string_view, 3> kSystemTrees = {"/proc", "/sys", "/dev"};

bool within(const fs::path& path, const fs::path& folder)
{
    // Both paths should already be resolved. /m/a/b.ttf under /m gives "a/b.ttf" (within), while
    // /mx/f gives "../mx/f" (not within). A folder compared with itself gives ".", which counts as
    // within.
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

fs::path resolved(const fs::path& path)
{
    std::error_code failure;
    // weakly_canonical follows links for the part of the path that exists; on error, lexical
    // normalisation follows none.
    fs::path canonical = fs::weakly_canonical(path, failure);
    return failure ? path.lexically_normal() : canonical;
}

const char* kindOf(const fs::path& file)
{
    std::string extension = file.extension().string();
    // Lowercased, so ".TTF" counts as a font; an unknown extension gives nullptr, and list skips
    // the file.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    static const std::set<std::string> fonts = {".ttf", ".otf", ".ttc", ".pfb", ".pfa"};
    static const std::set<std::string> clips = {".mp4", ".mkv", ".mov", ".avi", ".webm", ".mpg", ".mpeg", ".m4v", ".ts", ".nut", ".gif"};
    static const std::set<std::string> texts = {".txt", ".text"};
    if (fonts.contains(extension))
        return "fonts";
    if (clips.contains(extension))
        return "clips";
    if (texts.contains(extension))
        return "texts";
    return nullptr;
}

}

MediaFolders::MediaFolders(std::vector<std::string> extra)
    : m_extra(std::move(extra))
{
}

std::vector<fs::path> MediaFolders::folders(const std::string& base) const
{
    std::vector<fs::path> found;
    for (const std::string& folder : m_extra) {
        // An empty folder entry means the working directory; entries that resolve to the same
        // folder are kept once.
        const fs::path path = resolved(fs::absolute(folder.empty() ? "." : folder));
        if (std::find(found.begin(), found.end(), path) == found.end())
            found.push_back(path);
    }
    // An untitled stage has no folder of its own.
    if (base.empty())
        return found;
    const fs::path own = resolved(fs::absolute(base));
    // The scene's folder is removed from the operator's list before going first, so it appears
    // only once.
    found.erase(std::remove(found.begin(), found.end(), own), found.end());
    found.insert(found.begin(), own);
    return found;
}

std::string MediaFolders::refusal(const std::string& path, const std::string& base) const
{
    fs::path given(path);
    // A relative path is taken from base, or from the working directory for an untitled stage.
    if (given.is_relative())
        given = fs::path(base.empty() ? "." : base) / given;
    const fs::path real = resolved(fs::absolute(given));
    for (std::string_view tree : kSystemTrees) {
        if (real == fs::path(tree) || within(real, fs::path(tree)))
            return "is a system file (under " + std::string(tree) + ")";
    }
    std::error_code failure;
    const fs::file_status status = fs::status(real, failure);
    // fs::status follows links. A path that does not exist is not refused here and is judged only
    // by which folder it falls in.
    if (fs::exists(status) && !fs::is_regular_file(status))
        return fs::is_directory(status) ? "is a folder" : "is not a plain file (a device, pipe or socket)";
    for (const fs::path& folder : folders(base)) {
        if (within(real, folder))
            return {};
    }
    return "is outside the media folders";
}

QJsonObject MediaFolders::list(const std::string& base) const
{
    const std::vector<fs::path> roots = folders(base);
    const fs::path own = base.empty() ? fs::path() : roots.front();
    QJsonObject found;
    QJsonArray shown;
    for (const fs::path& root : roots)
        shown.append(QString::fromStdString(root.string()));
    found.insert(QStringLiteral("folders"), shown);
    std::map<std::string, std::set<std::string>> files;
    int listed = 0;
    for (const fs::path& root : roots) {
        std::error_code failure;
        fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, failure);
        // The loop stops at the first iteration error, or after kMostListed files counted across
        // all roots together.
        for (; !failure && walk != fs::recursive_directory_iterator() && listed < kMostListed; walk.increment(failure)) {
            // A folder reached at depth kListDepth is listed but not entered; depth 0 is a root's
            // direct children.
            if (walk.depth() >= kListDepth)
                walk.disable_recursion_pending();
            const char* kind = kindOf(walk->path());
            std::error_code ignored;
            if (!kind || !walk->is_regular_file(ignored))
                continue;
            // What a link stands for must be inside the folders too.
            if (!refusal(walk->path().string(), base).empty())
                continue;
            const fs::path& path = walk->path();
            // Files under the scene's folder are named relative to it, as a scene names them, and
            // other files by absolute path; each std::set sorts and removes duplicates.
            files[kind].insert(!own.empty() && within(path, own) ? path.lexically_relative(own).string() : path.string());
            ++listed;
        }
    }
    // Every kind gets a key, even when no files of that kind were found.
    for (const char* kind : {"fonts", "clips", "texts"}) {
        QJsonArray names;
        for (const std::string& name : files[kind])
            names.append(QString::fromStdString(name));
        found.insert(QLatin1String(kind), names);
    }
    return found;
}
