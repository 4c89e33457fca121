#pragma once

#include <QGroupBox>

namespace nerika {

// A frame as the classic layouts place controls in: an etched line whose top
// edge runs through the middle of the caption, so that the caption takes only
// half a line of the inside. Children are placed from the frame's outer
// top-left corner.
class FrameBox : public QGroupBox {
    Q_OBJECT
public:
    explicit FrameBox(const QString& caption = {}, QWidget* parent = nullptr);

    // Where the caption is drawn, in frame coordinates.
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace nerika
