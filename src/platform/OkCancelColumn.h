#pragma once

#include <QString>

#include <functional>

class QDialog;
class QVBoxLayout;

// The column of OK and Cancel that stands at the right of every editing
// dialog: OK is the default button and calls onOk, Cancel rejects the
// dialog. The buttons carry their dialog ids (1 and 2) as object names, so
// tests find them as they find every other control.
QVBoxLayout* MakeOkCancelColumn(QDialog* dialog, std::function<void()> onOk,
                                const QString& cancelCaption = QStringLiteral("Cancel"));
