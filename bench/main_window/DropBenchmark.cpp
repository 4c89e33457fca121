// A drop of every file of a folder on the main window, against "ReLoad" of
// the same folder (one RefreshFileList) in the same run. The drop resets the
// filters (one refresh through Option1), then tests and opens each dropped
// file and lists it with its own path, all selected.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "main_window/Form1.h"
#include "platform/DirListBox.h"

namespace {

// A folder of `count` small files under $TMPDIR (or /tmp), removed at the end.
class DropFolder {
public:
    explicit DropFolder(int count)
    {
        std::random_device random;
        m_root = std::filesystem::temp_directory_path() / ("nerika-bench-drop-" + std::to_string(random()));
        std::filesystem::create_directories(m_root);
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i) {
            const auto file = m_root / ("file" + std::to_string(i) + ".txt");
            std::ofstream(file) << "x";
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        }
        m_data.setUrls(urls);
    }
    ~DropFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    std::string root() const { return m_root.string(); }
    const QMimeData* data() const { return &m_data; }

private:
    std::filesystem::path m_root;
    QMimeData m_data;
};

void openWindow(nerika::Form1& form, const DropFolder& folder, benchmark::State& state)
{
    if (!form.controls().Dir1->setPath(folder.root()))
        state.SkipWithError("cannot open the folder");
}

void BM_ReLoadBaseline(benchmark::State& state)
{
    const DropFolder folder(static_cast<int>(state.range(0)));
    nerika::Form1 form;
    openWindow(form, folder, state);
    for (auto _ : state) {
        form.controls().Command2[2]->click();
        benchmark::DoNotOptimize(form.fileListCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DropEveryFile(benchmark::State& state)
{
    const DropFolder folder(static_cast<int>(state.range(0)));
    nerika::Form1 form;
    openWindow(form, folder, state);
    for (auto _ : state) {
        form.List1_DragDrop(folder.data());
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
