/*
 * Runs the main window: it builds the controls, keeps the file list in line with the chosen folder
 * and filters, and turns the selected rows into a table of paths. Most filter handlers store their
 * setting in a member and call RefreshFileList, which collects into TargetFiles and lets the list
 * model share that same table. Some handlers set other controls, whose handlers then run to their
 * end before the first one goes on, so the order of lines in them matters. Selections made from
 * code are counted in m_selectingFromCode, which keeps the list's selection handler out of them.
 */
#include "main_window/Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <utility>
#include <vector>

#include "attribute_change/AttributeTable.h"
#include "dialogs/Dialog.h"
#include "file_selection/PathArrayView.h"
#include "main_window/AttributeSwitchPanel.h"
#include "toolkit/CaptionFont.h"
#include "main_window/CodeSelection.h"
#include "toolkit/FixedWindowFrame.h"
#include "toolkit/MessageBox.h"
#include "toolkit/PaletteColour.h"
#include "toolkit/ProgramIcon.h"
#include "toolkit/Twips.h"
#include "toolkit/ClickableLabel.h"
#include "toolkit/DirListBox.h"
#include "toolkit/DriveListBox.h"
#include "toolkit/EnterPressesButton.h"
#include "toolkit/FitCaption.h"
#include "toolkit/FrameBox.h"
#include "platform/NativePath.h"
#include "toolkit/NativeString.h"
#include "toolkit/OpenChosenDrive.h"
#include "toolkit/WrapCheckBox.h"

namespace nerika {

namespace {

// At 96 dots per inch 15 twips make one pixel, so the client area is 389 by 360 pixels there.
constexpr int ClientWidthTwips = 5835;
constexpr int ClientHeightTwips = 5400;
constexpr int LeftTwips = 1500;
constexpr int TopTwips = 1935;

QGroupBox* makeFrame(QWidget* parent, const QString& name, const QString& caption, const QFont& font)
{
    auto* frame = new FrameBox(caption, parent);
    frame->setObjectName(name);
    frame->setFont(font);
    return frame;
}

template <typename Widget>
Widget* named(Widget* widget, const QString& name, const QFont& font = captionFont())
{
    widget->setObjectName(name);
    widget->setFont(font);
    return widget;
}

} // namespace

// createWindow comes first because createCopyFrame uses the colours it reads from the palette. The
// controls get their starting states before connectHandlers, so that setting them runs no handler
// and no refresh of a window that is half built.
Form1::Form1(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    createWindow();
    createFileSelectionFrame();
    createFilterFrame();
    createChangeFrame();
    createVersionControls();
    createCopyFrame();
    setKeyboardOrder();
    connectHandlers();
    createUndoShortcut();
    Form_Load();
}

Form1::~Form1() = default;

void Form1::createWindow()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(programTitle());
    setWindowIcon(programIcon());
    setFixedWindowFrame(this, Qt::Window, ClientWidthTwips, ClientHeightTwips);
    setFont(captionFont());
    moveTwips(this, LeftTwips, TopTwips);
    setAcceptDrops(true);
    // The control that has the focus shows it from the start, not only once
    // the user has pressed Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);

    m_copyModeOff = palette().color(QPalette::Active, QPalette::Dark);
    m_copyModeOn = palette().color(QPalette::Active, QPalette::WindowText);

    ui.Label1 = named(new QLabel(QStringLiteral("ファイル属性を変更します。"), this), QStringLiteral("Label1"));
    placeTwips(ui.Label1, 30, 60, 6975, 195);
}

