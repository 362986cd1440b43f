#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// What File > Render... renders: the output and the options of velmora
// render.
struct RenderSettings {
    QString output;
    int frames = 125;
    QString rate = QStringLiteral("25");
    int width = 720;
    int height = 576;
    bool alpha = false;
    bool guides = false;

    // velmora render's arguments for a scene read from standard input.
    QStringList arguments() const;
};

// The Render dialog: the output file, with a file dialog offering each
// kind of output, the frame count and rate, the size, alpha and guides.
// Render is offered once there is an output file ("-", standard output,
// is for velmora render in a shell: the window reads the render's
// progress there); alpha only for outputs that keep it (.png and .mov).
class RenderDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids; each control's object name is its id in decimal.
    enum ControlId {
        IDOK = 1,
        IDCANCEL = 2,
        IDC_RENDER_OUTPUT = 1100,
        IDC_RENDER_BROWSE = 1101,
        IDC_RENDER_FRAMES = 1102,
        IDC_RENDER_RATE = 1103,
        IDC_RENDER_WIDTH = 1104,
        IDC_RENDER_HEIGHT = 1105,
        IDC_RENDER_ALPHA = 1106,
        IDC_RENDER_GUIDES = 1107,
        IDC_RENDER_OUTPUT_NOTE = 1108,
    };

    explicit RenderDialog(const RenderSettings& settings, QWidget* parent = nullptr);

    RenderSettings settings() const;
    // Asks for the output file with a filter for each kind of output.
    void OnBrowse();

private:
    void updateControls();

    QLineEdit* m_output;
    // Why the output cannot be rendered to, when it cannot.
    QLabel* m_outputNote;
    QSpinBox* m_frames;
    QComboBox* m_rate;
    QSpinBox* m_width;
    QSpinBox* m_height;
    QCheckBox* m_alpha;
    QCheckBox* m_guides;
    QPushButton* m_render;
};
