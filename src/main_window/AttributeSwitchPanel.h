#pragma once

#include "toolkit/FrameBox.h"

#include <array>

class QCheckBox;
class QLabel;

namespace nerika {

class WrapCheckBox;

// The frame "属性" with the attribute switches: for each row (read-only,
// hidden, archive, system) a set switch Check1(r) in the "ON" column and a
// clear switch Check1(r + 4) in the "OFF" column. The two switches of a row
// are never ticked together, and while the keep box is unticked one of them
// always is.
class AttributeSwitchPanel : public FrameBox {
    Q_OBJECT
public:
    static constexpr int SwitchCount = 8;

    explicit AttributeSwitchPanel(QWidget* parent = nullptr);

    QCheckBox* Check1(int index) const;
    QLabel* Label4() const { return m_label4; }
    QLabel* Label5() const { return m_label5; }

    // The box "元の属性をできるだけ保持する" whose value Check1_Click reads;
    // without one the panel behaves as while it is ticked.
    void setKeepBox(QCheckBox* Check7) { m_keepBox = Check7; }

    // The value of every switch, 0 or 1, by index.
    std::array<int, SwitchCount> switchValues() const;

    // Click of switch `index` (its value has just changed): unticks the
    // partner when the switch was ticked; ticks the partner when the switch
    // was unticked while the keep box is unticked. Outside 0 to 7: nothing.
    void Check1_Click(int index);

    // Rows 0 to 3 in order: a row whose set switch is unticked gets its clear
    // switch ticked, a row whose set switch is ticked gets it unticked.
    void setOrClearEveryRow();

private:
    void createHeadings();
    void createSwitches();

    std::array<WrapCheckBox*, SwitchCount> m_switches{};
    QLabel* m_label4 = nullptr;
    QLabel* m_label5 = nullptr;
    QCheckBox* m_keepBox = nullptr;
};

} // namespace nerika
