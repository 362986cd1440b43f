#include "QtServices.h"

#include "FileFilter.h"
#include "FontFamilies.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

void QtServices::messageBox(const std::string& text, const std::string& caption)
{
    const QString title = caption.empty() ? QCoreApplication::applicationName() : QString::fromStdString(caption);
    QMessageBox box(QMessageBox::NoIcon, title, QString::fromStdString(text), QMessageBox::Ok, m_owner);
    box.exec();
}

std::optional<std::string> QtServices::openFile(const std::string& defaultExtension, const std::string& initialName,
                                                const std::string& filter)
{
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    dialog.setNameFilters(QString::fromStdString(QtFileFilter(filter)).split(QStringLiteral(";;")));
    // A wildcard initial name only picks the filter, which the first entry does already.
    if (!initialName.empty() && initialName.find('*') == std::string::npos)
        dialog.selectFile(QString::fromStdString(initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> QtServices::saveFile(const std::string& defaultExtension, const std::string& initialName,
                                                const std::string& filter)
{
    QFileDialog dialog(m_owner, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    dialog.setNameFilters(QString::fromStdString(QtFileFilter(filter)).split(QStringLiteral(";;")));
    dialog.selectFile(QString::fromStdString(initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

SaveAnswer QtServices::askToSave(const std::string& text, const std::string& caption)
{
    const QString title = caption.empty() ? QCoreApplication::applicationName() : QString::fromStdString(caption);
    QMessageBox box(QMessageBox::Warning, title, QString::fromStdString(text),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_owner);
    box.setDefaultButton(QMessageBox::Save);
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
