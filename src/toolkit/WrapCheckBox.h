#pragma once

#include <QCheckBox>

namespace nerika {

// A check box whose caption wraps inside the box's own width, as captions of
// controls taller than one line must. Japanese has no spaces, so a line may
// break between any two characters where no word boundary offers itself.
// Value, signals and clicks are those of QCheckBox; the whole rectangle
// (box and caption) takes the click. An "&" in the caption marks the access
// key, as on every button: Alt with the letter toggles the box, and the
// letter is drawn underlined ("&&" shows one "&").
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
    // Keeps the caption `pixels` short of the box's right edge, for a box
    // whose right end lies under another control.
    void setCaptionRightMargin(int pixels);
    // The number of lines the caption takes at the current width.
    int captionLineCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    int m_captionRightMargin = 0;
};

} // namespace nerika
