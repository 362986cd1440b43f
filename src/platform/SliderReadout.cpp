/*
 * Makes a right-aligned label that shows a slider's formatted position and updates it on each
 * valueChanged.
 */
#include "SliderReadout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include <algorithm>

QLabel* MakeSliderReadout(QSlider* slider, std::function<QString(int position)> format)
{
    auto* label = new QLabel;
    // A slider named "opacity" gets a label named "opacityValue".
    label->setObjectName(slider->objectName() + QStringLiteral("Value"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // As wide as the widest value, so the slider does not jump as it moves.
    const QFontMetrics metrics = label->fontMetrics();
    int width = 0;
    // Only the two ends are measured, and the width of a "-" is added on top as slack.
    for (const int end : {slider->minimum(), slider->maximum()})
        width = std::max(width, metrics.horizontalAdvance(format(end)));
    label->setMinimumWidth(width + metrics.horizontalAdvance(QLatin1Char('-')));
    // format is moved into the lambda only after it has been used for measuring.
    auto show = [label, format = std::move(format)](int position) { label->setText(format(position)); };
    show(slider->value());
    // The label is the context, so updates stop once the label is destroyed.
    QObject::connect(slider, &QSlider::valueChanged, label, show);
    return label;
}

QHBoxLayout* SliderWithReadout(QSlider* slider, std::function<QString(int position)> format)
{
    auto* row = new QHBoxLayout;
    // Stretch factor 1 gives the slider all the spare width.
    row->addWidget(slider, 1);
    row->addWidget(MakeSliderReadout(slider, std::move(format)));
    return row;
}
