#pragma once

#include "Services.h"

#include <set>

// Services without a person to answer: every distinct message is written
// once to stderr as a warning, and the file dialogs and questions are
// cancelled.
class ConsoleServices : public Services {
public:
    void messageBox(const std::string& text, const std::string& caption) override;
    std::optional<std::string> openFile(const std::string& defaultExtension, const std::string& initialName,
                                        const std::string& filter) override;
    std::optional<std::string> saveFile(const std::string& defaultExtension, const std::string& initialName,
                                        const std::string& filter) override;
    SaveAnswer askToSave(const std::string& text, const std::string& caption) override;
    std::vector<std::string> fontFamilies() override;

private:
    std::set<std::string> m_shown;
};
