#pragma once

#include <QDialog>

class CMainFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// View > Remote Control...: where the remote control listens and how to
// reach its panel, or, before it runs, the address to start it at and
// the token other computers must bear and the folders whose files
// requests may name.
class RemoteControlDialog : public QDialog {
    Q_OBJECT
public:
    // Borrows the frame, which starts the server.
    explicit RemoteControlDialog(CMainFrame* frame);

    void OnStart();

private:
    void showState();

    CMainFrame* m_frame;
    QLabel* m_state;
    QLineEdit* m_address;
    QLineEdit* m_token;
    QLineEdit* m_media;
    QPushButton* m_start;
};
