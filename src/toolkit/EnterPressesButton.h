#pragma once

#include <QObject>

class QEvent;
class QPushButton;

namespace nerika {

// Makes Enter (Return or the keypad's Enter) press a button while the button
// has the focus, as Space does, also outside a dialog. The button does not
// become a default button: Enter pressed on any other control of its window
// does not reach it. Lives as a child of the button.
class EnterPressesButton : public QObject {
    Q_OBJECT
public:
    static void install(QPushButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EnterPressesButton(QPushButton* button);

    QPushButton* m_button;
};

} // namespace nerika
