#pragma once

#include <QDialog>

// Help > Keys and Mouse: the keys of the window and the mouse drags that
// move the camera over the stage, as two tables ("keys" and "mouse").
class StageHelpDialog : public QDialog {
    Q_OBJECT
public:
    explicit StageHelpDialog(QWidget* parent = nullptr);
};
