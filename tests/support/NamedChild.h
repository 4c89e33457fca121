#pragma once

#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace nerika::test {

// The child of `parent` (at any depth) of type Widget that is named
// `objectName`. When there is none, the test fails and nullptr comes back.
template <typename Widget>
Widget* namedChild(const QObject* parent, const QString& objectName)
{
    auto* found = parent->findChild<Widget*>(objectName);
    EXPECT_NE(found, nullptr) << objectName.toStdString();
    return found;
}

// Clicks the button named `objectName` inside `window` with the left mouse
// button, as the user would.
inline void clickButton(QWidget* window, const QString& objectName)
{
    if (auto* button = namedChild<QPushButton>(window, objectName))
        QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace nerika::test
