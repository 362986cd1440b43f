#pragma once

#include <QtGlobal>

#include <string>

class QImage;
class QMessageLogContext;
class QString;

// What velmora dialog and velmora screenshot share: pictures written whole
// or not at all, and only Qt's errors on the terminal.

// Written aside and renamed, so the file appears only when complete.
bool SavePicture(const QImage& picture, const std::string& path);

// A Qt message handler. Qt's notes about the platform (no runtime folder,
// an offscreen window that ignores size hints) are not the user's
// business; its errors are.
void KeepQtErrorsOnly(QtMsgType type, const QMessageLogContext& context, const QString& message);
