#pragma once

#include <optional>
#include <string>

// Tells the user about a font file that cannot be opened: its path, and
// why: the system's reason when the file cannot be read, or what is wrong
// with a file that is no font that can be used. Once for each
// path that fails, again only after that path has opened or another has
// failed. Frames note what happened; the host shows the message after the
// frame, never from inside the drawing, one message at a time.
class FontOpenReport {
public:
    void opened(const std::string& path);
    // why is empty where the file cannot be read; the system says why.
    void failed(const std::string& path, const std::string& why = {});

    // Shows the waiting message, if any, through the host's services.
    // Returns once it is dismissed; frames may go on meanwhile.
    void post();

    void reset();

    // Whether a font failed since the last reset, told or not.
    bool anyFailed() const { return m_anyFailed; }

private:
    std::string m_lastFailed;
    std::optional<std::string> m_pending;
    bool m_showing = false;
    bool m_anyFailed = false;
};

// The reports of the logo drawing and of the text drawing, apart so that
// a logo and a text failing on different files do not take turns.
FontOpenReport& LogoFontReport();
FontOpenReport& TextFontReport();
