#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QString>
#include <QTest>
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

// What the value label beside a slider shows.
inline std::string ReadoutOf(const QWidget& dialog, int sliderId)
{
    const auto* label = dialog.findChild<QLabel*>(QString::number(sliderId) + QStringLiteral("Value"));
    return label ? label->text().toStdString() : "(no readout)";
}

// Picks an entry of a font list as a user does: scrolled to and clicked.
inline void PickFace(QListWidget& list, const char* family)
{
    const QList<QListWidgetItem*> items = list.findItems(QString::fromLatin1(family), Qt::MatchExactly);
    ASSERT_FALSE(items.isEmpty()) << family << " is not installed";
    list.scrollToItem(items.first());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(items.first()).center());
    ASSERT_EQ(list.currentItem(), items.first());
}