void Form1::createFileSelectionFrame()
{
    ui.Frame5 = makeFrame(this, QStringLiteral("Frame5"), QStringLiteral("ファイル選択ウィンドウ"), captionFont(9.0, true));
    placeTwips(ui.Frame5, 30, 300, 3735, 4275);

    ui.Drive1 = named(new DriveListBox(ui.Frame5), QStringLiteral("Drive1"));
    placeTwips(ui.Drive1, 60, 240, 1815, 300);
    ui.Dir1 = named(new DirListBox(ui.Frame5), QStringLiteral("Dir1"));
    placeTwips(ui.Dir1, 60, 540, 1815, 1980);

    ui.List1Model = new FileListModel(this);
    ui.List1 = named(new QListView(ui.Frame5), QStringLiteral("List1"));
    // setModel gives the view a new selection model. connectHandlers connects to that object, so a
    // model set later would leave List1_Click without its signal.
    ui.List1->setModel(ui.List1Model);
    ui.List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view may measure one row and use that size for the others, which keeps long lists quick.
    ui.List1->setUniformItemSizes(true);
    ui.List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.List1->setAcceptDrops(true);
    ui.List1->viewport()->setAcceptDrops(true);
    // The view's drag and drop events arrive at its viewport, so the filter has to sit there and
    // not on the list itself.
    ui.List1->viewport()->installEventFilter(this);
    placeTwips(ui.List1, 1920, 300, 1725, 2220);

    const std::array<QString, 3> captions{QStringLiteral("&Desktop"), QStringLiteral("&MyDocuments"),
                                          QStringLiteral("Re&Load")};
    const std::array<int, 3> lefts{60, 1260, 2460};
    for (std::size_t i = 0; i < captions.size(); ++i) {
        ui.Command2[i] = named(new QPushButton(captions[i], ui.Frame5), QStringLiteral("Command2_%1").arg(i));
        placeTwips(ui.Command2[i], lefts[i], 2520, 1200, 255);
    }

    ui.Label2 = named(new QLabel(QStringLiteral("変更をするファイルの拡張子"), ui.Frame5), QStringLiteral("Label2"),
                      captionFont(8.25));
    placeTwips(ui.Label2, 120, 3960, 2175, 225);

    ui.Combo1 = named(new QComboBox(ui.Frame5), QStringLiteral("Combo1"));
    ui.Combo1->setEditable(true);
    ui.Combo1->setInsertPolicy(QComboBox::NoInsert);
    // The default completer would add to what the user types, and the text in this box is the
    // filter.
    ui.Combo1->setCompleter(nullptr);
    ui.Combo1->addItems({QStringLiteral("EXE"), QStringLiteral("TXT"), QStringLiteral("BMP"), QStringLiteral("JPG"),
                         QStringLiteral("GIF"), QStringLiteral("MP3")});
    // Adding items to an empty combo box makes the first one current. Without this the box would
    // show EXE while ExtensionFilter starts out empty.
    ui.Combo1->setCurrentIndex(-1);
    ui.Combo1->setEditText(QString());
    // Its edit field would take dropped text; drops there are the window's.
    ui.Combo1->lineEdit()->installEventFilter(this);
    placeTwips(ui.Combo1, 2280, 3900, 1335, 300);
}

void Form1::createFilterFrame()
{
    ui.Frame3 = makeFrame(ui.Frame5, QStringLiteral("Frame3"), QStringLiteral("変更をするファイルの属性"), captionFont(8.25, false));
    placeTwips(ui.Frame3, 90, 2820, 3555, 1005);

    struct Place {
        const char16_t* caption;
        int left, top, width, height;
    };
    // The position in this array becomes the index in Check6, and Check6_Click pairs that index
    // with AttributeTable::PanelRowBits. A new order here needs the same order there. The boxes
    // run down the columns, which is why the tab order takes them as 0, 2, 1, 3.
    const std::array<Place, 4> boxes{{{u"読み取り専用(&O)", 120, 180, 1425, 195},
                                      {u"隠しファイル(&I)", 120, 420, 1305, 195},
                                      {u"アーカイブ(&V)", 1800, 180, 1635, 195},
                                      {u"システム(&Y)", 1800, 420, 1665, 195}}};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Place& place = boxes[i];
        ui.Check6[i] = named(new WrapCheckBox(QString::fromUtf16(place.caption), ui.Frame3),
                             QStringLiteral("Check6_%1").arg(i));
        placeTwips(ui.Check6[i], place.left, place.top, place.width, place.height);
    }

    // The two buttons share a parent, so Qt lets just one of them be selected. Option1_Click reads
    // button 0 as the exact match.
    const std::array<Place, 2> options{{{u"完全一致", 120, 690, 1125, 195}, {u"部分一致", 1770, 690, 1095, 180}}};
    for (std::size_t i = 0; i < options.size(); ++i) {
        const Place& place = options[i];
        ui.Option1[i] = named(new QRadioButton(QString::fromUtf16(place.caption), ui.Frame3),
                              QStringLiteral("Option1_%1").arg(i));
        placeTwips(ui.Option1[i], place.left, place.top, place.width, place.height);
    }
    ui.Option1[1]->setChecked(true);
}

