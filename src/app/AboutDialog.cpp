/*
 * Builds the about box and the program's icon. The icon is painted fresh into a 32 by 32 pixmap on
 * each call, and the dialog shows it in one row beside the version label and an OK button.
 */
#include "AboutDialog.h"

#include "Resource.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

QIcon VelmoraIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(128, 178, 230), 3));
    painter.setBrush(QColor(255, 178, 51, 204));
    // Six points traced in order make the V: the outer arms meet at (16,27) and the inner notch at
    // (16,17).
    const QPointF v[] = {{5, 6}, {16, 27}, {27, 6}, {21, 6}, {16, 17}, {11, 6}};
    painter.drawPolygon(v, 6);
    return QIcon(pixmap);
}

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("IDD_ABOUTBOX"));
    setWindowTitle(QStringLiteral("About velmora"));
    auto* icon = new QLabel;
    icon->setPixmap(VelmoraIcon().pixmap(32, 32));
    auto* version = new QLabel(QStringLiteral("velmora Version 1.0"));
    version->setObjectName(QStringLiteral("version"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addSpacing(12);
    row->addWidget(version, 1);
    // The button box sits at the top of the row while the version label takes the stretch.
    row->addWidget(buttons, 0, Qt::AlignTop);
    setLayout(row);
}
