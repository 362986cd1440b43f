/*
 * Records a font file's device, inode, size and times from stat, so that a later stamp can show
 * whether the file changed. When stat fails, only path is set.
 */
#include "FaceFileStamp.h"

#include <sys/stat.h>

namespace {

long long nanoseconds(const timespec& time)
{
    return static_cast<long long>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
}

}

FaceFileStamp StampFaceFile(const std::string& path)
{
    FaceFileStamp stamp;
    stamp.path = path;
    struct stat info {};
    bool found = ::stat(path.c_str(), &info) == 0;
    if (!found) {
        // A path that does not exist is retried with its text before the last '#'.
        const std::size_t hash = path.rfind('#');
        found = hash != std::string::npos && ::stat(path.substr(0, hash).c_str(), &info) == 0;
    }
    if (!found)
        return stamp;
    stamp.device = static_cast<unsigned long long>(info.st_dev);
    stamp.inode = static_cast<unsigned long long>(info.st_ino);
    stamp.size = static_cast<long long>(info.st_size);
    stamp.modified = nanoseconds(info.st_mtim);
    stamp.changed = nanoseconds(info.st_ctim);
    return stamp;
}
