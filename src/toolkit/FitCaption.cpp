/*
 * Condenses a caption's font in steps of one percent until the caption fits or the lower limit is
 * reached; at the limit the narrowest font stays, fitting or not. A push button is measured by the
 * width of its text, a wrapping check box by the height of its lines.
 */
#include "toolkit/FitCaption.h"

#include <QFont>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "toolkit/AccessKeyCaption.h"
#include "toolkit/WrapCheckBox.h"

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
    // Starts from full width on every call, so a caption that has become shorter gets wider
    // letters again.
    for (int stretch = QFont::Unstretched; stretch >= NarrowestStretch; --stretch) {
        font.setStretch(stretch);
        if (QFontMetrics(font).horizontalAdvance(shownCaption(button->text())) <= room)
            break;
    }
    button->setFont(font);
}

void fitCaption(WrapCheckBox* box)
{
    const int room = box->captionRect().height();
    QFont font = box->font();
    for (int stretch = QFont::Unstretched; stretch >= NarrowestStretch; --stretch) {
        font.setStretch(stretch);
        box->setFont(font);
        if (box->captionLineCount() * QFontMetrics(font).height() <= room)
            break;
    }
}

} // namespace nerika
