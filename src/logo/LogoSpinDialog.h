#pragma once

#include <QDialog>

#include <array>

class QSlider;

// The modal dialog that sets how fast the current logo spins about each
// axis and where its pivot lies. Speeds and offsets reach the logo on OK;
// Reset stops and straightens the logo at once.
class LogoSpinDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids; each control's object name is its id in decimal. The
    // pivot sliders stand Y, X, Z from the left.
    enum ControlId {
        IDOK = 1,
        IDCANCEL = 2,
        IDC_RESET = 1006,
        IDC_SPIN_X = 1020,
        IDC_SPIN_Y = 1021,
        IDC_SPIN_Z = 1022,
        IDC_PIVOT_X = 1023,
        IDC_PIVOT_Y = 1024,
        IDC_PIVOT_Z = 1025,
    };

    // Opens on the current logo; without one the dialog edits nothing.
    explicit LogoSpinDialog(QWidget* parent = nullptr);

    // Stores speeds and pivot offsets in the logo current now, then
    // closes with OK. The angles go on from where they stand.
    void OnOK();
    // At once: no spin, upright, no pivot offset; the sliders follow.
    void OnReset();
    // Whether Reset was pressed: the logo stands upright again, OK or not.
    bool wasReset() const { return m_reset; }

private:
    void loadFromLogo();

    bool m_reset = false;
    std::array<QSlider*, 3> m_speed{};
    std::array<QSlider*, 3> m_pivot{};
};
