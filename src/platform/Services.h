#pragma once

#include <optional>
#include <string>
#include <vector>

enum class SaveAnswer { Save, Discard, Cancel };

// The services a host gives the shell and the dialogs: message boxes,
// the file-open dialog and the list of installed font families. The
// window shows real dialogs, the headless renderer writes warnings to
// stderr, and tests record what was asked.
class Services {
public:
    virtual ~Services() = default;

    // An OK-only message box; returns when dismissed. An empty caption
    // gives the host's default caption.
    virtual void messageBox(const std::string& text, const std::string& caption) = 0;

    // A file-open dialog. filter is "Description|pattern|...||"; returns
    // the chosen file's full path, or nothing when cancelled.
    virtual std::optional<std::string> openFile(const std::string& defaultExtension,
                                                const std::string& initialName,
                                                const std::string& filter) = 0;

    // A file-save dialog, asking before it replaces a file; returns the
    // chosen path, or nothing when cancelled. The file type shown at first
    // is the initial name's; a name typed without an extension gets the
    // extension of the type shown (defaultExtension while that type has
    // none), and a name chosen under a numbered type (*%04d.png) gets the
    // frame number.
    virtual std::optional<std::string> saveFile(const std::string& defaultExtension, const std::string& initialName,
                                                const std::string& filter) = 0;

    // Asks whether to save changes before they would be lost: text is the
    // question, answered with Save, Discard or Cancel.
    virtual SaveAnswer askToSave(const std::string& text, const std::string& caption) = 0;

    // Asks whether to replace an existing file: text is the question,
    // answered Yes or No. Where nobody can answer, nothing is replaced.
    virtual bool askToReplace(const std::string& text, const std::string& caption)
    {
        (void)text;
        (void)caption;
        return false;
    }

    // Family names of the installed outline fonts, each once.
    virtual std::vector<std::string> fontFamilies() = 0;
};

// The services of this process's host. There is always one: until a host
// installs its own, messages go to stderr and dialogs are cancelled.
Services& CurrentServices();
// Borrows services; null puts the stderr fallback back.
void SetCurrentServices(Services* services);
