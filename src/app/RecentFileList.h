#pragma once

#include <QString>
#include <QStringList>

// The most-recently-used file list of the File menu, kept in the settings
// under "Recent File List" as File1, File2, ... (newest first).
class RecentFileList {
public:
    explicit RecentFileList(int size) : m_size(size) {}

    void ReadList();
    void WriteList() const;
    // Puts path first, removing an older entry for it and the oldest
    // entry beyond the list's size.
    void Add(const QString& path);
    void Remove(int index);
    const QStringList& entries() const { return m_entries; }

private:
    int m_size;
    QStringList m_entries;
};
