/*
 * Implements the host services with modal Qt dialogs that run inside each call. Captions fall back
 * to the application name. File filters in the pipe form are turned into Qt name filters. The save
 * dialog ties each filter to the ending of its first pattern so that it can pick the initial type,
 * set the suffix and add frame numbers.
 */
#include "QtServices.h"

#include "FileFilter.h"
#include "FontFamilies.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

void QtServices::messageBox(const std::string& text, const std::string& caption)
{
    // An empty caption takes the application's name.
    const QString title = caption.empty() ? QCoreApplication::applicationName() : QString::fromStdString(caption);
    QMessageBox box(QMessageBox::NoIcon, title, QString::fromStdString(text), QMessageBox::Ok, m_owner);
    box.exec();
}

std::optional<std::string> QtServices::openFile(const std::string& defaultExtension, const std::string& initialName,
                                                const std::string& filter)
{
    // The open dialog has no parent window, unlike the message boxes and the save dialog.
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    // QtFileFilter gives the filters joined by ";;", which are split into the list Qt expects.
    dialog.setNameFilters(QString::fromStdString(QtFileFilter(filter)).split(QStringLiteral(";;")));
    // A wildcard initial name only picks the filter, which the first entry does already.
    if (!initialName.empty() && initialName.find('*') == std::string::npos)
        dialog.selectFile(QString::fromStdString(initialName));
    // A cancel, or an accept with nothing selected, gives no path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

namespace {

// What a name of a filter's type ends with: "*%04d.png" gives "%04d.png",
// "*.mp4" gives ".mp4", "*" nothing.
QString endingOf(const std::string& patterns)
{
    // Only the first of several ";"-separated patterns counts. A lone "*" or an empty pattern
    // gives no ending.
    const std::string first = patterns.substr(0, patterns.find(';'));
    return first.size() > 1 && first[0] == '*' ? QString::fromStdString(first.substr(1)) : QString();
}

QString suffixOf(const QString& ending)
{
    // The text after the last dot. "%04d.png" gives "png", and an ending without a dot gives
    // nothing.
    const qsizetype dot = ending.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : ending.mid(dot + 1);
}

}

std::optional<std::string> QtServices::saveFile(const std::string& defaultExtension, const std::string& initialName,
                                                const std::string& filter)
{
    QFileDialog dialog(m_owner, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    const QStringList names = QString::fromStdString(QtFileFilter(filter)).split(QStringLiteral(";;"));
    dialog.setNameFilters(names);
    QStringList endings;
    // endings is filled index for index beside names. The loops below check both sizes before
    // using an index.
    for (const FileFilterEntry& entry : ParseFileFilter(filter))
        endings.append(endingOf(entry.patterns));

    // The type shown first is the one the initial name has (the longest
    // ending it matches), and a name typed without an ending gets the
    // ending of the type shown, whichever the user picks.
    const QString initial = QString::fromStdString(initialName);
    qsizetype shown = -1;
    // With the endings ".png" and "%04d.png", the initial name "shot%04d.png" matches both, and
    // the longer "%04d.png" is shown. The initial name "shot.png" matches only ".png".
    for (qsizetype i = 0; i < endings.size() && i < names.size(); ++i) {
        if (!endings[i].isEmpty() && initial.endsWith(endings[i], Qt::CaseInsensitive)
            && (shown < 0 || endings[i].size() > endings[shown].size()))
            shown = i;
    }
    // A type whose ending has no suffix leaves the default suffix as it already stands, which is
    // defaultExtension unless an earlier type changed it.
    auto show = [&](qsizetype index) {
        if (index < 0 || index >= endings.size() || suffixOf(endings[index]).isEmpty())
            return;
        dialog.setDefaultSuffix(suffixOf(endings[index]));
    };
    if (shown >= 0) {
        dialog.selectNameFilter(names[shown]);
        show(shown);
    }
    // The lambda holds references to locals. This is sound only because the dialog and the
    // connection end within this call.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString& name) { show(names.indexOf(name)); });
    dialog.selectFile(initial);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;

    // A name chosen under a numbered type, such as a PNG sequence, gets
    // its frame number: "clip" becomes clip%04d.png, not one picture.
    QString chosen = dialog.selectedFiles().first();
    // The chosen type is found by its display name among names.
    const qsizetype type = names.indexOf(dialog.selectedNameFilter());
    // Only the file name is checked for "%", so a "%" in a folder name does not count. For
    // example, "/out/clip.png" under "%04d.png" loses ".png" and becomes "/out/clip%04d.png".
    if (type >= 0 && type < endings.size() && endings[type].contains(QLatin1Char('%'))
        && !QFileInfo(chosen).fileName().contains(QLatin1Char('%'))) {
        const QString dotSuffix = QLatin1Char('.') + suffixOf(endings[type]);
        if (chosen.endsWith(dotSuffix, Qt::CaseInsensitive))
            chosen.chop(dotSuffix.size());
        chosen += endings[type];
    }
    return chosen.toStdString();
}

bool QtServices::askToReplace(const std::string& text, const std::string& caption)
{
    const QString title = caption.empty() ? QCoreApplication::applicationName() : QString::fromStdString(caption);
    QMessageBox box(QMessageBox::Warning, title, QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No,
                    m_owner);
    // Return alone never destroys a file.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

SaveAnswer QtServices::askToSave(const std::string& text, const std::string& caption)
{
    const QString title = caption.empty() ? QCoreApplication::applicationName() : QString::fromStdString(caption);
    QMessageBox box(QMessageBox::Warning, title, QString::fromStdString(text),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_owner);
    box.setDefaultButton(QMessageBox::Save);
    // Closing the box, or any answer other than Save or Discard, counts as Cancel.
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveAnswer::Save;
    case QMessageBox::Discard:
        return SaveAnswer::Discard;
    default:
        return SaveAnswer::Cancel;
    }
}

std::vector<std::string> QtServices::fontFamilies()
{
    return OutlineFontFamilies();
}
