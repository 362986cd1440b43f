#pragma once

#include <QDialog>

// "About velmora": the icon, the version line and OK.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

// The program's icon, drawn rather than loaded so it needs no files.
QIcon VelmoraIcon();
