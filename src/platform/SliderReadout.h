#pragma once

#include <QString>

#include <functional>

class QHBoxLayout;
class QLabel;
class QSlider;

// A label that shows what a slider's position stands for ("0.50", "24 pt"),
// kept current as the slider moves, so a user sets a value without opening
// the scene file to read it. The label is named after its slider with
// "Value" appended, so tests find it as they find the slider.
QLabel* MakeSliderReadout(QSlider* slider, std::function<QString(int position)> format);

// A horizontal slider with its readout at its right.
QHBoxLayout* SliderWithReadout(QSlider* slider, std::function<QString(int position)> format);
