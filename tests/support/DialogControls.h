#pragma once

#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>

// The control of a dialog whose object name is its id in decimal. A
// missing control throws, which fails the test that asked for it.
template <class Control>
Control& ControlOf(const QWidget& dialog, int id)
{
    auto* control = dialog.findChild<Control*>(QString::number(id));
    if (!control)
        throw std::runtime_error("the dialog has no control " + std::to_string(id) + " of that kind");
    return *control;
}
