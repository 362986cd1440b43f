#include "FontOpenReport.h"

#include "Services.h"

void FontOpenReport::opened(const std::string& path)
{
    if (path == m_lastFailed)
        m_lastFailed.clear();
}

void FontOpenReport::failed(const std::string& path, const std::string& why)
{
    if (path == m_lastFailed)
        return;
    m_lastFailed = path;
    m_pending = why.empty() ? path : path + ": " + why;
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
