// The main window's change run over a folder of 32,700 files (the whole-tree
// box ticked, OK pressed in the real confirmation as soon as it shows), from
// the click on "属性変更！" to its end, against the bare change loop over the
// same files in the same run: ChangeFileAttributes of each path in one
// thread, and the change run's pool of workers without a window. Every
// iteration flips the hidden bit of every file (set, then clear), so that
// each file gets one write; after the timed loop every file is read back.
// The window keeps each run's journal in the state folder; the same run with
// a state folder that cannot be made (so without a journal) is the baseline
// of what keeping it costs.

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchTrees.h"
#include "RatioReporter.h"
#include "ReadBack.h"
#include "attribute_change/FileAttributesChangeModule.h"
#include "change_run/ChangePool.h"
#include "dialogs/Dialog.h"
#include "main_window/Form1.h"
#include "platform/AttributeBits.h"
#include "toolkit/DirListBox.h"
#include "support/TempTree.h"

namespace {

using namespace nerika;

constexpr int FileCount = 32700;
constexpr std::uint32_t Hidden = AttributeBits::Hidden;

std::unique_ptr<test::TempTree> scratch;
// The state folder's, apart from the files changed.
std::unique_ptr<test::TempTree> stateScratch;
std::vector<std::string> paths;
// The same paths as a run hands them to the pool.
PathArray table;
std::unique_ptr<Form1> form;

std::uint32_t hiddenAfter(std::int64_t k)
{
    return k % 2 == 0 ? Hidden : 0;
}

// Skips the benchmark when a file does not carry what the last iteration left.
void checkAll(benchmark::State& state, std::int64_t iterations)
{
    if (iterations == 0)
        return;
    if (bench::countAttributesDiffering(paths, Hidden, hiddenAfter(iterations - 1), 1) != 0)
        state.SkipWithError("some files do not carry what the last run left");
}

void BM_BareChangeLoop(benchmark::State& state)
{
    std::int64_t k = 0;
    for (auto _ : state) {
        const bool set = k++ % 2 == 0;
        const std::uint32_t on = set ? Hidden : 0;
        const std::uint32_t off = set ? 0 : Hidden;
        for (const std::string& path : paths)
            benchmark::DoNotOptimize(ChangeFileAttributes(path, {on, off, true}));
    }
    checkAll(state, k);
}

void BM_BarePoolLoop(benchmark::State& state)
{
    std::int64_t k = 0;
    for (auto _ : state) {
        const bool set = k++ % 2 == 0;
        ChangePool pool(table, {set ? Hidden : 0u, set ? 0u : Hidden, true}, 0);
        for (std::size_t n = 0; n < paths.size(); ++n)
            benchmark::DoNotOptimize(pool.outcome(n).changed);
    }
    checkAll(state, k);
}

// Presses OK in the confirmation once it is up.
void answerOkWhenShown()
{
    QTimer::singleShot(0, form.get(), [] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<Dialog*>(modal);
        if (!dialog || !dialog->isVisible()) {
            answerOkWhenShown();
            return;
        }
        dialog->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
}

// Points XDG_STATE_HOME at `folder` while it lives.
class ScopedStateFolder {
public:
    explicit ScopedStateFolder(const std::string& folder) { qputenv("XDG_STATE_HOME", folder.c_str()); }
    ~ScopedStateFolder() { qunsetenv("XDG_STATE_HOME"); }
};

void windowChangeRun(benchmark::State& state)
{
    const Form1Controls& ui = form->controls();
    std::int64_t k = 0;
    for (auto _ : state) {
        const bool set = k++ % 2 == 0;
        ui.Check1[1]->setChecked(set);
        ui.Check1[5]->setChecked(!set);
        answerOkWhenShown();
        ui.Command1->click();
        QApplication::processEvents();
    }
    checkAll(state, k);
}

void BM_WindowChangeRun(benchmark::State& state)
{
    const ScopedStateFolder kept(stateScratch->path("state"));
    windowChangeRun(state);
}

void BM_WindowChangeRunWithoutJournal(benchmark::State& state)
{
    // No folder can be made below /proc: the run goes on without a journal.
    const ScopedStateFolder none("/proc/nerika-bench");
    windowChangeRun(state);
}

BENCHMARK(BM_BareChangeLoop)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_BarePoolLoop)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_WindowChangeRun)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_WindowChangeRunWithoutJournal)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)->UseRealTime();

bool prepare()
{
    scratch = std::make_unique<test::TempTree>();
    stateScratch = std::make_unique<test::TempTree>();
    paths = bench::makeFlatFiles(scratch->root(), FileCount);
    table.assign(paths.begin(), paths.end());
    form = std::make_unique<Form1>();
    form->show();
    const Form1Controls& ui = form->controls();
    if (!ui.Dir1->setPath(scratch->root()))
        return false;
    ui.Check5->setChecked(true);
    QApplication::processEvents();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::RatioReporter reporter;
    reporter.addRatio("BM_WindowChangeRun", "BM_BareChangeLoop", 1.2);
    reporter.addRatio("BM_WindowChangeRun", "BM_WindowChangeRunWithoutJournal", 1.2);
    reporter.addRatio("BM_WindowChangeRun", "BM_BarePoolLoop", 0);
    reporter.addRatio("BM_BarePoolLoop", "BM_BareChangeLoop", 0);
    const int result = bench::runWithRatios(argc, argv, reporter, prepare);
    form.reset();
    scratch.reset();
    stateScratch.reset();
    return result;
}
