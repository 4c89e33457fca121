#include "dialogs/Dialog.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QPushButton>

#include <algorithm>

#include "toolkit/DialogButton.h"
#include "toolkit/EnterPressesButton.h"
#include "toolkit/CaptionFont.h"
#include "toolkit/FixedWindowFrame.h"
#include "toolkit/PaletteColour.h"
#include "toolkit/Twips.h"
#include "toolkit/NativeString.h"
#include "toolkit/PathTableModel.h"
#include "toolkit/ShownName.h"

namespace nerika {

bool DialogCancelled = true;

namespace {

constexpr int ClientWidthTwips = 7890;
constexpr int ClientHeightTwips = 3630;
constexpr int LeftTwips = 2760;
constexpr int TopTwips = 3750;
constexpr int Label2WidthTwips = 495;

QLabel* makeLabel(QWidget* parent, const char* objectName, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

Dialog::Dialog(QWidget* parent)
    : QDialog(parent)
{
    createWindow();
    createList();
    createLabels();
    createButtons();
}

void Dialog::createWindow()
{
    setObjectName(QStringLiteral("Dialog"));
    setWindowTitle(QStringLiteral("属性変換ファイルの一覧と確認"));
    setFont(captionFont(9.0));
    setFixedWindowFrame(this, Qt::Dialog, ClientWidthTwips, ClientHeightTwips);
    setModal(true);
    moveTwips(this, LeftTwips, TopTwips);
}

void Dialog::createList()
{
    m_list1Model = new PathTableModel(this);
    m_list1 = new QListView(this);
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list1->setModel(m_list1Model);
    m_list1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One row height for all: a list of 100,001 paths lays out at once.
    m_list1->setUniformItemSizes(true);
    // Long paths are cut at the list's scroll width, not shortened with "...".
    m_list1->setTextElideMode(Qt::ElideNone);
    // No sideways scrolling until the list has had the focus.
    m_list1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list1->installEventFilter(this);
    placeTwips(m_list1, 30, 30, 7815, 3120);
}

void Dialog::createLabels()
{
    m_label1 = makeLabel(this, "Label1", QStringLiteral("ファイル数："));
    placeTwips(m_label1, 30, 3180, 915, 225);
    m_label2 = makeLabel(this, "Label2", QStringLiteral("0"));
    placeTwips(m_label2, 900, 3180, Label2WidthTwips, 225);
    m_label3 = makeLabel(this, "Label3", QStringLiteral("*要確認：リストのファイルすべてが変更対象です！"));
    m_label3->setFont(captionFont(9.75, true));
    setPaletteColour(m_label3, QPalette::WindowText, QColor(255, 0, 0));
    placeTwips(m_label3, 30, 3390, 4755, 225);
}

void Dialog::createButtons()
{
    // Neither button answers Enter from elsewhere in the window: a change
    // starts only from a press of OK itself (a click, or Space or Enter while
    // OK has the focus).
    m_okButton = makeDialogButton(this, QStringLiteral("OKButton"), QStringLiteral("OK"));
    placeTwips(m_okButton, 5310, 3210, 1215, 375);
    m_cancelButton = makeDialogButton(this, QStringLiteral("CancelButton"), QStringLiteral("ｷｬﾝｾﾙ"));
    placeTwips(m_cancelButton, 6570, 3210, 1215, 375);
    EnterPressesButton::install(m_okButton);
    EnterPressesButton::install(m_cancelButton);
    connect(m_okButton, &QPushButton::clicked, this, &Dialog::OKButton_Click);
    connect(m_cancelButton, &QPushButton::clicked, this, &Dialog::CancelButton_Click);
}

void Dialog::setEntries(PathArrayView paths)
{
    auto table = std::make_shared<PathArray>(paths.begin(), paths.end());
    const std::size_t count = table->size();
    setEntries(std::move(table), count);
}

void Dialog::setEntries(std::shared_ptr<const PathArray> table, std::size_t count)
{
    m_list1Model->assign(std::move(table), count);
}

void Dialog::clearEntries()
{
    m_list1Model->clear();
}

QStringList Dialog::entries() const
{
    QStringList list;
    list.reserve(m_list1Model->size());
    for (int row = 0; row < m_list1Model->size(); ++row)
        list.append(shownName(m_list1Model->path(row)));
    return list;
}

int Dialog::entryCount() const
{
    return m_list1Model->rowCount();
}

void Dialog::setCountCaption(const QString& caption)
{
    m_label2->setText(caption);
    // The place was laid out for a narrower face: the count keeps every digit
    // by growing to the right, as far as the OK button.
    const int laidOut = twipsToPixels(Label2WidthTwips, layoutDpi(m_label2));
    const int needed = QFontMetrics(m_label2->font()).horizontalAdvance(caption) + 2 * m_label2->margin()
                       + m_label2->contentsMargins().left() + m_label2->contentsMargins().right();
    const int room = m_okButton->x() - m_label2->x();
    m_label2->resize(std::min(std::max(laidOut, needed), room), m_label2->height());
}

QString Dialog::countCaption() const
{
    return m_label2->text();
}

bool Dialog::confirm()
{
    DialogCancelled = true;
    exec();
    return !DialogCancelled;
}

void Dialog::OKButton_Click()
{
    DialogCancelled = false;
    hide();
}

void Dialog::CancelButton_Click()
{
    DialogCancelled = true;
    hide();
}

bool Dialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list1 && event->type() == QEvent::FocusIn)
        List1_GotFocus();
    return QDialog::eventFilter(watched, event);
}

void Dialog::List1_GotFocus()
{
    if (m_horizontalExtent == ListHorizontalExtent)
        return;
    m_horizontalExtent = ListHorizontalExtent;
    // Every row becomes a cell of this width: the list scrolls over exactly
    // that much, however long or short its paths are.
    const int rowHeight = m_list1Model->rowCount() > 0 ? m_list1->sizeHintForRow(0)
                                                       : QFontMetrics(m_list1->font()).height();
    m_list1->setGridSize(QSize(m_horizontalExtent, rowHeight));
    m_list1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

} // namespace nerika
