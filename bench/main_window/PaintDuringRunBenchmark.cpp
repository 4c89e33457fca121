// A change run of 100,000 files through the main window's own host, which
// keeps the window painted during the change loop, against the same run
// through a host that only moves the progress bar (the window is not painted
// between files); the ratio is printed at the end. A third benchmark runs the
// painted change once more with the paints of the window watched and reports
// the longest gap between two of them (from the start of the run to its end).
//
//   QT_QPA_PLATFORM=offscreen build/release/bench/main_window/paint_during_run_benchmark \
//       --benchmark_enable_random_interleaving=true
//   (or on an X server: DISPLAY=:N ...)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProgressBar>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "BenchTrees.h"
#include "CollectionTables.h"
#include "RatioReporter.h"
#include "change_run/ChangeRun.h"
#include "main_window/Form1.h"
#include "main_window/Form1ChangeRunHost.h"
#include "support/TempTree.h"

namespace {

using namespace nerika;

constexpr int FileCount = 100000;

std::unique_ptr<test::TempTree> scratch;
std::vector<std::string> paths;
std::unique_ptr<Form1> window;

// The window's host with OK answered at once and nothing shown.
class PaintingHost : public Form1ChangeRunHost {
public:
    using Form1ChangeRunHost::Form1ChangeRunHost;
    void showMessage(ChangeRunMessage::Kind, const Failure&) override {}
    Answer confirmTargets(PathArrayView, const std::string&) override { return Answer::Ok; }
};

// The same, but the progress bar is only moved: no painting between files.
class UnpaintedHost : public PaintingHost {
public:
    UnpaintedHost(QWidget* window, QProgressBar* bar) : PaintingHost(window, bar), m_bar(bar) {}
    void beginPhase(Phase, int) override { m_bar->setVisible(true); }
    void setProgressValue(int value) override { m_bar->setValue(value); }
    void endPhase() override { m_bar->setVisible(false); }
    void freezeInput(bool) override {}

private:
    QProgressBar* m_bar;
};

// The longest time between two paints of the window during the change loop
// (while the progress bar shows), its start and end included.
class GapMeter : public QObject {
public:
    GapMeter() { QApplication::instance()->installEventFilter(this); }
    ~GapMeter() override { QApplication::instance()->removeEventFilter(this); }

    void start()
    {
        m_clock.start();
        m_lastPaint = 0;
        m_running = true;
    }
    void stop()
    {
        if (!m_running)
            return;
        m_longestPaintGap = std::max(m_longestPaintGap, m_clock.elapsed() - m_lastPaint);
        m_running = false;
    }
    double longestPaintGapMs() const { return static_cast<double>(m_longestPaintGap); }
    int paints() const { return m_paints; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_running && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == window.get())
        {
            const qint64 now = m_clock.elapsed();
            m_longestPaintGap = std::max(m_longestPaintGap, now - m_lastPaint);
            m_lastPaint = now;
            ++m_paints;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_clock;
    bool m_running = false;
    qint64 m_lastPaint = 0;
    qint64 m_longestPaintGap = 0;
    int m_paints = 0;
};

// The painted host, with the paints of the change loop watched.
class MeteredHost : public PaintingHost {
public:
    using PaintingHost::PaintingHost;
    void beginPhase(Phase phase, int total) override
    {
        meter.start();
        PaintingHost::beginPhase(phase, total);
    }
    void endPhase() override
    {
        PaintingHost::endPhase();
        meter.stop();
    }
    GapMeter meter;
};

template <typename Host>
void runChange(benchmark::State& state)
{
    bench::CollectionTables tables;
    ChangeRunRequest request;
    request.folder = scratch->root();
    request.chosenFiles = paths;
    double longestPaintGap = 0;
    int paints = 0;
    std::int64_t k = 0;
    for (auto _ : state) {
        const bool set = k++ % 2 == 0;
        request.change = AttributeChange::fromSwitches(set ? std::array<int, 8>{0, 1, 0, 0, 0, 0, 0, 0}
                                                         : std::array<int, 8>{0, 0, 0, 0, 0, 1, 0, 0});
        Host host(window.get(), window->controls().ProgressBar1);
        const ChangeRunResult result = ChangeRun(host, tables.TargetFiles, tables.FolderList, tables.collector).run(request);
        if constexpr (std::is_same_v<Host, MeteredHost>) {
            longestPaintGap = std::max(longestPaintGap, host.meter.longestPaintGapMs());
            paints += host.meter.paints();
        }
        if (result.outcome != ChangeRunOutcome::Changed || host.changedCount() != FileCount) {
            state.SkipWithError("the run did not change every file");
            return;
        }
    }
    if constexpr (std::is_same_v<Host, MeteredHost>) {
        state.counters["longest_paint_gap_ms"] = longestPaintGap;
        state.counters["paints_per_run"] = static_cast<double>(paints) / static_cast<double>(state.iterations());
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}

void BM_ChangeRunUnpainted(benchmark::State& state)
{
    runChange<UnpaintedHost>(state);
}

void BM_ChangeRunPainted(benchmark::State& state)
{
    runChange<PaintingHost>(state);
}

void BM_ChangeRunPaintGaps(benchmark::State& state)
{
    runChange<MeteredHost>(state);
}

BENCHMARK(BM_ChangeRunUnpainted)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(9);
BENCHMARK(BM_ChangeRunPainted)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(9);
BENCHMARK(BM_ChangeRunPaintGaps)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    scratch = std::make_unique<test::TempTree>();
    paths = bench::makeFlatFiles(scratch->root(), FileCount);
    window = std::make_unique<Form1>();
    window->show();
    QApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    reporter.addRatio("BM_ChangeRunPainted", "BM_ChangeRunUnpainted", 1.1);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    window.reset();
    scratch.reset();
    return 0;
}