void Form1::createChangeFrame()
{
    ui.Frame4 = makeFrame(this, QStringLiteral("Frame4"), QStringLiteral("属性変更ウィンドウ"), captionFont(9.0, true));
    placeTwips(ui.Frame4, 3810, 300, 1995, 3825);

    ui.Check5 = named(new WrapCheckBox(QStringLiteral("選択中のフォルダ以下のすべてのファイルを変更する(&T)"), ui.Frame4),
                      QStringLiteral("Check5"));
    placeTwips(ui.Check5, 90, 180, 1875, 705);
    ui.Check7 = named(new WrapCheckBox(QStringLiteral("元の属性をできるだけ保持する(&K)"), ui.Frame4),
                      QStringLiteral("Check7"));
    placeTwips(ui.Check7, 90, 810, 1815, 405);
    ui.Check7->setChecked(true);

    ui.Frame1 = new AttributeSwitchPanel(ui.Frame4);
    ui.Frame1->setObjectName(QStringLiteral("Frame1"));
    ui.Frame1->setKeepBox(ui.Check7);
    placeTwips(ui.Frame1, 90, 1320, 1815, 1605);
    ui.Label4 = ui.Frame1->Label4();
    ui.Label5 = ui.Frame1->Label5();
    // These are second pointers to the panel's switches; the panel stays their parent.
    for (int i = 0; i < AttributeSwitchPanel::SwitchCount; ++i)
        ui.Check1[static_cast<std::size_t>(i)] = ui.Frame1->Check1(i);

    ui.Command1 = named(new QPushButton(QStringLiteral("属性変更！(&C)"), ui.Frame4), QStringLiteral("Command1"));
    placeTwips(ui.Command1, 90, 3030, 1815, 735);
}

void Form1::createVersionControls()
{
    QFont versionFont = captionFont(9.75, true);
    ui.Label3 = named(new ClickableLabel(QStringLiteral("*バージョン情報*"), this), QStringLiteral("Label3"), versionFont);
    setPaletteColour(ui.Label3, QPalette::WindowText, Qt::black);
    placeTwips(ui.Label3, 4020, 4230, 1575, 225);

    ui.ProgressBar1 = named(new QProgressBar(this), QStringLiteral("ProgressBar1"));
    ui.ProgressBar1->setTextVisible(false);
    placeTwips(ui.ProgressBar1, 3840, 4230, 1935, 255);
    // The bar covers the place of Label3 (3840 to 5775 twips against 4020 to 5595, both from 4230
    // down), so it has to lie above the label when it is shown.
    ui.ProgressBar1->raise();
    ui.ProgressBar1->hide();
}

