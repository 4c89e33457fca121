// A drop of every file of a folder on the main window, against "ReLoad" of
// the same folder (one RefreshFileList) in the same run; the ratios are
// printed at the end. The drop resets the filters (one refresh through
// Option1), then tests and opens each dropped file and lists it with its own
// path, all selected.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

#include "BenchTrees.h"
#include "RatioReporter.h"
#include "main_window/Form1.h"
#include "toolkit/DirListBox.h"
#include "support/TempTree.h"

namespace {

using namespace nerika;

// The drag data of a file list that carries `paths`.
std::unique_ptr<QMimeData> fileList(const std::vector<std::string>& paths)
{
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

void openWindow(Form1& form, const test::TempTree& folder, benchmark::State& state)
{
    if (!form.controls().Dir1->setPath(folder.root()))
        state.SkipWithError("cannot open the folder");
}

void BM_ReLoadBaseline(benchmark::State& state)
{
    const test::TempTree folder;
    bench::makeFlatFiles(folder.root(), static_cast<int>(state.range(0)));
    Form1 form;
    openWindow(form, folder, state);
    for (auto _ : state) {
        form.controls().Command2[2]->click();
        benchmark::DoNotOptimize(form.fileListCount());
    }
    if (form.fileListCount() != state.range(0))
        state.SkipWithError("ReLoad did not list every file");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DropEveryFile(benchmark::State& state)
{
    const test::TempTree folder;
    const std::unique_ptr<QMimeData> dropped =
        fileList(bench::makeFlatFiles(folder.root(), static_cast<int>(state.range(0))));
    Form1 form;
    openWindow(form, folder, state);
    for (auto _ : state) {
        form.List1_DragDrop(dropped.get());
        benchmark::DoNotOptimize(form.fileListCount());
    }
    if (form.fileListCount() != state.range(0))
        state.SkipWithError("the drop did not list every file");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ReLoadBaseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropEveryFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::RatioReporter reporter;
    reporter.addRatio("BM_DropEveryFile/1000", "BM_ReLoadBaseline/1000", 0);
    reporter.addRatio("BM_DropEveryFile/10000", "BM_ReLoadBaseline/10000", 0);
    return bench::runWithRatios(argc, argv, reporter);
}
