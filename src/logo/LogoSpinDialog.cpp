/*
 * Builds the spin dialog: two groups of three vertical sliders, one for speed and one for pivot
 * offset, beside Reset and an OK/Cancel column. The constructor fills the sliders through
 * loadFromLogo. OnOK writes positions back only when a logo is current, and it accepts either way.
 * OnReset changes the logo itself at once and then reloads the sliders.
 */
#include "LogoSpinDialog.h"

#include "Logo.h"
#include "LogoSliders.h"
#include "OkCancelColumn.h"
#include "SliderReadout.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <functional>

namespace {

QSlider* verticalSlider(int id, int maximum)
{
    auto* slider = new QSlider(Qt::Vertical);
    slider->setObjectName(QString::number(id));
    slider->setRange(0, maximum);
    // Position 0 at the top; the up key and the wheel move the handle up.
    slider->setInvertedAppearance(true);
    slider->setInvertedControls(true);
    slider->setTickPosition(QSlider::TicksBothSides);
    slider->setMinimumHeight(120);
    return slider;
}

// Sliders side by side, each under its value and over the name of the
// axis it sets.
QGroupBox* axisGroup(const QString& title, const std::array<QSlider*, 3>& sliders, const char* const (&axes)[3],
                     const std::function<QString(int)>& format)
{
    auto* group = new QGroupBox(title);
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < 3; ++i) {
        QSlider* slider = sliders[static_cast<std::size_t>(i)];
        QLabel* value = MakeSliderReadout(slider, format);
        value->setAlignment(Qt::AlignCenter);
        grid->addWidget(value, 0, i, Qt::AlignHCenter);
        grid->addWidget(slider, 1, i, Qt::AlignHCenter);
        grid->addWidget(new QLabel(QString::fromLatin1(axes[i])), 2, i, Qt::AlignHCenter);
    }
    return group;
}

}

LogoSpinDialog::LogoSpinDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Spin and Pivot"));

    // Indices 0, 1, 2 of both arrays stand for X, Y, Z; the pivot group reorders only what is
    // shown, so loadFromLogo and OnOK can index by axis.
    m_speed = {verticalSlider(IDC_SPIN_X, kSpinSpeedMaximum), verticalSlider(IDC_SPIN_Y, kSpinSpeedMaximum),
               verticalSlider(IDC_SPIN_Z, kSpinSpeedMaximum)};
    m_pivot = {verticalSlider(IDC_PIVOT_X, kPivotOffsetMaximum), verticalSlider(IDC_PIVOT_Y, kPivotOffsetMaximum),
               verticalSlider(IDC_PIVOT_Z, kPivotOffsetMaximum)};

    auto* reset = new QPushButton(QStringLiteral("Reset"));
    reset->setObjectName(QString::number(IDC_RESET));
    connect(reset, &QPushButton::clicked, this, &LogoSpinDialog::OnReset);
    auto* buttons = MakeOkCancelColumn(this, [this] { OnOK(); });

    auto* row = new QHBoxLayout(this);
    // Degrees a frame, and stage units.
    row->addWidget(axisGroup(QStringLiteral("SpinSpeed"), m_speed, {"X", "Y", "Z"}, [](int position) {
        return QString::number(SpinSpeedFromPosition(position)) + QStringLiteral("\u00b0");
    }));
    // The vertical offset's slider stands first, so the labels read Y, X, Z.
    row->addWidget(axisGroup(QStringLiteral("PivotOffset"), {m_pivot[1], m_pivot[0], m_pivot[2]}, {"Y", "X", "Z"},
                             [](int position) { return QString::number(PivotOffsetFromPosition(position)); }));
    row->addWidget(reset, 0, Qt::AlignVCenter);
    row->addLayout(buttons);

    // Runs last, once all six sliders exist, because loadFromLogo writes into each of them.
    loadFromLogo();
}

void LogoSpinDialog::loadFromLogo()
{
    const Logo* logo = CurrentLogo();
    // With no current logo every slider keeps position 0, its range minimum, so the readouts show
    // a speed of -10° and an offset of -100.
    if (!logo)
        return;
    const float speeds[] = {logo->spinSpeedX, logo->spinSpeedY, logo->spinSpeedZ};
    const int offsets[] = {logo->pivotOffsetX, logo->pivotOffsetY, logo->pivotOffsetZ};
    for (std::size_t i = 0; i < 3; ++i) {
        // Stored values pass through the clamping conversions, so a speed beyond ±10 shows at the
        // nearer end; a speed of 14 shows at position 20, and OK would then store 10.
        m_speed[i]->setValue(SpinSpeedPosition(speeds[i]));
        m_pivot[i]->setValue(PivotOffsetPosition(offsets[i]));
    }
}

void LogoSpinDialog::OnOK()
{
    if (Logo* logo = CurrentLogo()) {
        logo->spinSpeedX = SpinSpeedFromPosition(m_speed[0]->value());
        logo->spinSpeedY = SpinSpeedFromPosition(m_speed[1]->value());
        logo->spinSpeedZ = SpinSpeedFromPosition(m_speed[2]->value());
        logo->pivotOffsetX = PivotOffsetFromPosition(m_pivot[0]->value());
        logo->pivotOffsetY = PivotOffsetFromPosition(m_pivot[1]->value());
        logo->pivotOffsetZ = PivotOffsetFromPosition(m_pivot[2]->value());
    }
    // Accepts even when no logo is current, so OK always closes the dialog.
    accept();
}

void LogoSpinDialog::OnReset()
{
    Logo* logo = CurrentLogo();
    if (!logo)
        return;
    // These writes reach the logo before OK, so a later Cancel leaves them in place; wasReset lets
    // the caller know that this happened.
    logo->spinSpeedX = logo->spinSpeedY = logo->spinSpeedZ = 0;
    logo->angleX = logo->angleY = logo->angleZ = 0;
    m_reset = true;
    logo->pivotOffsetX = logo->pivotOffsetY = logo->pivotOffsetZ = 0;
    // After the reset, the speeds load at position 10 and the pivots at 100, the middles of their
    // sliders.
    loadFromLogo();
}
