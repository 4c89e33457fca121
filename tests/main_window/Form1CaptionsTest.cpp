// The main window's captions in the installed font: every button, check box
// and option button shows its whole caption; a file name that List1 cuts
// short shows whole in its tooltip, with the file's attributes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>

#include <string>

#include "main_window/Form1Fixture.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "toolkit/AccessKeyCaption.h"
#include "toolkit/CaptionFont.h"
#include "toolkit/DirListBox.h"
#include "toolkit/WrapCheckBox.h"

namespace nerika {
namespace {

// The room a button-like control gives its caption, as its style lays it out.
QRect captionRoom(const QAbstractButton* button)
{
    if (const auto* wrap = qobject_cast<const WrapCheckBox*>(button))
        return wrap->captionRect();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = shownCaption(button->text());
    if (qobject_cast<const QPushButton*>(button))
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    if (qobject_cast<const QRadioButton*>(button))
        return button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
    return button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
}

class Form1CaptionsTest : public test::Form1Fixture {};

TEST_F(Form1CaptionsTest, EveryButtonAndCheckBoxShowsItsWholeCaption)
{
    ASSERT_FALSE(installCaptionFontSubstitution().isEmpty()) << "no Japanese face is installed";
    int checked = 0;
    for (const QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        if (button->text().isEmpty())
            continue;
        ++checked;
        // What the user reads: the caption without the mark of its access key.
        const QString shown = shownCaption(button->text());
        const std::string name = button->objectName().toStdString() + " '" + shown.toStdString() + "'";
        const QFontMetrics metrics(button->font());
        const QRect room = captionRoom(button);
        if (const auto* wrap = qobject_cast<const WrapCheckBox*>(button)) {
            // Wrapped in as many lines as it takes, all of them inside the box.
            EXPECT_LE(wrap->captionLineCount() * metrics.height(), room.height())
                << name << ": " << wrap->captionLineCount() << " lines in " << room.height() << " px";
            for (const QChar c : shown)
                EXPECT_LE(metrics.horizontalAdvance(c), room.width()) << name;
        } else {
            EXPECT_LE(metrics.horizontalAdvance(shown), room.width())
                << name << " in " << room.width() << " px";
            // The letters' ink, not the line's leading: 部分一致 stands in 180 twips.
            EXPECT_LE(metrics.tightBoundingRect(shown).height(), button->height()) << name;
        }
    }
    // The three buttons under the lists, 属性変更！, ･･･, the filter and
    // option boxes, Check5, Check7, Check2 and the set column.
    EXPECT_EQ(checked, 3 + 1 + 1 + 4 + 2 + 3 + 4);
}

// The tooltip that List1 shows for its entry `row`, asked for as the mouse
// resting on the entry asks for it.
QString toolTipAt(QListView* list, int row)
{
    const QRect item = list->visualRect(list->model()->index(row, 0));
    const QPoint at = item.center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

TEST_F(Form1CaptionsTest, LongFileNameShowsWholeInItsTooltipWithTheAttributesItHasNow)
{
    const std::string longName = "2024年の旅行で撮った写真をまとめた一覧表と説明書き_最終版_改訂.txt";
    openTree({longName, "short.txt"});
    ASSERT_NO_FATAL_FAILURE(ui().Dir1->setPath(tree.root()));
    form->RefreshFileList();
    ASSERT_EQ(form->fileListCount(), 2);
    const int row = ui().List1Model->entry(0).name == longName ? 0 : 1;
    const QRect item = ui().List1->visualRect(ui().List1Model->index(row));
    ASSERT_GT(QFontMetrics(ui().List1->font()).horizontalAdvance(QString::fromStdString(longName)),
              ui().List1->viewport()->width() - item.left())
        << "the name must be too long for the list";

    const File file = FileSystemService().getfile(tree.path(longName));
    file.setAttributes(AttributeBits::Hidden | AttributeBits::System | AttributeBits::Archive);
    EXPECT_EQ(toolTipAt(ui().List1, row), QString::fromStdString(longName) + QStringLiteral("  -HSA"));

    // Read again at the next ask: a change since then shows.
    file.setAttributes(AttributeBits::ReadOnly);
    EXPECT_EQ(toolTipAt(ui().List1, row), QString::fromStdString(longName) + QStringLiteral("  R---"));
}

} // namespace
} // namespace nerika
