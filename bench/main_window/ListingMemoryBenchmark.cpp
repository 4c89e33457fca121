// The main window's memory over one folder of many files: the peak of the
// process's resident memory from before the folder is listed, through the
// listing and, in the later cases, through a change run over the files
// listed (OK pressed in the real confirmation as soon as it shows), against
// the bytes of the full paths listed (what one copy of each path takes),
// measured in the same run. The run takes either every entry selected in the
// list or, with the whole-tree box ticked, the folder's files collected
// again; its journal is kept in a scratch state folder, as a user's is. The
// counters are the measure; the time is only how long it all took.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchTrees.h"
#include "ReadBack.h"
#include "dialogs/Dialog.h"
#include "main_window/Form1.h"
#include "platform/AttributeBits.h"
#include "toolkit/DirListBox.h"
#include "support/TempTree.h"

namespace {

using namespace nerika;

// What follows the listing.
enum Then : int {
    NothingMore = 0,
    RunOverTheSelectedEntries = 1,
    RunOverTheWholeTree = 2,
};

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

// Sets the peak back to what the process holds now, once the memory that
// earlier cases freed has gone back to the system.
void resetPeak()
{
    malloc_trim(0);
    if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
}

// One flat folder of each size, made once for every case that lists it.
struct Folder {
    test::TempTree tree;
    std::vector<std::string> paths;
    double pathBytes = 0;
};

Folder& folderOf(int files)
{
    static std::map<int, std::unique_ptr<Folder>> folders;
    std::unique_ptr<Folder>& folder = folders[files];
    if (!folder) {
        folder = std::make_unique<Folder>();
        folder->paths = bench::makeFlatFiles(folder->tree.root(), files);
        for (const std::string& path : folder->paths)
            folder->pathBytes += static_cast<double>(path.size());
    }
    return *folder;
}

test::TempTree& stateFolder()
{
    static test::TempTree state;
    return state;
}

// Presses OK in the confirmation once it is up. Any other window that waits
// for an answer (a message, a report) is closed, and the case then finds
// its files unchanged.
void answerOkWhenShown(QObject* context)
{
    QTimer::singleShot(0, context, [context] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<Dialog*>(modal);
        if (!dialog || !dialog->isVisible()) {
            if (auto* other = qobject_cast<QDialog*>(modal); other && !dialog)
                other->done(0);
            answerOkWhenShown(context);
            return;
        }
        dialog->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
}

void BM_PeakAgainstPathBytes(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const auto then = static_cast<Then>(state.range(1));
    Folder& folder = folderOf(files);
    qputenv("XDG_STATE_HOME", stateFolder().path("state").c_str());
    double grown = 0;
    double held = 0;
    for (auto _ : state) {
        auto form = std::make_unique<Form1>();
        const Form1Controls& ui = form->controls();
        resetPeak();
        const double before = statusBytes("VmRSS");
        if (!ui.Dir1->setPath(folder.tree.root()))
            state.SkipWithError("cannot open the folder");
        if (form->fileListCount() != files)
            state.SkipWithError("the list does not hold every file");
        if (then != NothingMore) {
            if (then == RunOverTheWholeTree)
                ui.Check5->setChecked(true);
            else
                form->selectAllFileListEntries();
            // Each case's run flips the hidden bit of every file.
            const bool hide = bench::countAttributesDiffering({folder.paths.front()}, AttributeBits::Hidden, 0) == 0;
            ui.Check1[1]->setChecked(hide);
            ui.Check1[5]->setChecked(!hide);
            answerOkWhenShown(form.get());
            ui.Command1->click();
            QApplication::processEvents();
            const std::uint32_t now = hide ? AttributeBits::Hidden : 0;
            if (bench::countAttributesDiffering(folder.paths, AttributeBits::Hidden, now, 97) != 0)
                state.SkipWithError("the run did not change every file");
        }
        grown = statusBytes("VmHWM") - before;
        held = statusBytes("VmRSS") - before;
    }
    state.counters["path_bytes"] = folder.pathBytes;
    state.counters["peak_growth_bytes"] = grown;
    state.counters["peak_per_path_byte"] = grown / folder.pathBytes;
    // What the window still holds at the end, against the same bytes.
    state.counters["held_per_path_byte"] = held / folder.pathBytes;
    qunsetenv("XDG_STATE_HOME");
}

BENCHMARK(BM_PeakAgainstPathBytes)
    ->ArgNames({"files", "then"})
    ->ArgsProduct({{100000, 1000000}, {NothingMore, RunOverTheSelectedEntries, RunOverTheWholeTree}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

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
