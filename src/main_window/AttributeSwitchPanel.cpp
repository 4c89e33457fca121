/*
 * Builds four rows of paired switches and keeps the two of a row in step. Each switch's toggled
 * signal runs Check1_Click, which may set the partner and so run the handler again for that one.
 * The chain ends by itself, because setChecked sends no signal when the state stays the same. The
 * panel only reads the keep box; whoever changes that box calls setOrClearEveryRow to bring the
 * rows into line.
 */
#include "main_window/AttributeSwitchPanel.h"

#include <QLabel>

#include "toolkit/CaptionFont.h"
#include "toolkit/Twips.h"
#include "toolkit/WrapCheckBox.h"

namespace nerika {

namespace {

constexpr int RowCount = 4;
constexpr int SetLeftTwips = 120;
constexpr int SetWidthTwips = 1455;
constexpr int ClearLeftTwips = 1500;

// Is its own inverse for 0 to 7: 2 gives 6, and 6 gives 2.
int partnerOf(int index)
{
    return index < RowCount ? index + RowCount : index - RowCount;
}

int valueOf(const QCheckBox* box)
{
    return box && box->isChecked() ? 1 : 0;
}

} // namespace

AttributeSwitchPanel::AttributeSwitchPanel(QWidget* parent)
    : FrameBox(QStringLiteral("属性"), parent)
{
    setFont(captionFont(9.0, false));
    createHeadings();
    createSwitches();
}

void AttributeSwitchPanel::createHeadings()
{
    m_label4 = new QLabel(QStringLiteral("ON"), this);
    m_label4->setObjectName(QStringLiteral("Label4"));
    placeTwips(m_label4, 180, 210, 345, 165);
    m_label5 = new QLabel(QStringLiteral("OFF"), this);
    m_label5->setObjectName(QStringLiteral("Label5"));
    placeTwips(m_label5, 1350, 210, 345, 165);
    for (QLabel* heading : {m_label4, m_label5})
        heading->setFont(captionFont());
}

void AttributeSwitchPanel::createSwitches()
{
    const std::array<QString, RowCount> captions{
        QStringLiteral("読み取り専用(&R)"), QStringLiteral("隠しファイル(&H)"),
        QStringLiteral("アーカイブ(&A)"), QStringLiteral("システム(&S)")};
    const std::array<int, RowCount> setTops{390, 660, 915, 1200};
    const std::array<int, RowCount> clearTops{390, 660, 930, 1200};
    // Set switches (0 to 3) are made before clear switches (4 to 7), and later siblings are
    // stacked on top. This matters where they overlap: a set switch spans 120 to 1575 twips and
    // the clear switch starts at 1500, which leaves a caption margin of 75.
    for (int i = 0; i < SwitchCount; ++i) {
        const bool setColumn = i < RowCount;
        const int row = setColumn ? i : i - RowCount;
        auto* box = new WrapCheckBox(setColumn ? captions[static_cast<std::size_t>(row)] : QString(), this);
        box->setObjectName(QStringLiteral("Check1_%1").arg(i));
        box->setFont(captionFont());
        if (setColumn)
            placeTwips(box, SetLeftTwips, setTops[static_cast<std::size_t>(row)], SetWidthTwips, 255);
        else
            placeTwips(box, ClearLeftTwips, clearTops[static_cast<std::size_t>(row)], 195, 255);
        // The clear switch of the row stands over the right end of the set
        // switch: the caption ends before it.
        if (setColumn)
            box->setCaptionRightMargin(twipsToPixels(SetLeftTwips + SetWidthTwips - ClearLeftTwips, layoutDpi(box)));
        connect(box, &QCheckBox::toggled, this, [this, i] { Check1_Click(i); });
        m_switches[static_cast<std::size_t>(i)] = box;
    }
}

// A negative index becomes a huge size_t in the cast, so at() throws std::out_of_range for it just
// as for 8.
QCheckBox* AttributeSwitchPanel::Check1(int index) const
{
    return m_switches.at(static_cast<std::size_t>(index));
}

std::array<int, AttributeSwitchPanel::SwitchCount> AttributeSwitchPanel::switchValues() const
{
    std::array<int, SwitchCount> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = valueOf(m_switches[i]);
    return values;
}

void AttributeSwitchPanel::Check1_Click(int index)
{
    if (index < 0 || index >= SwitchCount)
        return;
    // With 4 ticked, ticking 0 unticks 4; the nested call for 4 then at most ticks 0, which is
    // ticked already, so nothing more happens.
    QCheckBox* partner = Check1(partnerOf(index));
    if (valueOf(Check1(index)) == 1)
        partner->setChecked(false);
    else if (m_keepBox && valueOf(m_keepBox) == 0)
        partner->setChecked(true);
}

// Each clear switch that changes runs Check1_Click, which asks the set switch for the state it
// already has. The set switches therefore decide the result and are not altered here.
void AttributeSwitchPanel::setOrClearEveryRow()
{
    for (int row = 0; row < RowCount; ++row)
        Check1(row + RowCount)->setChecked(valueOf(Check1(row)) == 0);
}

} // namespace nerika
