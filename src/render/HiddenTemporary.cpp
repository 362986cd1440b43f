#include "HiddenTemporary.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kFileMark[] = ".velmora-";
constexpr char kFolderMark[] = ".velmora-frames-";
constexpr char kRandom[] = "-XXXXXX";

// A name is at most NAME_MAX bytes; cut at a character's start.
std::string fitting(const std::string& name, std::size_t room)
{
    if (name.size() <= room)
        return name;
    std::size_t end = room;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

// The process id in a temporary's name after its mark: digits, a dash and
// at least one more character. 0 when the name is not one of ours.
pid_t ownerOf(const std::string& name)
{
    std::size_t at = 0;
    if (name.starts_with(kFolderMark))
        at = sizeof kFolderMark - 1;
    else if (const std::size_t mark = name.rfind(kFileMark); name.starts_with('.') && mark != std::string::npos && mark > 0)
        at = mark + sizeof kFileMark - 1;
    else
        return 0;
    const std::size_t dash = name.find('-', at);
    if (dash == std::string::npos || dash == at || dash + 1 >= name.size() || dash - at > 9)
        return 0;
    for (std::size_t i = at; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
    }
    return static_cast<pid_t>(std::atol(name.substr(at, dash - at).c_str()));
}

}

bool HiddenTemporary::MakeFile(const std::string& path, std::string& temporary)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string tail = kFileMark + std::to_string(getpid()) + kRandom;
    std::string pattern = folder + "." + fitting(name, NAME_MAX - 1 - tail.size()) + tail;
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;
    // mkstemp makes the file private; the output gets the mode any new
    // file gets, so that others can read what was rendered for them. The
    // mask can only be read by setting it.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    temporary = pattern;
    return true;
}

bool HiddenTemporary::MakeFolder(const std::string& folder, std::string& temporary)
{
    std::string pattern = (folder.empty() ? std::string() : folder + "/") + kFolderMark + std::to_string(getpid()) + kRandom;
    if (!mkdtemp(pattern.data()))
        return false;
    temporary = pattern;
    return true;
}

void HiddenTemporary::Sweep(const std::string& folder, std::chrono::seconds age)
{
    namespace fs = std::filesystem;
    std::error_code failure;
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : fs::path(folder), failure);
    if (failure)
        return;
    const std::time_t before = std::time(nullptr) - static_cast<std::time_t>(age.count());
    for (; entries != fs::directory_iterator(); entries.increment(failure)) {
        if (failure)
            return;
        const std::string name = entries->path().filename().string();
        const pid_t owner = ownerOf(name);
        if (owner <= 0 || owner == getpid())
            continue;
        struct stat info {};
        if (lstat(entries->path().c_str(), &info) != 0 || info.st_mtime > before)
            continue;
        // A process that is there, whoever's, may still be writing it.
        if (kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        std::error_code ignored;
        if (S_ISDIR(info.st_mode) && name.starts_with(kFolderMark))
            fs::remove_all(entries->path(), ignored);
        else if (S_ISREG(info.st_mode) && !name.starts_with(kFolderMark))
            fs::remove(entries->path(), ignored);
    }
}
