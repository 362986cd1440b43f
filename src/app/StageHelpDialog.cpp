/*
 * Builds the Keys and Mouse help: two read-only tables filled from fixed rows of keys and mouse
 * drags, with explanatory labels and an Ok button. The table helper sets each table's object name
 * ("keys", "mouse"), so the tables can be found by name.
 */
#include "StageHelpDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace {

using Rows = std::vector<std::pair<const char*, const char*>>;

// Each pair is one row: the key in the first column, what it does in the second. These rows are
// text only, so adding a row here binds no key.
const Rows kKeys = {
    {"S", "spin control: the current logo's spin speeds and pivot"},
    {"E", "editLogo: the current logo's text, face, colours, size and outline"},
    {"Home", "Reset Camera: back to the starting view, with no pan, zoom or rotation"},
    {"Del", "Delete Logo: takes the current logo off the stage"},
    {"Ctrl+Z", "Undo: takes back the last change to the scene"},
    {"Ctrl+Shift+Z", "Redo: makes the change undone last again"},
    {"Ctrl+X", "Cut: the current logo or text block onto the clipboard and off the stage"},
    {"Ctrl+C", "Copy: the current logo or text block onto the clipboard, as scene JSON"},
    {"Ctrl+V", "Paste: adds the logos or text blocks on the clipboard to the stage"},
    {"Ctrl+N, Ctrl+O, Ctrl+S", "New, Open..., Save"},
};

// These rates and directions are only text shown to the user; nothing here sets how the camera
// moves.
const Rows kMouse = {
    {"left button", "rotates: up and down about the x axis, left and right about the y axis, "
                    "half a degree a pixel"},
    {"right button", "pans, half a stage unit a pixel; dragging up moves the stage up"},
    {"both buttons", "zooms, by left and right movement only; dragging right brings the stage nearer"},
    {"wheel", "zooms: turning it away from you brings the stage nearer, 20 stage units a notch"},
};

QTableWidget* table(const char* name, const char* first, const char* second, const Rows& rows)
{
    // The table has one row for each pair and two columns. It is made without a parent; addWidget
    // and setLayout later give it the dialog as its parent, so it is deleted with the dialog.
    auto* widget = new QTableWidget(static_cast<int>(rows.size()), 2);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setHorizontalHeaderLabels({QString::fromLatin1(first), QString::fromLatin1(second)});
    widget->verticalHeader()->hide();
    // With no edit triggers and no selection, the table only shows its text.
    widget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    widget->setSelectionMode(QAbstractItemView::NoSelection);
    widget->setWordWrap(true);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        widget->setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(rows[row].first)));
        widget->setItem(row, 1, new QTableWidgetItem(QString::fromLatin1(rows[row].second)));
    }
    // The first column is as wide as its longest key ("Ctrl+N, Ctrl+O, Ctrl+S") and the second
    // takes the rest. Rows are sized after the items and the column modes are set, so that wrapped
    // text fits.
    widget->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    widget->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    widget->resizeRowsToContents();
    return widget;
}

}

StageHelpDialog::StageHelpDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("stageHelp"));
    setWindowTitle(QStringLiteral("Keys and Mouse"));
    auto* layout = new QVBoxLayout;
    layout->addWidget(table("keys", "key", "does", kKeys));
    layout->addWidget(new QLabel(QStringLiteral("Drag over the stage to move the camera:")));
    layout->addWidget(table("mouse", "drag with", "moves the camera", kMouse));
    layout->addWidget(new QLabel(QStringLiteral("The rotations turn the stage about its bottom-left corner. "
                                                "A drag ends when its button is released, over the stage or not.")));
    // Ok is the only button; it closes the dialog through accept.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setLayout(layout);
    // Opens at 640 by 600 pixels; the layout then spreads the tables over that space.
    resize(640, 600);
}
