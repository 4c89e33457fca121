#pragma once

#include <QElapsedTimer>
#include <QObject>

class QEvent;

namespace nerika {

// Keeps the program's windows painted while a long job runs on the
// user-interface thread, and the user's input to them without effect. Between
// begin() and end() every mouse, key, wheel, touch, drag and close event that
// reaches the application is dropped when it arrives: nothing is queued for
// later. tick(), called between two steps of the job, lets the windows paint
// and answer the window system, at most every PaintInterval and then for at
// most PaintBudget.
class BusyWindows : public QObject {
    Q_OBJECT
public:
    static constexpr int PaintIntervalMs = 50;
    static constexpr int PaintBudgetMs = 10;

    BusyWindows();
    ~BusyWindows() override;
    BusyWindows(const BusyWindows&) = delete;
    BusyWindows& operator=(const BusyWindows&) = delete;

    // Starts dropping input, and brings the screen up to date at once (a
    // window just hidden is gone from it when this returns).
    void begin();
    void tick();
    // Paints once more, drops the input that came in meanwhile, and lets
    // input through again.
    void end();

    bool isBusy() const noexcept { return m_busy; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handlePending(int budgetMs);

    QElapsedTimer m_sinceLastPaint;
    bool m_busy = false;
};

} // namespace nerika
