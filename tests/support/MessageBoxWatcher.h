#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <vector>

namespace nerika::test {

// While it lives, answers every message box that the code under test shows
// modally (with its first button) and keeps what each box said, so that a
// test neither hangs on an unexpected box nor misses one.
class MessageBoxWatcher {
public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        bool visibleParent = false; // the box's parent window was still shown
        QString informativeText;
    };

    MessageBoxWatcher()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { answer(); });
        m_timer.start();
    }

    const std::vector<Seen>& seen() const noexcept { return m_seen; }

private:
    void answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        QWidget* owner = box->parentWidget();
        m_seen.push_back({box->windowTitle(), box->text(), box->standardButtons(),
                          owner && owner->window()->isVisible(), box->informativeText()});
        const auto buttons = box->buttons();
        if (!buttons.isEmpty())
            buttons.front()->click();
        else
            box->reject();
    }

    QTimer m_timer;
    std::vector<Seen> m_seen;
};

} // namespace nerika::test
