#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <vector>

namespace nerika::test {

// While it lives, answers the windows that the code under test shows
// modally, as a user would: while a window that is not a message box is up,
// it gets the script's steps one at a time, in order; every message box is
// kept and answered with its first button. A window that finds the script
// used up is closed and counted, so that a test never hangs on it.
class ModalAnswerer {
public:
    using Step = std::function<void(QWidget*)>;

    struct Message {
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QString informativeText;
        QString detailedText;
    };

    ModalAnswerer()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
        m_timer.start();
    }

    ModalAnswerer& then(Step step)
    {
        m_steps.push_back(std::move(step));
        return *this;
    }

    const std::vector<Message>& messages() const noexcept { return m_messages; }
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const Message& message : m_messages)
            texts.append(message.text);
        return texts;
    }
    int stepsLeft() const noexcept { return static_cast<int>(m_steps.size()); }
    int unexpectedWindows() const noexcept { return m_unexpected; }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            m_messages.push_back({box->windowTitle(), box->text(), box->standardButtons(), box->informativeText(),
                                  box->detailedText()});
            const auto buttons = box->buttons();
            if (!buttons.isEmpty())
                buttons.front()->click();
            else
                box->reject();
            return;
        }
        if (m_steps.empty()) {
            ++m_unexpected;
            modal->close();
            return;
        }
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        step(modal);
    }

    QTimer m_timer;
    std::deque<Step> m_steps;
    std::vector<Message> m_messages;
    int m_unexpected = 0;
};

} // namespace nerika::test
