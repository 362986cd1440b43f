#pragma once

#include <string>

// The document holds nothing: the scene lives only while the program
// runs. New, Open, Save and Save As change only its name and title.
class CVelmoraDoc {
public:
    void OnNewDocument();
    // Takes the name of path; reads nothing from it. False when the file
    // cannot be opened for reading.
    bool OnOpenDocument(const std::string& path);
    // Writes an empty file at path. False when it cannot be written.
    bool OnSaveDocument(const std::string& path);

    const std::string& GetPathName() const { return m_pathName; }
    // The file name without its folder, or "Untitled".
    std::string GetTitle() const;

private:
    std::string m_pathName;
};
