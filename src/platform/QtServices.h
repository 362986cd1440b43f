#pragma once

#include "Services.h"

class QWidget;

// Services of the titler window: Qt message boxes and file dialogs.
class QtServices : public Services {
public:
    // owner: the window message boxes belong to (borrowed, may be null).
    explicit QtServices(QWidget* owner = nullptr) : m_owner(owner) {}

    void setOwner(QWidget* owner) { m_owner = owner; }

    void messageBox(const std::string& text, const std::string& caption) override;
    std::optional<std::string> openFile(const std::string& defaultExtension, const std::string& initialName,
                                        const std::string& filter) override;
    std::optional<std::string> saveFile(const std::string& defaultExtension, const std::string& initialName,
                                        const std::string& filter) override;
    SaveAnswer askToSave(const std::string& text, const std::string& caption) override;
    bool askToReplace(const std::string& text, const std::string& caption) override;
    std::vector<std::string> fontFamilies() override;

private:
    QWidget* m_owner;
};
