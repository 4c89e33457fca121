#include "toolkit/FitCaption.h"

#include <QFont>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace nerika {

namespace {

constexpr int NarrowestStretch = 70; // percent of the face's own width

int captionRoom(const QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
}

} // namespace

void fitCaption(QPushButton* button)
{
    const int room = captionRoom(button);
    QFont font = button->font();
    font.setStretch(QFont::Unstretched);
    for (int stretch = QFont::Unstretched; stretch >= NarrowestStretch; --stretch) {
        font.setStretch(stretch);
        if (QFontMetrics(font).horizontalAdvance(button->text()) <= room)
            break;
    }
    button->setFont(font);
}

} // namespace nerika
