#pragma once

#include <QCheckBox>

namespace nerika {

// A check box whose caption wraps inside the box's own width, as captions of
// controls taller than one line must. Japanese has no spaces, so a line may
// break between any two characters where no word boundary offers itself.
// Value, signals and clicks are those of QCheckBox; the whole rectangle
// (box and caption) takes the click.
class WrapCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit WrapCheckBox(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Where the box is drawn and where the caption is laid out, in widget
    // coordinates, for the current size.
    QRect indicatorRect() const;
    QRect captionRect() const;
    // The number of lines the caption takes at the current width.
    int captionLineCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace nerika
