#pragma once

#include <QLabel>

namespace nerika {

// A label that acts as a link: it reports a click of the left mouse button
// (pressed and released inside the label), shows the hand pointer, takes the
// focus by Tab, shows it with a dotted frame, and reports Enter, Return and
// Space while it has it as a click.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(const QString& text = {}, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_pressed = false;
};

} // namespace nerika
