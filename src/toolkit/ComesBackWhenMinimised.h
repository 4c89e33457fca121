#pragma once

#include <QObject>

class QEvent;
class QWidget;

namespace nerika {

// A secondary window that the window manager minimises comes back at once,
// and its owner with it: the program's windows have no place to be found
// again on a desktop without a task bar (the owner goes with a modal window
// that is minimised, and waits for it). Lives as a child of the window.
class ComesBackWhenMinimised : public QObject {
    Q_OBJECT
public:
    static void install(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ComesBackWhenMinimised(QWidget* window);

    QWidget* m_window;
};

} // namespace nerika
