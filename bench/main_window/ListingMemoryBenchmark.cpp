// The main window's memory after listing every file of one folder: the peak
// of the process's resident memory while the list is filled, against the
// bytes of the full paths listed (what one copy of each path takes). The
// counters are the measure; the time is only how long the listing took.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchTrees.h"
#include "main_window/Form1.h"
#include "toolkit/DirListBox.h"
#include "support/TempTree.h"

namespace {

using namespace nerika;

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS").
double statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0 && line.size() > std::strlen(field) && line[std::strlen(field)] == ':')
            return std::stod(line.substr(std::strlen(field) + 1)) * 1024.0;
    }
    return 0;
}

// Sets the peak back to what the process holds now.
void resetPeak()
{
    if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
}

void BM_ListFolderPeakAgainstPathBytes(benchmark::State& state)
{
    const test::TempTree folder;
    const std::vector<std::string> paths = bench::makeFlatFiles(folder.root(), static_cast<int>(state.range(0)));
    double pathBytes = 0;
    for (const std::string& path : paths)
        pathBytes += static_cast<double>(path.size());
    Form1 form;
    double grown = 0;
    for (auto _ : state) {
        resetPeak();
        const double before = statusBytes("VmRSS");
        if (!form.controls().Dir1->setPath(folder.root()))
            state.SkipWithError("cannot open the folder");
        grown = statusBytes("VmHWM") - before;
    }
    if (form.fileListCount() != state.range(0))
        state.SkipWithError("the list does not hold every file");
    state.counters["path_bytes"] = pathBytes;
    state.counters["peak_growth_bytes"] = grown;
    state.counters["peak_per_path_byte"] = grown / pathBytes;
}

BENCHMARK(BM_ListFolderPeakAgainstPathBytes)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
