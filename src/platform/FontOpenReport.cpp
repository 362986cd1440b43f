#include "FontOpenReport.h"

#include "Services.h"
#include "SystemReason.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Why a file could not be read, in the system's words: opening it, or
// reading from it (a folder opens but does not read).
std::string unreadable(const std::string& path)
{
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return SystemReason(errno);
    char byte = 0;
    const ssize_t got = read(file, &byte, 1);
    const int reason = errno;
    close(file);
    if (got < 0)
        return SystemReason(reason);
    return got == 0 ? "the file is empty" : "it cannot be read";
}

}

void FontOpenReport::opened(const std::string& path)
{
    if (path == m_lastFailed)
        m_lastFailed.clear();
}

void FontOpenReport::failed(const std::string& path, const std::string& why)
{
    m_anyFailed = true;
    if (path == m_lastFailed)
        return;
    m_lastFailed = path;
    m_pending = path + ": " + (why.empty() ? unreadable(path) : why);
}

void FontOpenReport::post()
{
    if (!m_pending || m_showing)
        return;
    const std::string text = *m_pending;
    m_pending.reset();
    m_showing = true;
    // The path leads the text, with the host's default caption.
    CurrentServices().messageBox(text, "");
    m_showing = false;
}

void FontOpenReport::reset()
{
    m_lastFailed.clear();
    m_pending.reset();
    m_showing = false;
    m_anyFailed = false;
}

FontOpenReport& LogoFontReport()
{
    static FontOpenReport report;
    return report;
}

FontOpenReport& TextFontReport()
{
    static FontOpenReport report;
    return report;
}
