#include "WholeFile.h"

#include "SystemReason.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// "16 MiB", "512 KiB", "100 bytes".
std::string byteSizeText(std::size_t bytes)
{
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

WholeFile failed(WholeFile::Failure failure, int error = 0)
{
    WholeFile file;
    file.failure = failure;
    file.error = error;
    return file;
}

// Reads to the end, stopping one byte past the limit. A stream that may
// never end stops at a signal, which the caller may have been sent to
// stop it.
WholeFile readAll(int fd, std::size_t limit, std::size_t expected, bool stream = false)
{
    WholeFile file;
    file.bytes.reserve(std::min(expected, limit) + 1);
    char buffer[1 << 16];
    for (;;) {
        const std::size_t room = limit + 1 - file.bytes.size();
        const ssize_t count = ::read(fd, buffer, std::min(room, sizeof buffer));
        if (count < 0 && errno == EINTR && !stream)
            continue;
        if (count < 0)
            return failed(WholeFile::Failure::System, errno);
        if (count == 0)
            return file;
        file.bytes.append(buffer, static_cast<std::size_t>(count));
        if (file.bytes.size() > limit)
            return failed(WholeFile::Failure::TooLarge);
    }
}

}

std::string WholeFile::reason(std::size_t limit, const std::string& kind) const
{
    switch (failure) {
    case Failure::System:
        return SystemReason(error);
    case Failure::NotAFile:
        return "not a regular file";
    case Failure::TooLarge:
        return "larger than the " + byteSizeText(limit) + " allowed for " + kind;
    case Failure::None:
        break;
    }
    return {};
}

WholeFile ReadWholeFile(const std::string& path, std::size_t limit)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never
    // come; the descriptor is only read once it is known to be a file.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
        return failed(WholeFile::Failure::System, errno);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        return failed(WholeFile::Failure::System, errno);
    if (S_ISDIR(info.st_mode))
        return failed(WholeFile::Failure::System, EISDIR);
    if (!S_ISREG(info.st_mode))
        return failed(WholeFile::Failure::NotAFile);
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > limit)
        return failed(WholeFile::Failure::TooLarge);
    return readAll(file.fd, limit, static_cast<std::size_t>(info.st_size));
}

WholeFile ReadWholeStream(int descriptor, std::size_t limit)
{
    return readAll(descriptor, limit, 0, true);
}
