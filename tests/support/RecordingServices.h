#pragma once

#include "Services.h"

#include <deque>

// Services that answer without a person: every message box is recorded,
// and the file dialogs and questions return the queued answers (nothing
// = Cancel).
class RecordingServices : public Services {
public:
    struct Message {
        std::string text;
        std::string caption;
    };
    struct FileRequest {
        std::string defaultExtension;
        std::string initialName;
        std::string filter;
    };

    RecordingServices() { SetCurrentServices(this); }
    ~RecordingServices() override { SetCurrentServices(nullptr); }

    void messageBox(const std::string& text, const std::string& caption) override;
    std::optional<std::string> openFile(const std::string& defaultExtension, const std::string& initialName,
                                        const std::string& filter) override;
    std::optional<std::string> saveFile(const std::string& defaultExtension, const std::string& initialName,
                                        const std::string& filter) override;
    SaveAnswer askToSave(const std::string& text, const std::string& caption) override;
    bool askToReplace(const std::string& text, const std::string& caption) override;
    std::vector<std::string> fontFamilies() override;

    std::vector<Message> messages;
    std::vector<FileRequest> fileRequests;
    std::deque<std::optional<std::string>> fileAnswers;
    // Questions asked, and the answers to give (none left = Cancel).
    std::vector<Message> questions;
    std::deque<SaveAnswer> saveAnswers;
    // Answers to askToReplace, which joins questions (none left = No).
    std::deque<bool> replaceAnswers;
};
