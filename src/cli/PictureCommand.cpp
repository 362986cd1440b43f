/*
 * Writes PNG pictures through QSaveFile and filters Qt's messages.
 */
#include "PictureCommand.h"

#include <QImage>
#include <QSaveFile>
#include <QString>

#include <cstdio>

bool SavePicture(const QImage& picture, const std::string& path)
{
    QSaveFile file(QString::fromStdString(path));
    // Commits only if opening and saving both succeed; QSaveFile discards an uncommitted file.
    return file.open(QIODevice::WriteOnly) && picture.save(&file, "PNG") && file.commit();
}

void KeepQtErrorsOnly(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