void Form1::createCopyFrame()
{
    ui.Frame2 = makeFrame(this, QStringLiteral("Frame2"), QStringLiteral("ファイルコピーウィンドウ"), captionFont(9.0, true));
    placeTwips(ui.Frame2, 30, 4590, 5775, 765);

    ui.Check2 = named(new WrapCheckBox(QStringLiteral("属性変更ファイルを任意の場所にコピーして変更する。(&W)"), ui.Frame2),
                      QStringLiteral("Check2"));
    placeTwips(ui.Check2, 90, 180, 5505, 255);

    ui.Text1 = named(new QLineEdit(ui.Frame2), QStringLiteral("Text1"));
    ui.Text1->setReadOnly(true);
    // The inside in the scroll bar colour.
    setPaletteColour(ui.Text1, QPalette::Base, palette().color(QPalette::Active, QPalette::Midlight));
    placeTwips(ui.Text1, 90, 420, 5115, 255);

    ui.Command3 = named(new QPushButton(QStringLiteral("･･･(&B)"), ui.Frame2), QStringLiteral("Command3"));
    placeTwips(ui.Command3, 5250, 450, 435, 225);

    setCopyModeColour(m_copyModeOff);
}

// Tab goes through the window from top left to bottom right, one frame after
// the other: the file selection (with its attribute filter and extension box),
// the attribute change, then the copy; inside a frame row by row. Enter
// presses the button that has the focus. Each button's and check box's
// caption fits it, with the access key that Alt and its letter press.
void Form1::setKeyboardOrder()
{
    const std::vector<QWidget*> order{
        ui.Drive1, ui.Dir1, ui.List1, ui.Command2[0], ui.Command2[1], ui.Command2[2],
        ui.Check6[0], ui.Check6[2], ui.Check6[1], ui.Check6[3], ui.Option1[0], ui.Option1[1], ui.Combo1,
        ui.Check5, ui.Check7,
        ui.Check1[0], ui.Check1[4], ui.Check1[1], ui.Check1[5], ui.Check1[2], ui.Check1[6], ui.Check1[3], ui.Check1[7],
        ui.Command1, ui.Label3,
        ui.Check2, ui.Text1, ui.Command3};
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    for (QPushButton* button : {ui.Command2[0], ui.Command2[1], ui.Command2[2], ui.Command1, ui.Command3}) {
        EnterPressesButton::install(button);
        fitCaption(button);
    }
    // Check1[4] to Check1[7] are left out because the clear switches have no caption to fit.
    for (QCheckBox* box : {ui.Check6[0], ui.Check6[1], ui.Check6[2], ui.Check6[3], ui.Check5, ui.Check7, ui.Check1[0],
                           ui.Check1[1], ui.Check1[2], ui.Check1[3], ui.Check2}) {
        if (auto* wrap = qobject_cast<WrapCheckBox*>(box))
            fitCaption(wrap);
    }
}

