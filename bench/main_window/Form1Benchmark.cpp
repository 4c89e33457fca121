// The main window's file list on a folder of 100,000 files, each against a
// baseline of the same run: the refresh against the bare collection of the
// same folder, ticking the whole-tree box against one refresh, and the peak
// memory of the process with 100,000 entries listed.

#include <QApplication>
#include <QCheckBox>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <string>

#include "BenchTrees.h"
#include "CollectionTables.h"
#include "RatioReporter.h"
#include "main_window/Form1.h"
#include "toolkit/DirListBox.h"
#include "support/TempTree.h"

namespace {

using namespace nerika;

constexpr int FileCount = 100000;

// Shared by the benchmarks below: makeFolder fills the folder, and the first openFolder call makes
// the window that later calls reuse. main resets both by hand, since as globals they would
// otherwise outlive its QApplication.
std::unique_ptr<test::TempTree> scratch;
std::unique_ptr<Form1> form;

double peakMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
}

bool openFolder()
{
    // Made on first use, so the memory benchmark reads its starting peak before the window exists
    // and its growth includes the window's own cost.
    if (!form)
        form = std::make_unique<Form1>();
    const Form1Controls& ui = form->controls();
    // Earlier benchmarks leave the box ticked, so it is cleared before the folder is set and every
    // caller starts from the same state.
    ui.Check5->setChecked(false);
    return ui.Dir1->setPath(scratch->root()) && form->fileListCount() == FileCount;
}

// Registered first, so that no earlier benchmark has raised the peak.
void BM_PeakMemoryWithEntriesListed(benchmark::State& state)
{
    const double before = peakMiB();
    for (auto _ : state) {
        if (!openFolder()) {
            state.SkipWithError("the folder was not listed");
            break;
        }
        form->controls().Check5->setChecked(true);
    }
    // ru_maxrss is a high-water mark that never falls: 80 MiB before and 130 after give a growth
    // of 50, even if part of that has been freed since.
    state.counters["peak_before_MiB"] = before;
    state.counters["peak_listed_MiB"] = peakMiB();
    state.counters["growth_MiB"] = peakMiB() - before;
}

void BM_BareCollection(benchmark::State& state)
{
    bench::CollectionTables tables;
    for (auto _ : state) {
        // The tables are reused, so the exact count also catches a carry-over: a second pass that
        // added to the first would give 200,000 and stop the benchmark.
        if (!tables.collect(scratch->root(), "", 0, false, false) || tables.collector.FileCount != FileCount) {
            state.SkipWithError("the collector did not collect the folder");
            break;
        }
    }
}

void BM_Refresh(benchmark::State& state)
{
    if (!openFolder()) {
        state.SkipWithError("the folder was not listed");
        return;
    }
    for (auto _ : state)
        form->RefreshFileList();
    if (form->fileListCount() != FileCount)
        state.SkipWithError("the list lost entries");
}

void BM_TickWholeTree(benchmark::State& state)
{
    if (!openFolder()) {
        state.SkipWithError("the folder was not listed");
        return;
    }
    QCheckBox* check5 = form->controls().Check5;
    for (auto _ : state) {
        state.PauseTiming();
        // Qt signals a toggle only when the state changes, so the box is unticked, off the clock,
        // before each timed tick. Without this, later iterations would time a call that does
        // nothing.
        check5->setChecked(false);
        state.ResumeTiming();
        check5->setChecked(true);
    }
    // Entries count from 0, so this looks at the last one, 99,999, as a sample for the whole list.
    if (!form->isFileListEntrySelected(FileCount - 1))
        state.SkipWithError("the entries were not all selected");
}

// One iteration, because a repeated call would start from the peak already raised by the first and
// report almost no growth.
BENCHMARK(BM_PeakMemoryWithEntriesListed)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCollection)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TickWholeTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

bool makeFolder()
{
    scratch = std::make_unique<test::TempTree>();
    bench::makeFlatFiles(scratch->root(), FileCount);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed; a value
    // set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::RatioReporter reporter;
    reporter.addRatio("BM_Refresh", "BM_BareCollection", 3.0);
    reporter.addRatio("BM_TickWholeTree", "BM_Refresh", 3.0);
    const int result = bench::runWithRatios(argc, argv, reporter, makeFolder);
    // The window goes before the folder it lists, and both before app, as widgets must not outlive
    // the QApplication.
    form.reset();
    scratch.reset();
    return result;
}
