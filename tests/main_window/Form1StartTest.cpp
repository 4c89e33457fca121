// The main window as it starts: its controls, their captions, containers and
// places, the defaults of every option, the list of the root folder, the
// refresh failure message and the end of the program when it closes.
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "main_window/AttributeSwitchPanel.h"
#include "main_window/Form1Fixture.h"
#include "toolkit/Twips.h"
#include "toolkit/ClickableLabel.h"
#include "toolkit/DriveListBox.h"
#include "platform/NativePath.h"
#include "toolkit/WrapCheckBox.h"
#include "toolkit/NativeString.h"

namespace nerika::test {
namespace {

using Start = Form1Fixture;

// Buttons, labels and group boxes keep their caption under different properties, so each kind is
// tried in turn; QAbstractButton covers push buttons, check boxes and radio buttons alike. A
// widget of another kind gives a null QString, which compares equal to the empty caption its row
// in the table below holds.
QString captionOf(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* frame = qobject_cast<const QGroupBox*>(widget))
        return frame->title();
    return {};
}

TEST_F(Start, EveryControlHasItsCaptionContainerAndPlace)
{
    const Form1Controls& c = ui();
    // One expected control. The four numbers are twips, measured from the top left corner of
    // `container`, not of the window, so a control inside nested frames is placed relative to the
    // innermost one.
    struct Row {
        QWidget* widget;
        QString caption;
        QWidget* container;
        int left, top, width, height;
    };
    const std::vector<Row> rows{
        {c.Label1, QStringLiteral("ファイル属性を変更します。"), form.get(), 30, 60, 6975, 195},
        {c.Frame5, QStringLiteral("ファイル選択ウィンドウ"), form.get(), 30, 300, 3735, 4275},
        {c.Drive1, {}, c.Frame5, 60, 240, 1815, 300},
        {c.Dir1, {}, c.Frame5, 60, 540, 1815, 1980},
        {c.List1, {}, c.Frame5, 1920, 300, 1725, 2220},
        {c.Command2[0], QStringLiteral("&Desktop"), c.Frame5, 60, 2520, 1200, 255},
        {c.Command2[1], QStringLiteral("&MyDocuments"), c.Frame5, 1260, 2520, 1200, 255},
        {c.Command2[2], QStringLiteral("Re&Load"), c.Frame5, 2460, 2520, 1200, 255},
        {c.Frame3, QStringLiteral("変更をするファイルの属性"), c.Frame5, 90, 2820, 3555, 1005},
        {c.Check6[0], QStringLiteral("読み取り専用(&O)"), c.Frame3, 120, 180, 1425, 195},
        {c.Check6[1], QStringLiteral("隠しファイル(&I)"), c.Frame3, 120, 420, 1305, 195},
        {c.Check6[2], QStringLiteral("アーカイブ(&V)"), c.Frame3, 1800, 180, 1635, 195},
        {c.Check6[3], QStringLiteral("システム(&Y)"), c.Frame3, 1800, 420, 1665, 195},
        {c.Option1[0], QStringLiteral("完全一致"), c.Frame3, 120, 690, 1125, 195},
        {c.Option1[1], QStringLiteral("部分一致"), c.Frame3, 1770, 690, 1095, 180},
        {c.Label2, QStringLiteral("変更をするファイルの拡張子"), c.Frame5, 120, 3960, 2175, 225},
        {c.Combo1, {}, c.Frame5, 2280, 3900, 1335, 300},
        {c.Frame4, QStringLiteral("属性変更ウィンドウ"), form.get(), 3810, 300, 1995, 3825},
        {c.Check5, QStringLiteral("選択中のフォルダ以下のすべてのファイルを変更する(&T)"), c.Frame4, 90, 180, 1875, 705},
        {c.Check7, QStringLiteral("元の属性をできるだけ保持する(&K)"), c.Frame4, 90, 810, 1815, 405},
        {c.Frame1, QStringLiteral("属性"), c.Frame4, 90, 1320, 1815, 1605},
        {c.Label4, QStringLiteral("ON"), c.Frame1, 180, 210, 345, 165},
        {c.Label5, QStringLiteral("OFF"), c.Frame1, 1350, 210, 345, 165},
        {c.Check1[0], QStringLiteral("読み取り専用(&R)"), c.Frame1, 120, 390, 1455, 255},
        {c.Check1[1], QStringLiteral("隠しファイル(&H)"), c.Frame1, 120, 660, 1455, 255},
        {c.Check1[2], QStringLiteral("アーカイブ(&A)"), c.Frame1, 120, 915, 1455, 255},
        {c.Check1[3], QStringLiteral("システム(&S)"), c.Frame1, 120, 1200, 1455, 255},
        {c.Check1[4], {}, c.Frame1, 1500, 390, 195, 255},
        {c.Check1[5], {}, c.Frame1, 1500, 660, 195, 255},
        {c.Check1[6], {}, c.Frame1, 1500, 930, 195, 255},
        {c.Check1[7], {}, c.Frame1, 1500, 1200, 195, 255},
        {c.Command1, QStringLiteral("属性変更！(&C)"), c.Frame4, 90, 3030, 1815, 735},
        {c.ProgressBar1, {}, form.get(), 3840, 4230, 1935, 255},
        {c.Label3, QStringLiteral("*バージョン情報*"), form.get(), 4020, 4230, 1575, 225},
        {c.Frame2, QStringLiteral("ファイルコピーウィンドウ"), form.get(), 30, 4590, 5775, 765},
        {c.Check2, QStringLiteral("属性変更ファイルを任意の場所にコピーして変更する。(&W)"), c.Frame2, 90, 180, 5505, 255},
        {c.Text1, {}, c.Frame2, 90, 420, 5115, 255},
        {c.Command3, QStringLiteral("･･･(&B)"), c.Frame2, 5250, 450, 435, 225},
    };
    const qreal dpi = layoutDpi(form.get());
    const auto px = [dpi](int twips) { return twipsToPixels(twips, dpi); };
    for (const Row& row : rows) {
        // Must stop the test here, since the lines below dereference the widget.
        ASSERT_NE(row.widget, nullptr);
        // Adds the control's name to a failure message; without it a failed row of the table could
        // not be told from the others.
        SCOPED_TRACE(row.widget->objectName().toStdString());
        EXPECT_EQ(captionOf(row.widget), row.caption);
        EXPECT_EQ(row.widget->parentWidget(), row.container);
        // The right and bottom edges are converted and the left and top subtracted, rather than
        // converting width and height themselves, so that neighbours sharing an edge in twips
        // share it in pixels. At 96 dpi both ways agree, as every figure in the table divides by
        // 15; at another scale they can differ by a pixel.
        const QRect expected(px(row.left), px(row.top), px(row.left + row.width) - px(row.left),
                             px(row.top + row.height) - px(row.top));
        EXPECT_EQ(row.widget->geometry(), expected);
    }
    // Everything but Label1's over-long box lies inside the client area,
    // and every frame's controls inside their frame.
    for (const Row& row : rows) {
        // Label1 runs from 30 to 7005 twips, past the client width of 5835, so it would fail this
        // check by design.
        if (row.widget != c.Label1) {
            EXPECT_TRUE(row.container->rect().contains(row.widget->geometry()))
                << row.widget->objectName().toStdString();
        }
    }
    // QRect::bottom() is top + height - 1, hence the + 1. Frame2 starts at 4590 and is 765 high,
    // which makes 5355.
    EXPECT_EQ(c.Frame2->geometry().bottom() + 1, px(5355));

    // A few of them in pixels worked out by hand, at 15 twips to the pixel.
    ASSERT_EQ(dpi, 96.0) << "the widget tests expect Qt's offscreen screen at 96 dpi";
    // 3810 / 15 = 254, 300 / 15 = 20, 1995 / 15 = 133 and 3825 / 15 = 255. These literals do not
    // go through twipsToPixels, so they also catch an error in the conversion that the loop above
    // would share.
    EXPECT_EQ(c.Frame4->geometry(), QRect(254, 20, 133, 255));
    EXPECT_EQ(c.Command1->geometry(), QRect(6, 202, 121, 49));
    EXPECT_EQ(c.ProgressBar1->geometry(), QRect(256, 282, 129, 17));
    EXPECT_EQ(c.Label4->geometry(), QRect(12, 14, 23, 11));
}

TEST_F(Start, WindowIsFixedTitledWithTheProgramsIconAndNoMinimiseOrMaximise)
{
    const qreal dpi = layoutDpi(form.get());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ネリカ"));
    EXPECT_EQ(form->size(), QSize(twipsToPixels(5835, dpi), twipsToPixels(5400, dpi)));
    // The client area is 5835 x 5400 twips: 389 x 360 pixels on the tests' 96 dpi screen.
    ASSERT_EQ(dpi, 96.0) << "the widget tests expect Qt's offscreen screen at 96 dpi";
    EXPECT_EQ(form->size(), QSize(389, 360));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(form->acceptDrops());
    const QList<QSize> sizes = form->windowIcon().availableSizes();
    // front() on an empty list is undefined, so a missing icon has to end the test first.
    ASSERT_FALSE(sizes.isEmpty());
    EXPECT_EQ(sizes.front(), QSize(32, 32));
}

TEST_F(Start, CaptionsOfTallBoxesWrapInsideThem)
{
    auto* check5 = qobject_cast<WrapCheckBox*>(ui().Check5);
    auto* check7 = qobject_cast<WrapCheckBox*>(ui().Check7);
    // The cast gives null when the control is some other kind of check box, and the loop below
    // dereferences both pointers.
    ASSERT_NE(check5, nullptr);
    ASSERT_NE(check7, nullptr);
    EXPECT_GE(check5->captionLineCount(), 2);
    EXPECT_GE(check7->captionLineCount(), 2);
    for (const WrapCheckBox* box : {check5, check7}) {
        const QFontMetrics metrics(box->font());
        // lineSpacing() is the font's height plus its leading, so multiplying it by the line count
        // also counts a leading after the last line. That one needs no room, and the box is
        // allowed to be shorter by it.
        EXPECT_LE(box->captionLineCount() * metrics.lineSpacing(), box->height() + metrics.leading());
    }
}

TEST_F(Start, FramesAndLabelsHaveTheirFonts)
{
    const Form1Controls& c = ui();
    for (QGroupBox* frame : {c.Frame2, c.Frame4, c.Frame5}) {
        EXPECT_TRUE(frame->font().bold());
        EXPECT_DOUBLE_EQ(frame->font().pointSizeF(), 9.0);
    }
    // Frame1 sits inside the bold Frame4, so a plain font here shows that the bold was not
    // inherited.
    EXPECT_FALSE(c.Frame1->font().bold());
    EXPECT_FALSE(c.Frame3->font().bold());
    EXPECT_DOUBLE_EQ(c.Frame3->font().pointSizeF(), 8.25);
    EXPECT_DOUBLE_EQ(c.Label2->font().pointSizeF(), 8.25);
    // Frames' own fonts do not reach their controls.
    EXPECT_FALSE(c.Check5->font().bold());
    // Check6[0] lies in Frame3, whose own font is 8.25 points; 9 points shows that it was not
    // passed down. Qt by default hands a parent's font on to its children, so this has to be kept
    // up deliberately.
    EXPECT_DOUBLE_EQ(c.Check6[0]->font().pointSizeF(), 9.0);
    EXPECT_TRUE(c.Label3->font().bold());
    EXPECT_DOUBLE_EQ(c.Label3->font().pointSizeF(), 9.75);
    EXPECT_EQ(c.Label3->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(Start, OptionsStartFromTheirDefaults)
{
    const Form1Controls& c = ui();
    EXPECT_EQ(c.Dir1->path(), NativePath::defaultRoot());
    EXPECT_EQ(c.Drive1->drive(), NativePath::defaultRoot());
    EXPECT_EQ(form->filterMask(), 0);
    EXPECT_EQ(form->extensionFilter(), "");
    // Pairs with the option buttons below: Option1[1], the partial match, is the one checked at
    // the start.
    EXPECT_FALSE(form->exactMatch());
    EXPECT_FALSE(form->includeSubfolders());
    // Follows Check7, which starts checked. With `set` and `clear` both 0, no attribute is chosen
    // for change yet.
    EXPECT_TRUE(form->attributeChange().keep);
    EXPECT_EQ(form->attributeChange().set, 0u);
    EXPECT_EQ(form->attributeChange().clear, 0u);
    for (QCheckBox* box : c.Check6)
        EXPECT_FALSE(box->isChecked());
    for (QCheckBox* box : c.Check1)
        EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(c.Option1[0]->isChecked());
    EXPECT_TRUE(c.Option1[1]->isChecked());
    EXPECT_FALSE(c.Check5->isChecked());
    EXPECT_FALSE(c.Check2->isChecked());
    EXPECT_TRUE(c.Check7->isChecked());
    EXPECT_EQ(c.Combo1->currentText(), QString());
    QStringList items;
    for (int i = 0; i < c.Combo1->count(); ++i)
        items << c.Combo1->itemText(i);
    // The order counts as well as the contents, because the items are compared as a list.
    EXPECT_EQ(items, (QStringList{"EXE", "TXT", "BMP", "JPG", "GIF", "MP3"}));
    EXPECT_TRUE(c.Text1->text().isEmpty());
    EXPECT_TRUE(c.Text1->isReadOnly());
    // The bar and Label3 share the same strip of the window, both at top 4230 and overlapping from
    // 4020 to 5595 twips, so at rest only the label may show.
    EXPECT_FALSE(c.ProgressBar1->isVisible());
    EXPECT_TRUE(c.Label3->isVisible());
    EXPECT_EQ(c.List1->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The tables hold what the first refresh found, nothing sized in advance.
    EXPECT_EQ(form->targetFiles().size(), static_cast<std::size_t>(form->fileListCount()));
    // Subfolders are out of scope by default, which leaves one folder in the table.
    EXPECT_EQ(form->folderList().size(), 1u);
}

TEST_F(Start, ListShowsTheRootsFilesNoneSelected)
{
    EXPECT_TRUE(selectedRows().empty());
    // The files in the root differ between machines, so no names are expected here. What is
    // checked is that row n of the list and element n of targetFiles() name the same file; code
    // that goes from one to the other by index relies on it.
    for (int row = 0; row < form->fileListCount(); ++row) {
        const FileListModel::Entry& entry = ui().List1Model->entry(row);
        EXPECT_EQ(entry.fullPath, NativePath::join(NativePath::defaultRoot(), entry.name));
        EXPECT_EQ(entry.fullPath, form->targetFiles()[static_cast<std::size_t>(row)]);
    }
    EXPECT_EQ(form->targetFiles().size(), static_cast<std::size_t>(form->fileListCount()));
}

TEST_F(Start, EntriesShowTheNamesOfTheirPathsAndKeepThePaths)
{
    // sub/deeper.txt must stay out of the list, as subfolders are not included, while .profile
    // must be in it although no attribute filter is set.
    openTree({"日本語のファイル.txt", "with space.txt", ".profile", "sub/deeper.txt"});
    form->RefreshFileList();
    EXPECT_EQ(listedNames(), (std::vector<std::string>{".profile", "with space.txt", "日本語のファイル.txt"}));
    const QModelIndex last = ui().List1Model->index(2);
    EXPECT_EQ(last.data(Qt::DisplayRole).toString(), QStringLiteral("日本語のファイル.txt"));
    // The path is compared as bytes, not as a QString, so a change of encoding on the way through
    // the model would show.
    EXPECT_EQ(last.data(FileListModel::FullPathRole).toByteArray().toStdString(),
              tree.path("日本語のファイル.txt"));
}

TEST_F(Start, AppendedEntriesKeepTheirPathsAndAreSelectedWithoutAClick)
{
    openTree({"a.txt"});
    ui().Check5->click(); // a click of List1 would select every entry
    form->clearFileList();
    EXPECT_EQ(form->fileListCount(), 0);
    form->appendFileListEntries({"/elsewhere/x.txt", "/other/y.txt"}, false);
    form->appendFileListEntries({"/z.txt"}, true);
    // The first call added rows 0 and 1 unselected, so the entry appended with `true` is row 2.
    EXPECT_EQ(selectedRows(), std::vector<int>{2});
    EXPECT_EQ(form->selectedFilePaths(), std::vector<std::string>{"/z.txt"});
    EXPECT_EQ(ui().List1Model->entry(0).fullPath, "/elsewhere/x.txt");
    // Only the full path was passed in; the shown name is its last component.
    EXPECT_EQ(ui().List1Model->entry(0).name, "x.txt");
}

// Answers the next modal box and reports what it showed.
struct SeenBox {
    // Stays false when no message box was open as the timer fired, which tells "no box" from "a
    // box with empty texts".
    bool seen = false;
    QString title;
    QString text;
    QString informativeText;
    int buttons = 0;
    bool okButton = false;
};

// Call this before the action that opens the box. The box blocks its caller in an event loop of
// its own, and the zero timer fires inside that loop. `seen` is captured by reference and must
// live until then.
void answerNextBox(SeenBox& seen)
{
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.informativeText = box->informativeText();
        seen.buttons = static_cast<int>(box->buttons().size());
        seen.okButton = box->button(QMessageBox::Ok) != nullptr;
        // The box has to be closed one way or the other, or the call that opened it would not
        // return. Its texts are read beforehand, while it is still open.
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    });
}

#ifndef _WIN32
TEST_F(Start, UnreadableFolderGivesTheFailureMessageAndAnEmptyListAsOrdinaryUser)
{
    // Permission bits do not stop root from reading, so the failure could not be brought about.
    if (!runningAsOrdinaryUser())
        GTEST_SKIP() << "root reads every folder";
    openTree({"a.txt", "b.txt"});
    ASSERT_EQ(form->fileListCount(), 2);
    // Mode 0 takes away reading and searching even from the owner. The mode is put back right
    // after the click, before any check, so the folder is usable again whatever the checks find.
    ASSERT_EQ(::chmod(tree.root().c_str(), 0), 0);

    SeenBox seen;
    answerNextBox(seen);
    // Changing a filter option refreshes the list, and that refresh meets the unreadable folder.
    ui().Check6[0]->click();
    ::chmod(tree.root().c_str(), 0700);

    EXPECT_TRUE(seen.seen);
    EXPECT_EQ(seen.title, QStringLiteral("ネリカ"));
    EXPECT_EQ(seen.text, QStringLiteral("ファイルの選択に失敗しました"));
    // Why, below it: the folder, what failed and the system's error.
    EXPECT_TRUE(seen.informativeText.startsWith(fromNative(tree.root() + ": "))) << seen.informativeText.toStdString();
    // The system's error text is expected in English, so this depends on the locale the tests run
    // in.
    EXPECT_TRUE(seen.informativeText.endsWith(QStringLiteral(": Permission denied"))) << seen.informativeText.toStdString();
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.okButton);
    // The two files listed before the failure must not remain as targets.
    EXPECT_EQ(form->fileListCount(), 0);
    EXPECT_EQ(refreshCount(), 1);
    // The option stays as clicked: a failed refresh does not take the filter back.
    EXPECT_EQ(form->filterMask(), 1);
}
#endif

TEST_F(Start, ClosingTheWindowEndsTheProgramWhileAnotherWindowIsOpen)
{
    // Qt by itself ends the event loop when the last window closes. With this one still open that
    // does not happen, so the main window's own closing has to end the program.
    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.show();
    // Queued, because the close must happen once exec() is running; an exit asked for earlier
    // would have no loop to end.
    QTimer::singleShot(0, form.get(), [this] { form->close(); });
    bool timedOut = false;
    // Keeps a failing test from hanging: after five seconds the loop ends with code 2, which the
    // check for 0 below also rejects. Tied to `other`, the timer cannot fire once this test is
    // over.
    QTimer::singleShot(5000, &other, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(2);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
}

} // namespace
} // namespace nerika::test