void Form1::connectHandlers()
{
    connectFilterHandlers();
    connect(ui.Check7, &QCheckBox::toggled, this, &Form1::Check7_Click);
    connect(ui.Dir1, &DirListBox::pathChanged, this, &Form1::Dir1_Change);
    connect(ui.Drive1, &DriveListBox::driveChanged, this, &Form1::Drive1_Change);
    // Without the test for zero, the selections that RefreshFileList and selectAllFileListEntries
    // make would run List1_Click as if the user had clicked.
    connect(ui.List1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_selectingFromCode == 0)
            List1_Click();
    });
    connect(ui.Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    for (int i = 0; i < static_cast<int>(ui.Command2.size()); ++i)
        connect(ui.Command2[static_cast<std::size_t>(i)], &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
    connect(ui.Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(ui.Label3, &ClickableLabel::clicked, this, &Form1::Label3_Click);
}

void Form1::connectFilterHandlers()
{
    for (int i = 0; i < static_cast<int>(ui.Check6.size()); ++i)
        connect(ui.Check6[static_cast<std::size_t>(i)], &QCheckBox::toggled, this, [this, i] { Check6_Click(i); });
    // A user's click on an option button raises clicked() also when the
    // button was selected already; selections from code go through
    // selectOption1.
    for (int i = 0; i < static_cast<int>(ui.Option1.size()); ++i)
        connect(ui.Option1[static_cast<std::size_t>(i)], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
    connect(ui.Combo1, &QComboBox::editTextChanged, this, &Form1::Combo1_Change);
    connect(ui.Check5, &QCheckBox::toggled, this, &Form1::Check5_Click);
    connect(ui.Check2, &QCheckBox::toggled, this, &Form1::Check2_Click);
}

void Form1::Form_Load()
{
    ui.Dir1->setPath(NativePath::defaultRoot());
    ui.Drive1->showDriveOf(ui.Dir1->path());
    // No handler has run for the starting states of the controls, so the members are set by hand
    // to agree with them: no attribute box ticked, an empty extension, the second option button
    // selected, Check5 unticked and Check7 ticked.
    FilterMask = 0;
    ExtensionFilter.clear();
    ExactMatch = false;
    IncludeSubfolders = false;
    m_change.keep = true;
    RefreshFileList();
}

void Form1::RefreshFileList()
{
    // The rows and the hidden confirmation are cleared before writableTargetFiles is called,
    // because that method can reuse the table only when nobody else holds it. When collecting
    // fails, the list stays empty after this, and fileListRefreshed is still sent.
    clearFileList();
    // The hidden confirmation lets go of the last run's list (the next run
    // fills it anew), so that the old paths do not outlive the new ones.
    if (auto* confirmation = findChild<Dialog*>(QString(), Qt::FindDirectChildrenOnly);
        confirmation && !confirmation->isVisible())
        confirmation->clearEntries();
    PathArray& targets = writableTargetFiles();
    clearPathArray(FolderList);
    const bool collected = m_collector.CollectSelectedFiles(ui.Dir1->path(), targets, FolderList, ExtensionFilter,
                                                            FilterMask, false, ExactMatch);
    if (!collected) {
        showMessage(QStringLiteral("ファイルの選択に失敗しました"), fromNative(m_collector.Failure.text()));
        emit fileListRefreshed();
        return;
    }
    // Entry i of the list is entry i of TargetFiles, up to the first empty one.
    std::size_t count = 0;
    // For the targets "a", "b", "", "c" the count is 2, and the list shows two rows although the
    // table is longer. selectedFileTable has to allow for that difference.
    while (count < targets.size() && !targets[count].empty())
        ++count;
    {
        CodeSelection fromCode(m_selectingFromCode);
        ui.List1Model->assign(TargetFiles, count);
    }
    // The new rows start without a selection, so while Check5 is ticked every refresh has to
    // select them again.
    if (ui.Check5->isChecked())
        selectAllFileListEntries();
    emit fileListRefreshed();
}

// The mask is built anew from all the boxes, so it does not matter which one was clicked. Adding
// the bits gives the same as combining them with OR as long as each row has a bit of its own.
void Form1::Check6_Click(int)
{
    std::int16_t mask = 0;
    for (std::size_t i = 0; i < ui.Check6.size(); ++i) {
        if (ui.Check6[i]->isChecked())
            mask = static_cast<std::int16_t>(mask + AttributeTable::PanelRowBits[i]);
    }
    FilterMask = mask;
    RefreshFileList();
}

void Form1::Option1_Click(int)
{
    ExactMatch = ui.Option1[0]->isChecked();
    RefreshFileList();
}

void Form1::selectOption1(int index)
{
    if (index < 0 || index >= static_cast<int>(ui.Option1.size()))
        return;
    // setChecked does not raise clicked(), the signal the handler is connected to, so the handler
    // is called directly. It also runs when the button was selected before, so the list is
    // refreshed in any case.
    ui.Option1[static_cast<std::size_t>(index)]->setChecked(true);
    Option1_Click(index);
}

void Form1::Combo1_Change()
{
    const QString text = ui.Combo1->currentText();
    if (text.startsWith(QLatin1Char('.'))) {
        // Runs this handler again, to its end, for the text without the dot.
        ui.Combo1->setEditText(text.mid(1));
        ExtensionFilter.clear();
    }
    // Reads the box again instead of using text, which still holds the dot. For ".txt" the nested
    // call has stored "txt" by now, and this line stores "txt" as well.
    ExtensionFilter = toNative(ui.Combo1->currentText());
    RefreshFileList();
}

// Unticking also ends the copy mode, since Check2_Click turns Check5 on for it. When ticked, the
// present rows are selected at once, and RefreshFileList selects the rows that replace them.
void Form1::Check5_Click()
{
    if (ui.Check5->isChecked()) {
        IncludeSubfolders = true;
        selectAllFileListEntries();
        RefreshFileList();
    } else {
        ui.Check2->setChecked(false);
        IncludeSubfolders = false;
        RefreshFileList();
    }
}

void Form1::List1_Click()
{
    // While the whole folder is to be changed, a click that would leave rows out is undone by
    // selecting all of them again.
    if (ui.Check5->isChecked())
        selectAllFileListEntries();
}

void Form1::Check2_Click()
{
    if (!ui.Check2->isChecked()) {
        setCopyModeColour(m_copyModeOff);
        return;
    }
    // Ticking Check2 brings the window into the state for a copy: Check5 on, partial match, no
    // attribute box ticked. Each control is changed in a way that runs its own handler, so
    // IncludeSubfolders, ExactMatch and FilterMask follow. Unticking only resets the colour and
    // leaves those settings as they are.
    setCopyModeColour(m_copyModeOn);
    ui.Check5->setChecked(true);
    selectOption1(1);
    for (QCheckBox* box : ui.Check6)
        box->setChecked(false);
}

void Form1::Check7_Click()
{
    if (ui.Check7->isChecked()) {
        m_change.keep = true;
    } else {
        m_change.keep = false;
        // With the keep box unticked each row needs one ticked switch, but rows may have had none
        // until now. Such a row gets its clear switch ticked. Ticking the keep box again leaves
        // the switches as they stand.
        ui.Frame1->setOrClearEveryRow();
    }
    RefreshFileList();
}

void Form1::Dir1_Change()
{
    // A new folder never starts with all of its files chosen by the old setting. If the box was
    // ticked, this runs Check5_Click, which ends the copy mode too. If it was not, no signal is
    // sent, so the refresh below is needed.
    ui.Check5->setChecked(false);
    RefreshFileList();
}

void Form1::Drive1_Change()
{
    openChosenDrive(*ui.Drive1, *ui.Dir1);
}

int Form1::fileListCount() const
{
    return ui.List1Model->size();
}

bool Form1::isFileListEntrySelected(int row) const
{
    return ui.List1->selectionModel()->isSelected(ui.List1Model->index(row));
}

namespace {

// Which rows of `count` the selection holds, by row.
std::vector<bool> selectedRows(const QItemSelection& selection, int count, std::size_t& selected)
{
    std::vector<bool> rows(static_cast<std::size_t>(std::max(0, count)), false);
    selected = 0;
    // Rows are marked instead of adding up the range lengths, so a row that lies in two ranges
    // counts once: rows 0 to 2 and 2 to 4 give 5, not 6. Parts of a range outside 0 to count - 1
    // are ignored.
    for (const QItemSelectionRange& range : selection) {
        for (int row = std::max(0, range.top()); row <= range.bottom() && row < count; ++row) {
            if (!rows[static_cast<std::size_t>(row)]) {
                rows[static_cast<std::size_t>(row)] = true;
                ++selected;
            }
        }
    }
    return rows;
}

} // namespace

// Copies the paths into strings, so the result stays valid after a later refresh. The shared table
// is good enough here because it is only read.
std::vector<std::string> Form1::selectedFilePaths() const
{
    return PathArrayView(*selectedFileTable(true)).strings();
}

// Returns the list's own table when `shared` is set and it stands for exactly the selection;
// otherwise a new table with the selected paths. A caller that means to write to the result passes
// false, because the const of the list's table is cast away and a write would change the list.
std::shared_ptr<PathArray> Form1::selectedFileTable(bool shared) const
{
    const int count = ui.List1Model->size();
    std::size_t selected = 0;
    const std::vector<bool> rows = selectedRows(ui.List1->selectionModel()->selection(), count, selected);
    // A table longer than the list may be shared if the entry after the last row is empty. With
    // two rows, both selected, "a", "b", "", "c" is shared, while "a", "b", "c" is copied. The
    // size is compared first, so that entry is read only when it exists.
    const std::shared_ptr<const PathArray>& listed = ui.List1Model->table();
    // Every row, and nothing after them that a run would read as a target.
    if (shared && listed && selected == static_cast<std::size_t>(count)
        && (listed->size() == selected || (*listed)[selected].empty()))
        return std::const_pointer_cast<PathArray>(listed);
    auto table = std::make_shared<PathArray>();
    // Goes by row, so the paths come in the order of the list and not in the order in which they
    // were selected.
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row])
            table->push_back(ui.List1Model->path(static_cast<int>(row)));
    }
    return table;
}

