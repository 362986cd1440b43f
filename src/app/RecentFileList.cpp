/*
 * Holds up to m_size paths, newest first. ReadList and WriteList map them to the keys File1 to
 * FileN of one settings group. Add and Remove change only memory until WriteList is called.
 */
#include "RecentFileList.h"

#include <QSettings>

namespace {
const char* const kSection = "Recent File List";
}

void RecentFileList::ReadList()
{
    QSettings settings;
    m_entries.clear();
    settings.beginGroup(kSection);
    // Empty keys are skipped, so gaps close up: with File1 and File3 set, the list has two
    // entries.
    for (int i = 1; i <= m_size; ++i) {
        const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!path.isEmpty())
            m_entries.append(path);
    }
    settings.endGroup();
}

void RecentFileList::WriteList() const
{
    QSettings settings;
    settings.beginGroup(kSection);
    for (int i = 1; i <= m_size; ++i) {
        const QString key = QStringLiteral("File%1").arg(i);
        // Keys past the list's end are removed, so a shorter list leaves no stale entries behind.
        if (i <= m_entries.size())
            settings.setValue(key, m_entries[i - 1]);
        else
            settings.remove(key);
    }
    settings.endGroup();
}

void RecentFileList::Add(const QString& path)
{
    // Dropping every existing copy first means each path appears once.
    m_entries.removeAll(path);
    m_entries.prepend(path);
    while (m_entries.size() > m_size)
        m_entries.removeLast();
}

void RecentFileList::Remove(int index)
{
    // An index out of range is ignored.
    if (index >= 0 && index < m_entries.size())
        m_entries.removeAt(index);
}
