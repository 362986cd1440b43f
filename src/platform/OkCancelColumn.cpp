/*
 * Builds a parentless vertical layout with OK and Cancel buttons wired to the given dialog.
 */
#include "OkCancelColumn.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

}

QVBoxLayout* MakeOkCancelColumn(QDialog* dialog, std::function<void()> onOk, const QString& cancelCaption)
{
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QString::number(kIdOk));
    ok->setDefault(true);
    // The dialog is the connection's context, so onOk is dropped with the dialog.
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(onOk));
    auto* cancel = new QPushButton(cancelCaption);
    cancel->setObjectName(QString::number(kIdCancel));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* column = new QVBoxLayout;
    column->addWidget(ok);
    column->addWidget(cancel);
    // The stretch keeps both buttons at the top of the column.
    column->addStretch();
    return column;
}