// Gives RefreshFileList an empty table to fill. If someone else still holds the present one, such
// as a caller of selectedFileTable, it is left to them untouched and a new one takes its place;
// otherwise it is emptied and used again. TargetFiles must not be null, as the second branch
// dereferences it.
PathArray& Form1::writableTargetFiles()
{
    if (TargetFiles.use_count() > 1) {
        TargetFiles = std::make_shared<PathArray>();
    } else {
        clearPathArray(*TargetFiles);
        TargetFiles->shareBytesWith(nullptr);
    }
    return *TargetFiles;
}

void Form1::clearFileList()
{
    // Clearing the selection sends selectionChanged, which must not count as a click. The
    // selection goes before the rows it refers to.
    CodeSelection fromCode(m_selectingFromCode);
    ui.List1->selectionModel()->clear();
    ui.List1Model->clear();
}

void Form1::appendFileListEntries(const std::vector<std::string>& fullPaths, bool select)
{
    if (fullPaths.empty())
        return;
    CodeSelection fromCode(m_selectingFromCode);
    // Taken before the append, as it is the row of the first new entry: with 5 rows and 3 paths
    // the new rows are 5 to 7. An empty list of paths has returned above, since it would give a
    // range from 5 to 4.
    const int first = ui.List1Model->size();
    ui.List1Model->append(fullPaths);
    if (select) {
        const QItemSelection added(ui.List1Model->index(first), ui.List1Model->index(ui.List1Model->size() - 1));
        // Select adds to the selection, so rows the user has chosen before stay chosen.
        ui.List1->selectionModel()->select(added, QItemSelectionModel::Select);
    }
}

void Form1::selectAllFileListEntries()
{
    const int count = ui.List1Model->size();
    if (count == 0)
        return;
    CodeSelection fromCode(m_selectingFromCode);
    // One range from the first to the last row selects everything in a single step, instead of one
    // signal for each row. An empty list has no valid index for its ends, hence the return above.
    const QItemSelection all(ui.List1Model->index(0), ui.List1Model->index(count - 1));
    ui.List1->selectionModel()->select(all, QItemSelectionModel::Select);
}

void Form1::setCopyModeColour(const QColor& colour)
{
    setPaletteColour(ui.Check2, QPalette::WindowText, colour);
    setPaletteColour(ui.Text1, QPalette::Text, colour);
}

void Form1::showMessage(const QString& text, const QString& informativeText)
{
    // The namespace has to be named: inside the class the plain name finds this member, which
    // hides the function.
    nerika::showMessage(this, text, informativeText);
}

void Form1::closeEvent(QCloseEvent* event)
{
    // The program ends with this window, whatever other window is open or
    // hidden (the about box stays open on its own).
    QWidget::closeEvent(event);
    // A close event that was ignored leaves the window open, so the program has to go on as well.
    if (event->isAccepted())
        QCoreApplication::exit(0);
}

} // namespace nerika
