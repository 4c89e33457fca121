// The fault suite: races, faults and large trees on real folders, each row
// ending with the same three checks:
//   1. nothing outside the confirmed targets changed (content, mode, every
//      record, times), in the whole scratch area, an outside folder included;
//   2. in copy mode every original is byte-identical;
//   3. the run's report and exit code tell the truth.
// Rows drive the built nerika-cli (on a pseudo terminal where the question is
// asked, or through pipes) or the change run in this process, whose host call
// between the listing and the change is the hook that makes a race
// deterministic.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "../change_run/ChangeRunTestSupport.h"
#include "../cli/CliLocale.h"
#include "support/ProgramRun.h"
#include "TerminalSession.h"
#include "platform/FileSystemService.h"
#include "platform/Interruption.h"
#include "support/ExactTree.h"
#include "support/LoopVolume.h"
#include "support/ManyFiles.h"
#include "support/SmallTmpfs.h"
#include "support/TempTree.h"

namespace fs = std::filesystem;

namespace nerika::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// The texts that these tests read are nerika-cli's Japanese ones.
[[maybe_unused]] testing::Environment* const JapaneseRuns =
    testing::AddGlobalTestEnvironment(new LocaleEnvironment(JapaneseLocale));

constexpr const char* Prompt = "[y/N]";
// The headline of a copy that failed on the way.
constexpr const char* CopyFailedText = "コピーに失敗しました";

// The scratch area of one row: a TempTree holding tree/ (the folder the runs
// work in), outside/ (where a link put into tree/ leads) and dest/ (a copy
// destination), and any further areas a row mounts (a small tmpfs).
struct Scratch {
    TempTree tree;
    std::vector<std::string> areas{tree.root()};
    std::unique_ptr<SmallTmpfs> tmpfs;
    std::unique_ptr<LoopVolume> loop;

    std::string path(const std::string& relative) const { return tree.path(relative); }
};

// What a run said, and how it ended.
struct Report {
    int exitCode = -1;
    std::string text;

    void add(const CliResult& result)
    {
        exitCode = std::max(exitCode, result.exitCode);
        text += result.out + result.err;
    }
    void add(const TerminalRun& run)
    {
        exitCode = std::max(exitCode, run.exitCode);
        text += run.shown + run.out;
    }
};

using PathTest = std::function<bool(const std::string&)>;

PathTest under(std::vector<std::string> prefixes)
{
    return [prefixes](const std::string& path) {
        for (const std::string& prefix : prefixes)
            if (path == prefix || path.rfind(prefix + "/", 0) == 0)
                return true;
        return false;
    };
}

PathTest nothing()
{
    return [](const std::string&) { return false; };
}

struct FaultRow {
    const char* name;
    enum class Who { Anyone, RootOnly, OrdinaryUserOnly } who = Who::Anyone;
    std::function<void(Scratch&)> prepare;
    std::function<Report(Scratch&)> act;
    // Entries (area index, "/", relative path) that may change or go: the confirmed targets.
    PathTest mayChange;
    // Where new entries may appear (a copy).
    PathTest mayAdd;
    // Copy mode: the copied folder, relative to the scratch root.
    std::string originals;
    int exitCode = 0;
    std::vector<std::string> reportHas;
    std::vector<std::string> reportLacks;
    // Folders of the TempTree (relative to it) too big to read twice: only
    // targets lie there, and the row checks them itself.
    std::vector<std::string> notRead;
    // After the checks: what a TempTree cannot remove by itself.
    std::function<void(Scratch&)> cleanUp;
    // Hundreds of thousands of files: the scratch area goes on a tmpfs where
    // there is one that keeps user attributes (made and removed in a fraction
    // of the time a disk takes).
    bool manyFiles = false;

    friend void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }
};

// /dev/shm when it is a tmpfs that this user can write and that keeps user.*
// attributes; "" otherwise.
std::string tmpfsWithAttributes()
{
    const std::string probe = "/dev/shm/nerika-probe-" + std::to_string(::getpid());
    const int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    if (fd < 0)
        return {};
    const bool keeps = ::fsetxattr(fd, "user.probe", "1", 1, 0) == 0;
    ::close(fd);
    ::unlink(probe.c_str());
    return keeps ? "/dev/shm" : "";
}

ExactTree snapshotAreas(const Scratch& s, const std::vector<std::string>& notRead)
{
    ExactTree all;
    const std::function<bool(const std::string&)> skip = [&](const std::string& path) {
        return std::find(notRead.begin(), notRead.end(), path) != notRead.end();
    };
    for (std::size_t i = 0; i < s.areas.size(); ++i)
        for (auto& [path, description] : snapshotExactly(s.areas[i], false, i == 0 ? skip : std::function<bool(const std::string&)>{}))
            all[std::to_string(i) + "/" + path] = description;
    return all;
}

// "0/tree/a.txt" and the like: entries of the first area (the TempTree).
std::string inScratch(const std::string& relative)
{
    return "0/" + relative;
}

// ---------------------------------------------------------------------------
// The trees

void addBaseTree(Scratch& s)
{
    s.tree.addFile("tree/a.txt", "alpha");
    s.tree.addFile("tree/keep.log", "not a target");
    s.tree.addFile("tree/sub/b.txt", "bravo");
    s.tree.addFile("tree/sub/deep/c.txt", "charlie");
    s.tree.addFile("outside/b.txt", "outside bravo");
    s.tree.addFile("outside/deep/c.txt", "outside charlie");
    s.tree.addFile("outside/own.txt", "outside's own");
    s.tree.addFolder("dest");
    ::chmod(s.path("outside/b.txt").c_str(), 0644);
}

// dest/tree with the user's own files: namesakes of tree/'s a.txt and
// sub/b.txt (with records, modes and times of their own), and mine.txt.
void addExistingCopy(Scratch& s)
{
    s.tree.addFile("dest/tree/a.txt", "the user's a");
    s.tree.addFile("dest/tree/sub/b.txt", "the user's b");
    s.tree.addFile("dest/tree/mine.txt", "the user's own");
    ::lsetxattr(s.path("dest/tree/a.txt").c_str(), "user.origin", "mine", 4, 0);
    ::chmod(s.path("dest/tree/a.txt").c_str(), 0600);
    ::chmod(s.path("dest/tree/sub/b.txt").c_str(), 0444);
    const timespec old[2] = {{1'300'000'000, 7}, {1'300'000'000, 7}};
    for (const char* path : {"dest/tree/a.txt", "dest/tree/sub/b.txt", "dest/tree/mine.txt"})
        ::utimensat(AT_FDCWD, s.path(path).c_str(), old, 0);
}

// Puts a link where the folder `relative` was, leading to `target`; the real
// folder moves beside it.
void swapForLink(const Scratch& s, const std::string& relative, const std::string& target)
{
    fs::rename(s.path(relative), s.path(relative + ".real"));
    fs::create_directory_symlink(target, s.path(relative));
}

std::string cli()
{
    return NERIKA_CLI_PATH;
}

// ---------------------------------------------------------------------------
// Runs in this process: the window's change run, without its widgets.

Report runInProcess(const ChangeRunRequest& request, const std::function<void()>& betweenListingAndChange)
{
    RunBench bench;
    bench.host.answer = RecordingHost::Answer::Ok;
    bench.host.duringConfirmation = betweenListingAndChange;
    const ChangeRunResult result = bench.run(request);
    Report report;
    std::size_t changed = 0;
    std::size_t failed = 0;
    for (const std::string& message : bench.host.messages)
        report.text += message + "\n";
    for (const Failure& reason : bench.host.reasons)
        report.text += reason.text() + "\n";
    for (const RecordingHost::TargetOutcome& outcome : bench.host.outcomes) {
        if (outcome.changed) {
            ++changed;
        } else {
            ++failed;
            report.text += outcome.path + ": " + outcome.failure.text() + "\n";
        }
    }
    report.text += "changed " + std::to_string(changed) + ", failed " + std::to_string(failed) + "\n";
    report.exitCode = result.outcome == ChangeRunOutcome::Changed && failed == 0 ? 0 : 1;
    return report;
}

ChangeRunRequest treeRequest(const Scratch& s, const std::string& folder, const std::string& extension)
{
    ChangeRunRequest request = wholeTreeOptions(s.path(folder), extension);
    request.change = {AttributeBits::Hidden | AttributeBits::ReadOnly, 0};
    return request;
}

// How many files of the folder's tree carry exactly these letters, as nerika-cli lists them; a
// listing that fails says so instead, with its exit status and its message, so that a count cut
// short by a failed listing is never taken for the tree's.
std::string countWith(const std::string& folder, const std::string& letters)
{
    const CliResult listed = runProgram(cli(), {"list", "--tree", "--filter", letters, "--exact", folder});
    if (listed.exitCode != 0)
        return "(list failed with " + std::to_string(listed.exitCode) + ": " + listed.err + ")";
    return std::to_string(std::count(listed.out.begin(), listed.out.end(), '\n'));
}

// ---------------------------------------------------------------------------
// A tree deeper than a path can name

constexpr int DeepLevels = 5000;

// tree/d/d/.../d (DeepLevels folders) with f<level>.txt every 1,000 levels
// and keep.log at the bottom, made one level at a time by descriptors.
void addDeepTree(Scratch& s)
{
    s.tree.addFolder("tree");
    s.tree.addFolder("dest");
    s.tree.addFile("outside/own.txt", "outside's own");
    int fd = ::open(s.path("tree").c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 1; level <= DeepLevels; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
        if (level % 1000 == 0 || level == DeepLevels) {
            const std::string name = level == DeepLevels ? "keep.log" : "f" + std::to_string(level) + ".txt";
            const int file = ::openat(fd, name.c_str(), O_CREAT | O_WRONLY, 0644);
            ASSERT_EQ(::write(file, "deep", 4), 4);
            ::close(file);
        }
    }
    ::close(fd);
}

// nerika-cli with a soft limit of 1,024 open files.
CliResult underAThousandOpenFiles(const std::vector<std::string>& arguments, CliInput input = CliInput::Pipe,
                                  const std::string& typed = {})
{
    std::string command = "ulimit -n 1024 && exec \"$0\"";
    for (std::size_t i = 0; i < arguments.size(); ++i)
        command += " \"$" + std::to_string(i + 1) + "\"";
    std::vector<std::string> all{"-c", command, cli()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runProgram("/bin/bash", all, input, typed);
}

// ---------------------------------------------------------------------------
// Journals

// A journal's first line for a run over `start`.
std::string journalHeader(const std::string& start)
{
    return "{\"journal\": \"nerika-cli\", \"version\": 2, \"start\": \"" + start
        + "\", \"set\": \"H\", \"clear\": \"\", \"keep\": true, \"umask\": \"0022\"}\n";
}

// A line that would give `path` the mode 0666 and a record chosen by whoever wrote it.
std::string hostileJournalLine(const std::string& path)
{
    return "{\"path\": \"" + path + "\", \"attributes\": \"-H--\", \"after\": \"----\", \"permissions\": \"0666\", "
        "\"records\": [{\"name\": \"user.DOSATTRIB\", \"bytes\": \"3078323200\"}]}\n";
}

void writeFile(const std::string& path, const std::string& text, mode_t mode)
{
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
    ::chmod(path.c_str(), mode);
}

// An account that is neither root nor the one running the suite.
constexpr uid_t SomeoneElse = 65534;

std::string modeText(const std::string& path)
{
    struct stat status {};
    ::lstat(path.c_str(), &status);
    char text[16];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return text;
}

std::string recordText(const std::string& path)
{
    char value[256];
    const ssize_t length = ::lgetxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
    return length < 0 ? std::string("none") : std::string(value, static_cast<std::size_t>(length));
}

// How often `text` holds `part`.
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// ---------------------------------------------------------------------------
// The rows

const FaultRow Rows[] = {
    {"FolderSwappedForALinkDuringTheConfirmationOnATerminal", FaultRow::Who::Anyone, addBaseTree,
     [](Scratch& s) {
         Report report;
         report.add(runOnTerminal(
             cli(), {"change", "--tree", "--ext", "txt", "--set", "HR", s.path("tree")}, Prompt,
             [&] { swapForLink(s, "tree/sub", s.path("outside")); }, "y\n"));
         return report;
     },
     under({inScratch("tree/a.txt"), inScratch("tree/sub"), inScratch("tree/sub.real")}),
     under({inScratch("tree/sub"), inScratch("tree/sub.real")}), "", 1,
     {"変更したファイル数：1", "失敗したファイル数：2"}},

    {"FolderSwappedForALinkDuringAYesRun", FaultRow::Who::Anyone, addBaseTree,
     [](Scratch& s) {
         return runInProcess(treeRequest(s, "tree", "txt"),
                             [&] { swapForLink(s, "tree/sub", s.path("outside")); });
     },
     under({inScratch("tree/a.txt"), inScratch("tree/sub"), inScratch("tree/sub.real")}),
     under({inScratch("tree/sub"), inScratch("tree/sub.real")}), "", 1,
     {"changed 1, failed 2", "/tree/sub/b.txt: "}},

    // The link leads from the copy to the originals: no original may change.
    {"FolderOfAnExistingCopySwappedForALinkDuringTheConfirmationOnATerminal", FaultRow::Who::Anyone,
     [](Scratch& s) {
         addBaseTree(s);
         addExistingCopy(s);
     },
     [](Scratch& s) {
         Report report;
         report.add(runOnTerminal(
             cli(), {"change", "--ext", "txt", "--set", "HR", "--copy-to", s.path("dest"), s.path("tree")}, Prompt,
             [&] { swapForLink(s, "dest/tree/sub", s.path("tree/sub")); }, "y\n"));
         return report;
     },
     under({inScratch("dest/tree/a.txt"), inScratch("dest/tree/sub")}), under({inScratch("dest/tree")}), "tree", 1,
     {"変更したファイル数：1", "失敗したファイル数：2"}},

    {"FolderOfAnExistingCopySwappedForALinkDuringAYesRun", FaultRow::Who::Anyone,
     [](Scratch& s) {
         addBaseTree(s);
         addExistingCopy(s);
     },
     [](Scratch& s) {
         ChangeRunRequest request = treeRequest(s, "tree", "txt");
         request.copyDestination = s.path("dest");
         return runInProcess(request, [&] { swapForLink(s, "dest/tree/sub", s.path("tree/sub")); });
     },
     under({inScratch("dest/tree/a.txt"), inScratch("dest/tree/sub")}), under({inScratch("dest/tree")}), "tree", 1,
     {"changed 1, failed 2", "/dest/tree/sub/b.txt: "}},

    // The user's own files in an existing DEST/NAME: all back, or only the
    // replaced ones gone.
    {"ExistingCopyDestinationAnsweredNo", FaultRow::Who::Anyone,
     [](Scratch& s) {
         addBaseTree(s);
         addExistingCopy(s);
     },
     [](Scratch& s) {
         Report report;
         report.add(runOnTerminal(
             cli(), {"change", "--ext", "txt", "--set", "H", "--copy-to", s.path("dest"), s.path("tree")}, Prompt,
             nullptr, "n\n"));
         return report;
     },
     nothing(), under({inScratch("dest/tree")}), "tree", 1, {CancelledText, CopyKeptText}},

    {"ExistingCopyDestinationAnsweredYes", FaultRow::Who::Anyone,
     [](Scratch& s) {
         addBaseTree(s);
         addExistingCopy(s);
     },
     [](Scratch& s) {
         Report report;
         report.add(runOnTerminal(
             cli(), {"change", "--ext", "txt", "--set", "H", "--copy-to", s.path("dest"), s.path("tree")}, Prompt,
             nullptr, "y\n"));
         return report;
     },
     under({inScratch("dest/tree/a.txt"), inScratch("dest/tree/sub/b.txt")}), under({inScratch("dest/tree")}), "tree",
     0, {"変更したファイル数：3", "失敗したファイル数：0"}, {".nerika-kept-"}},

    // The folder of a kept file swapped for a link before the answer: that
    // file cannot go back through the link; it stays kept, named with its
    // reason, and nothing is written where the link leads.
    {"ExistingCopyDestinationSwappedDuringTheConfirmationAnsweredNo", FaultRow::Who::Anyone,
     [](Scratch& s) {
         addBaseTree(s);
         addExistingCopy(s);
     },
     [](Scratch& s) {
         Report report;
         report.add(runOnTerminal(
             cli(), {"change", "--ext", "txt", "--set", "H", "--copy-to", s.path("dest"), s.path("tree")}, Prompt,
             [&] { swapForLink(s, "dest/tree/sub", s.path("outside")); }, "n\n"));
         // The user's b.txt is still there, in the holding folder.
         for (const fs::directory_entry& entry : fs::recursive_directory_iterator(s.path("dest/tree")))
             if (entry.is_regular_file() && entry.path().parent_path().filename().string().rfind(".nerika-kept-", 0) == 0)
                 report.text += "kept: " + entry.path().filename().string() + "\n";
         return report;
     },
     under({inScratch("dest/tree/sub"), inScratch("dest/tree/sub.real")}), under({inScratch("dest/tree")}), "tree", 1,
     {CancelledText, "cannot put back", "/dest/tree/sub/b.txt", "kept: "}},

    {"ExistingCopyDestinationFailingHalfWay", FaultRow::Who::Anyone,
     [](Scratch& s) {
         addBaseTree(s);
         addExistingCopy(s);
         // A folder of the source where the destination has a file: the copy stops there.
         s.tree.addFile("tree/zz/z.txt", "zulu");
         s.tree.addFile("dest/tree/zz", "the user's zz");
     },
     [](Scratch& s) {
         Report report;
         report.add(runProgram(cli(), {"change", "--ext", "txt", "--set", "H", "--yes", "--copy-to", s.path("dest"),
                                       s.path("tree")}));
         return report;
     },
     nothing(), under({inScratch("dest/tree")}), "tree", 1, {CopyFailedText}, {"変更したファイル数"}},

    {"ExistingCopyDestinationWithAnUnreadableSourceFileAsOrdinaryUser", FaultRow::Who::OrdinaryUserOnly,
     [](Scratch& s) {
         addBaseTree(s);
         addExistingCopy(s);
         ::chmod(s.path("tree/keep.log").c_str(), 0);
     },
     [](Scratch& s) {
         Report report;
         report.add(runProgram(cli(), {"change", "--ext", "txt", "--set", "H", "--yes", "--copy-to", s.path("dest"),
                                       s.path("tree")}));
         return report;
     },
     nothing(), under({inScratch("dest/tree")}), "tree", 1, {CopyFailedText, "keep.log"}, {"変更したファイル数"}},

    // A full disk under the copy into an existing destination: renames need
    // no room, so what was kept aside comes back all the same.
    {"DiskFullDuringACopyIntoAnExistingDestination", FaultRow::Who::RootOnly,
     [](Scratch& s) {
         addBaseTree(s);
         s.tree.addFile("tree/big.bin", std::string(1 << 20, 'b'));
         s.tmpfs = std::make_unique<SmallTmpfs>(256 * 1024);
         if (!s.tmpfs->mounted())
             return;
         s.areas.push_back(s.tmpfs->root());
         fs::create_directories(s.tmpfs->path("tree/sub"));
         std::ofstream(s.tmpfs->path("tree/a.txt")) << "the user's a on the small disk";
         std::ofstream(s.tmpfs->path("tree/sub/b.txt")) << "the user's b on the small disk";
         std::ofstream(s.tmpfs->path("tree/mine.txt")) << "the user's own";
     },
     [](Scratch& s) {
         Report report;
         report.add(runProgram(cli(), {"change", "--ext", "txt", "--set", "H", "--yes", "--copy-to",
                                       s.tmpfs->root(), s.path("tree")}));
         return report;
     },
     nothing(), under({"1/tree"}), "tree", 1, {CopyFailedText, "No space left on device"}, {"変更したファイル数"}},

    // A volume that takes the copy into its cache but cannot write it out
    // (its backing store is full): the run fails with the reason before the
    // question, and the user's files that the copy replaced come back.
    {"CopyIntoAnExistingFolderOnAVolumeThatRunsOutAtWriteBack", FaultRow::Who::RootOnly,
     [](Scratch& s) {
         addBaseTree(s);
         std::string bytes(1 << 20, '\0');
         for (int i = 0; i < 30; ++i) {
             for (std::size_t k = 0; k < bytes.size(); ++k)
                 bytes[k] = static_cast<char>((k * 2654435761u + static_cast<std::size_t>(i) * 40503u) >> 13);
             s.tree.addFile("tree/bulk/f" + std::to_string(i) + ".txt", bytes);
         }
         s.loop = std::make_unique<LoopVolume>(8 << 20, 64 << 20);
         if (!s.loop->mounted())
             return;
         s.areas.push_back(s.loop->root());
         fs::create_directories(s.loop->path("tree/bulk"));
         std::ofstream(s.loop->path("tree/a.txt")) << "the user's a";
         std::ofstream(s.loop->path("tree/bulk/f3.txt")) << "the user's f3";
         std::ofstream(s.loop->path("tree/mine.txt")) << "the user's own";
         ::sync();
     },
     [](Scratch& s) {
         Report report;
         report.add(runProgram(cli(), {"change", "--ext", "txt", "--set", "H", "--yes", "--copy-to",
                                       s.loop->root(), s.path("tree")}));
         return report;
     },
     nothing(), under({"1/tree"}), "tree", 1, {CopyFailedText, "/tree: コピーをディスクに書き込めません: "},
     {"変更したファイル数"}},

    {"ThreeRunsAtOnceOverTwentyThousandFiles", FaultRow::Who::Anyone,
     [](Scratch& s) {
         addBaseTree(s);
         s.tree.addFolder("tree/many");
         addEmptyFiles(s.path("tree/many"), "f", 20000, ".txt");
     },
     [](Scratch& s) {
         CliResult results[3];
         const char* bits[3] = {"H", "S", "A"};
         std::vector<std::thread> runs;
         for (int i = 0; i < 3; ++i)
             runs.emplace_back([&, i] {
                 results[i] = runProgram(cli(), {"change", "--set", bits[i], "--yes", s.path("tree/many")});
             });
         for (std::thread& run : runs)
             run.join();
         Report report;
         for (const CliResult& result : results)
             report.add(result);
         report.text += "with every bit: " + countWith(s.path("tree/many"), "HSA") + "\n";
         return report;
     },
     under({inScratch("tree/many")}), nothing(), "", 0, {"with every bit: 20000\n", "変更したファイル数：20000"},
     {"失敗したファイル数：1", "失敗したファイル数：2", "失敗したファイル数：3"}, {"tree/many"}},

    {"TwoHundredThousandFilesInOneFolderThroughTheCli", FaultRow::Who::Anyone,
     [](Scratch& s) {
         addBaseTree(s);
         s.tree.addFolder("tree/big");
         addEmptyFiles(s.path("tree/big"), "f", 200000, ".txt");
     },
     [](Scratch& s) {
         Report report;
         report.add(runProgram(cli(), {"change", "--set", "H", "--yes", s.path("tree/big")}));
         report.text += "hidden: " + countWith(s.path("tree/big"), "H") + "\n";
         return report;
     },
     under({inScratch("tree/big")}), nothing(), "", 0,
     {"変更したファイル数：200000\n変更不要のファイル数：0\n失敗したファイル数：0", "hidden: 200000\n"}, {}, {"tree/big"}, nullptr, true},

    {"TwoHundredThousandFilesInOneFolderThroughTheWindowsRun", FaultRow::Who::Anyone,
     [](Scratch& s) {
         addBaseTree(s);
         s.tree.addFolder("tree/big");
         addEmptyFiles(s.path("tree/big"), "f", 200000, ".txt");
     },
     [](Scratch& s) {
         Report report = runInProcess(treeRequest(s, "tree/big", "txt"), nullptr);
         report.text += "hidden and read-only: " + countWith(s.path("tree/big"), "RH") + "\n";
         return report;
     },
     under({inScratch("tree/big")}), nothing(), "", 0, {"changed 200000, failed 0", "hidden and read-only: 200000\n"},
     {}, {"tree/big"}, nullptr, true},

    {"UnreadableFolderDeepInTheTreeThroughTheWindowsRunAsOrdinaryUser", FaultRow::Who::OrdinaryUserOnly,
     [](Scratch& s) {
         addBaseTree(s);
         s.tree.addFile("tree/sub/deep/locked/x.txt", "x-ray");
         s.tree.addFile("tree/z/after.txt", "after the locked folder");
         ::chmod(s.path("tree/sub/deep/locked").c_str(), 0);
     },
     [](Scratch& s) { return runInProcess(treeRequest(s, "tree", "txt"), nullptr); },
     nothing(), nothing(), "", 1, {CollectionFailedText, "/tree/sub/deep/locked", "changed 0, failed 0"}},

    {"FiveThousandLevelsCopiedUnderAThousandOpenFiles", FaultRow::Who::Anyone, addDeepTree,
     [](Scratch& s) {
         Report report;
         // Into a new DEST/NAME, again into the same one (its files kept aside
         // and dropped once done), and a cancelled one that is removed again.
         report.add(underAThousandOpenFiles(
             {"change", "--ext", "txt", "--set", "H", "--yes", "--copy-to", s.path("dest"), s.path("tree")}));
         report.add(underAThousandOpenFiles(
             {"change", "--ext", "txt", "--set", "R", "--yes", "--copy-to", s.path("dest"), s.path("tree")}));
         s.tree.addFolder("dest2");
         const CliResult cancelled = underAThousandOpenFiles(
             {"change", "--ext", "txt", "--set", "R", "--copy-to", s.path("dest2"), s.path("tree")},
             CliInput::Terminal, "n\n");
         report.text += cancelled.out + cancelled.err;
         // The second copy replaced the first one's: the copies are read-only, not hidden.
         report.text += "copies read-only: " + countWith(s.path("dest/tree"), "R") + "\n";
         report.text += fs::is_empty(s.path("dest2")) ? "dest2 empty\n" : "dest2 not empty\n";
         return report;
     },
     nothing(), under({inScratch("dest/tree"), inScratch("dest2")}), "tree", 0,
     {"変更したファイル数：4\n変更不要のファイル数：0\n失敗したファイル数：0", "copies read-only: 4\n", "dest2 empty\n", CancelledText},
     {".nerika-kept-"}, {},
     [](Scratch& s) {
         // Deeper than the paths that remove_all hands to the kernel.
         FileSystemService().deletefolder(s.path("dest/tree"));
         FileSystemService().deletefolder(s.path("tree"));
     }},

    // Root undoes a journal that someone else owns, naming root's own files
    // outside any run: refused whole, before anything is touched.
    {"UndoOfAJournalOfAnotherUserNamingRootsFiles", FaultRow::Who::RootOnly,
     [](Scratch& s) {
         addBaseTree(s);
         s.tree.addFile("outside/passwd", "root:x:0:0");
         s.tree.addFile("outside/shadow", "root:*:1");
         ::chmod(s.path("outside/shadow").c_str(), 0640);
         s.tree.addFolder("theirs");
         const std::string journal = s.path("theirs/j.jsonl");
         writeFile(journal,
                   journalHeader(s.path("outside")) + hostileJournalLine(s.path("outside/passwd"))
                       + hostileJournalLine(s.path("outside/shadow")),
                   0600);
         ::chown(journal.c_str(), SomeoneElse, SomeoneElse);
     },
     [](Scratch& s) {
         Report report;
         report.add(runProgram(cli(), {"undo", s.path("theirs/j.jsonl")}));
         return report;
     },
     nothing(), nothing(), "", 1,
     {"ジャーナルを読めませんでした。何も戻しませんでした。", "ほかのユーザー（uid 65534）のもの"}, {"元に戻したファイル数"}},

    // A journal that someone else made beforehand in a shared sticky folder:
    // root's change does not append to it (and changes nothing), and root's
    // undo does not read it.
    {"JournalPreCreatedInAStickyFolderByAnotherUser", FaultRow::Who::RootOnly,
     [](Scratch& s) {
         addBaseTree(s);
         s.tree.addFolder("shared");
         ::chmod(s.path("shared").c_str(), 01777);
         const std::string journal = s.path("shared/j.jsonl");
         writeFile(journal, journalHeader(s.path("outside")) + hostileJournalLine(s.path("outside/b.txt")), 0666);
         ::chown(journal.c_str(), SomeoneElse, SomeoneElse);
         ::chmod(journal.c_str(), 0666);
     },
     [](Scratch& s) {
         Report report;
         report.add(runProgram(cli(), {"change", "--yes", "--tree", "--set", "H", "--journal", s.path("shared/j.jsonl"),
                                       s.path("tree")}));
         report.add(runProgram(cli(), {"undo", s.path("shared/j.jsonl")}));
         return report;
     },
     nothing(), nothing(), "", 1,
     {"ジャーナルを開けません: ほかのユーザー（uid 65534）のもの", "ジャーナルを読めませんでした"},
     {"変更したファイル数", "元に戻したファイル数"}},

    // Lines edited by hand: a path outside the run's folder, one with "..",
    // a relative one. Each is named and not followed; the run's own lines
    // are undone.
    {"HandEditedJournalLinesOutsideTheRunsFolder", FaultRow::Who::Anyone, addBaseTree,
     [](Scratch& s) {
         Report report;
         const std::string journal = s.path("j.jsonl");
         report.add(runProgram(cli(), {"change", "--yes", "--tree", "--set", "H", "--journal", journal,
                                       s.path("tree/sub")}));
         writeFile(journal,
                   hostileJournalLine(s.path("outside/b.txt")) + hostileJournalLine(s.path("tree/sub/../../outside/own.txt"))
                       + hostileJournalLine("outside/deep/c.txt"),
                   0600);
         report.add(runProgram(cli(), {"undo", journal}));
         return report;
     },
     under({inScratch("tree/sub")}), under({inScratch("j.jsonl")}), "", 1,
     {"変更したファイル数：2", "元に戻したファイル数：2", "戻さなかったファイル数：3",
      "/outside/b.txt: パスがその実行のフォルダー（",
      "/tree/sub/../../outside/own.txt: パスが絶対パスでないか", "outside/deep/c.txt: パスが絶対パスでないか"}},

    // Files changed after the run, each in a way that the four bits alone do
    // not show: the write bits, the record's bytes beyond the four bits, and
    // another file in the place of the one the run changed. Undo leaves each
    // as it is now and names it.
    {"UndoOfFilesChangedSinceTheRun", FaultRow::Who::Anyone, addBaseTree,
     [](Scratch& s) {
         Report report;
         const std::string journal = s.path("j.jsonl");
         report.add(runProgram(cli(), {"change", "--yes", "--tree", "--ext", "txt", "--set", "H", "--journal", journal,
                                       s.path("tree")}));
         ::chmod(s.path("tree/a.txt").c_str(), 0666);
         ::lsetxattr(s.path("tree/sub/b.txt").c_str(), "user.DOSATTRIB", "0x2002", 6, 0);
         const std::string c = s.path("tree/sub/deep/c.txt");
         char record[64];
         const ssize_t length = ::lgetxattr(c.c_str(), "user.DOSATTRIB", record, sizeof record);
         std::ofstream(c + ".new") << "charlie";
         ::lsetxattr((c + ".new").c_str(), "user.DOSATTRIB", record, static_cast<std::size_t>(std::max<ssize_t>(length, 0)), 0);
         ::chmod((c + ".new").c_str(), modeText(c) == "0644" ? 0644 : 0600);
         ::rename((c + ".new").c_str(), c.c_str());
         report.add(runProgram(cli(), {"undo", journal}));
         report.text += "a.txt " + modeText(s.path("tree/a.txt")) + "\n";
         report.text += "b.txt " + recordText(s.path("tree/sub/b.txt")) + "\n";
         report.text += "c.txt " + recordText(c) + "\n";
         return report;
     },
     under({inScratch("tree/a.txt"), inScratch("tree/sub/b.txt"), inScratch("tree/sub/deep/c.txt")}),
     under({inScratch("j.jsonl")}), "", 1,
     {"変更したファイル数：3", "元に戻したファイル数：0", "戻さなかったファイル数：3",
      "/tree/a.txt: 実行後に変更されているため戻しませんでした", "/tree/sub/b.txt: 実行後に変更されているため戻しませんでした",
      "/tree/sub/deep/c.txt: 実行後に別のファイルに置き換えられているため戻しませんでした", "a.txt 0666\n", "b.txt 0x2002\n",
      "c.txt 0x2"}},

    // Another program holds a lock on one file for longer than the run asks
    // for it: that file is reported as in use, the others are changed.
    {"FileLockedByAnotherProgram", FaultRow::Who::Anyone, addBaseTree,
     [](Scratch& s) {
         const pid_t holder = ::fork();
         if (holder == 0) {
             ::execl("/usr/bin/flock", "flock", "-x", s.path("tree/a.txt").c_str(), "sleep", "60", nullptr);
             ::_exit(127);
         }
         // Until the lock is held.
         for (int i = 0; i < 500; ++i) {
             const int fd = ::open(s.path("tree/a.txt").c_str(), O_RDONLY);
             const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
             ::close(fd);
             if (held)
                 break;
             ::usleep(10000);
         }
         Report report;
         report.add(runProgram(cli(), {"change", "--yes", "--tree", "--ext", "txt", "--set", "H", s.path("tree")}));
         ::kill(holder, SIGKILL);
         ::waitpid(holder, nullptr, 0);
         return report;
     },
     under({inScratch("tree/sub/b.txt"), inScratch("tree/sub/deep/c.txt")}), nothing(), "", 1,
     {"変更したファイル数：2", "失敗したファイル数：1", "/tree/a.txt: 属性を変更できません: 使用中です"}},

    // Names that hold an escape sequence or a line break: escaped where a
    // terminal shows them (the confirmation too), raw into a pipe.
    // A folder collected with its 2,000 files and removed before they are
    // changed: each file is named once, by its own path, and counted as failed.
    {"FolderRemovedDuringTheConfirmationOnATerminal", FaultRow::Who::Anyone,
     [](Scratch& s) {
         addBaseTree(s);
         s.tree.addFolder("tree/gone");
         addEmptyFiles(s.path("tree/gone"), "f", 2000, ".txt");
     },
     [](Scratch& s) {
         Report report;
         report.add(runOnTerminal(
             cli(), {"change", "--tree", "--ext", "txt", "--set", "H", s.path("tree")}, Prompt,
             [&] { fs::remove_all(s.path("tree/gone")); }, "y\n"));
         const std::string file = s.path("tree/gone/f001999.txt") + ": ";
         report.text += "lines naming f001999.txt: " + std::to_string(occurrences(report.text, file)) + "\n";
         report.text += "lines naming the folder alone: "
             + std::to_string(occurrences(report.text, s.path("tree/gone") + ": ")) + "\n";
         return report;
     },
     under({inScratch("tree/a.txt"), inScratch("tree/sub/b.txt"), inScratch("tree/sub/deep/c.txt"),
            inScratch("tree/gone")}),
     nothing(), "", 1,
     {"変更したファイル数：3", "失敗したファイル数：2000", "lines naming f001999.txt: 1\n",
      "lines naming the folder alone: 0\n", "/tree/gone/f000000.txt: "}},

    {"NamesWithEscapeSequencesAndNewlinesOnATerminal", FaultRow::Who::Anyone,
     [](Scratch& s) {
         addBaseTree(s);
         s.tree.addFile("tree/esc\x1b[2K\x1b[1Aname.txt", "escape");
         s.tree.addFile("tree/new\nline.txt", "newline");
     },
     [](Scratch& s) {
         Report report;
         report.add(runOnTerminal(cli(), {"list", s.path("tree")}, {}, nullptr, {}));
         report.add(runOnTerminal(cli(), {"change", "--ext", "txt", "--set", "H", s.path("tree")}, Prompt, nullptr,
                                  "n\n", true));
         return report;
     },
     nothing(), nothing(), "", 1, {"esc\\033[2K\\033[1Aname.txt", "new\\nline.txt", CancelledText},
     {"\x1b[", "new\nline", "new\r\nline"}},

    {"NamesWithEscapeSequencesAndNewlinesIntoAPipe", FaultRow::Who::Anyone,
     [](Scratch& s) {
         addBaseTree(s);
         s.tree.addFile("tree/esc\x1b[2Kname.txt", "escape");
         s.tree.addFile("tree/new\nline.txt", "newline");
     },
     [](Scratch& s) {
         Report report;
         report.add(runProgram(cli(), {"list", s.path("tree")}));
         report.add(runProgram(cli(), {"list", "-0", s.path("tree")}));
         return report;
     },
     nothing(), nothing(), "", 0,
     {"/tree/esc\x1b[2Kname.txt\n", std::string("/tree/new\nline.txt") + '\0'}, {"\\033"}},
};

// ---------------------------------------------------------------------------
// Signals

// Runs nerika-cli with `arguments` (no terminal) and sends it `signal` as
// soon as `when` holds (tried every millisecond); the exit code is 128 + the
// signal for a program that the signal ended.
Report runAndSignal(const Scratch& s, const std::vector<std::string>& arguments, int signal,
                    const std::function<bool()>& when)
{
    const std::string outPath = s.path("run.out");
    std::vector<std::string> store{cli()};
    store.insert(store.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : store)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Report report;
    int status = 0;
    bool sent = false;
    for (int tries = 0; tries < 120000; ++tries) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            report.text += sent ? "" : "ended before the signal\n";
            break;
        }
        if (!sent && when()) {
            ::kill(child, signal);
            sent = true;
        }
        ::usleep(1000);
    }
    std::ifstream in(outPath, std::ios::binary);
    report.text += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ::unlink(outPath.c_str());
    report.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return report;
}

// Whether `folder` holds a holding folder with at least `count` kept files.
bool holdsKeptFiles(const std::string& folder, std::size_t count)
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename().string().rfind(".nerika-kept-", 0) != 0)
            continue;
        std::size_t held = 0;
        for (auto it = fs::directory_iterator(entry.path(), error); !error && it != fs::directory_iterator() && held < count;
             it.increment(error))
            ++held;
        return held >= count;
    }
    return false;
}

constexpr int ManySignalled = 20000;

// Copy mode into tree's namesake in dest/, which holds the user's own
// version of each of its 20,000 files; the signal comes once the run has
// begun to keep them aside. Then a second run, answered no on a terminal,
// must leave the destination as it was before the first.
FaultRow signalDuringACopy(const char* name, int signal)
{
    FaultRow row;
    row.name = name;
    row.manyFiles = true;
    row.prepare = [](Scratch& s) {
        // Only namesakes: every copy replaces a file of the user's.
        s.tree.addFile("outside/own.txt", "outside's own");
        s.tree.addFolder("tree/many");
        addEmptyFiles(s.path("tree/many"), "f", ManySignalled, ".txt");
        s.tree.addFolder("dest/tree/many");
        for (const std::string& file : addEmptyFiles(s.path("dest/tree/many"), "f", ManySignalled, ".txt"))
            ::chmod(s.path("dest/tree/many/" + file).c_str(), 0600);
    };
    row.act = [signal](Scratch& s) {
        const std::string kept = s.path("dest/tree");
        Report report = runAndSignal(
            s, {"change", "--yes", "--set", "H", "--copy-to", s.path("dest"), s.path("tree")}, signal,
            [&] { return holdsKeptFiles(kept, ManySignalled / 4); });
        report.add(runOnTerminal(cli(), {"change", "--set", "H", "--copy-to", s.path("dest"), s.path("tree")}, Prompt,
                                 nullptr, "n\n"));
        return report;
    };
    row.mayChange = nothing();
    row.mayAdd = nothing();
    row.originals = "tree";
    row.exitCode = 128 + signal;
    if (signal == SIGKILL)
        // Nothing of the killed run's ends; the next run puts its kept files back first, and says so.
        row.reportHas = {"中断された前回の実行が退避したままのファイルを、先に元の場所へ戻しました。",
                         "元の場所に戻しました: 退避していたファイル ", CancelledText};
    else
        row.reportHas = {CopyFailedText, "実行を中断しました: " + Interruption::name(signal), CopyKeptText,
                         CancelledText};
    row.reportLacks = {"ended before the signal"};
    return row;
}

// Ctrl-C typed on the terminal at the question: into a new destination (the
// copy goes again) and into an existing one (its files come back).
FaultRow ctrlCAtTheQuestion(const char* name, bool existing)
{
    FaultRow row;
    row.name = name;
    row.prepare = [existing](Scratch& s) {
        addBaseTree(s);
        if (existing)
            addExistingCopy(s);
    };
    row.act = [](Scratch& s) {
        Report report;
        report.add(runOnTerminal(cli(), {"change", "--ext", "txt", "--set", "H", "--copy-to", s.path("dest"), s.path("tree")},
                                 Prompt, nullptr, "\x03"));
        return report;
    };
    row.mayChange = nothing();
    // In an existing destination the copies of files that it did not have stay, and are said to.
    row.mayAdd = existing ? under({inScratch("dest/tree")}) : nothing();
    row.originals = "tree";
    row.exitCode = 128 + SIGINT;
    row.reportHas = {FailureText, "実行を中断しました: SIGINT"};
    if (existing)
        row.reportHas.push_back(CopyKeptText);
    row.reportLacks = {"変更したファイル数"};
    return row;
}

// The window's run (the core run in this process) asked to stop while its
// question is up: kept files come back, nothing is changed.
FaultRow interruptedWindowsRun()
{
    FaultRow row;
    row.name = "InterruptionAtTheQuestionOfTheWindowsRunOfACopyIntoAnExistingDestination";
    row.prepare = [](Scratch& s) {
        addBaseTree(s);
        addExistingCopy(s);
    };
    row.act = [](Scratch& s) {
        std::atomic<int> interruption{0};
        ChangeRunRequest request = treeRequest(s, "tree", "txt");
        request.copyDestination = s.path("dest");
        request.interruption = &interruption;
        return runInProcess(request, [&] { interruption = SIGTERM; });
    };
    row.mayChange = nothing();
    row.mayAdd = under({inScratch("dest/tree")});
    row.originals = "tree";
    row.exitCode = 1;
    row.reportHas = {FailureText, "the run was interrupted: SIGTERM", CopyKeptText, "changed 0, failed 0"};
    row.reportLacks = {".nerika-kept-"};
    return row;
}

// ---------------------------------------------------------------------------
// The smaller faults: each with its message, nothing changed that should not be.

// nerika-cli with standard output into /dev/full.
CliResult intoAFullDevice(const std::vector<std::string>& arguments)
{
    std::string command = "exec \"$0\"";
    for (std::size_t i = 0; i < arguments.size(); ++i)
        command += " \"$" + std::to_string(i + 1) + "\"";
    command += " > /dev/full";
    std::vector<std::string> all{"-c", command, cli()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runProgram("/bin/sh", all);
}

FaultRow smallFault(const char* name, std::function<Report(Scratch&)> act, PathTest mayChange, PathTest mayAdd,
                    int exitCode, std::vector<std::string> reportHas)
{
    FaultRow row;
    row.name = name;
    row.prepare = addBaseTree;
    row.act = std::move(act);
    row.mayChange = std::move(mayChange);
    row.mayAdd = std::move(mayAdd);
    row.exitCode = exitCode;
    row.reportHas = std::move(reportHas);
    return row;
}

const FaultRow SmallerRows[] = {
    smallFault(
        "JournalWithAnEmptyName",
        [](Scratch& s) {
            Report report;
            report.add(runProgram(cli(), {"change", "--yes", "--set", "H", "--journal", "", s.path("tree")}));
            return report;
        },
        nothing(), nothing(), 2, {"--journal: ジャーナルの名前が空です"}),
    // A run that ended before its first line leaves an empty journal of the
    // user's own: the next run takes it.
    smallFault(
        "EmptyJournalOfTheUsersOwnIsTaken",
        [](Scratch& s) {
            Report report;
            const std::string journal = s.path("j.jsonl");
            writeFile(journal, "", 0600);
            report.add(runProgram(cli(), {"change", "--yes", "--tree", "--set", "H", "--journal", journal, s.path("tree/sub")}));
            report.add(runProgram(cli(), {"undo", journal}));
            return report;
        },
        under({inScratch("tree/sub")}), under({inScratch("j.jsonl")}), 0, {"元に戻したファイル数：2"}),
    smallFault(
        "UndoOfAFolderAndOfADevice",
        [](Scratch& s) {
            Report report;
            report.add(runProgram(cli(), {"undo", s.path("tree")}));
            report.add(runProgram(cli(), {"undo", "/dev/zero"}));
            return report;
        },
        nothing(), nothing(), 1,
        {"/tree: ジャーナルを信頼できません: 通常のファイルではありません",
         "/dev/zero: ジャーナルを信頼できません: 通常のファイルではありません"}),
    // A complete last line that is no line of a journal is named and counted;
    // the files of the run are put back all the same.
    smallFault(
        "UndoOfAJournalWhoseLastLineIsGarbage",
        [](Scratch& s) {
            Report report;
            const std::string journal = s.path("j.jsonl");
            report.add(runProgram(cli(), {"change", "--yes", "--tree", "--set", "H", "--journal", journal, s.path("tree/sub")}));
            writeFile(journal, "{\"path\": 7}\n", 0600);
            report.add(runProgram(cli(), {"undo", journal}));
            return report;
        },
        under({inScratch("tree/sub")}), under({inScratch("j.jsonl")}), 1,
        {"この行は戻しませんでした：行 4: 最後の行はジャーナルの行ではありません", "元に戻したファイル数：2",
         "戻さなかったファイル数：1"}),
    smallFault(
        "PreviewAndUndoIntoAFullDevice",
        [](Scratch& s) {
            Report report;
            const std::string journal = s.path("j.jsonl");
            report.add(intoAFullDevice({"change", "--dry-run", "--tree", "--set", "H", s.path("tree")}));
            report.text += "--\n";
            report.add(runProgram(cli(), {"change", "--yes", "--tree", "--set", "H", "--journal", journal, s.path("tree/sub")}));
            report.add(intoAFullDevice({"undo", journal}));
            return report;
        },
        under({inScratch("tree/sub")}), under({inScratch("j.jsonl")}), 1,
        {"出力の書き込みに失敗しました\n標準出力: 書き込めません: No space left on device\n--",
         "出力の書き込みに失敗しました\n標準出力: 書き込めません: No space left on device"}),
};

const FaultRow SignalRows[] = {
    interruptedWindowsRun(),
    ctrlCAtTheQuestion("CtrlCAtTheQuestionOfACopyIntoANewDestination", false),
    ctrlCAtTheQuestion("CtrlCAtTheQuestionOfACopyIntoAnExistingDestination", true),
    signalDuringACopy("SigtermDuringACopyIntoAnExistingFolderOfTwentyThousandFiles", SIGTERM),
    signalDuringACopy("SighupDuringACopyIntoAnExistingFolderOfTwentyThousandFiles", SIGHUP),
    signalDuringACopy("SigkillDuringACopyIntoAnExistingFolderOfTwentyThousandFiles", SIGKILL),
};

class FaultSuite : public testing::TestWithParam<FaultRow> {
protected:
    static void SetUpTestSuite()
    {
        // The snapshots of the deep tree hold one descriptor per level.
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
};

TEST_P(FaultSuite, NothingOutsideTheTargetsChangesAndTheReportTellsTheTruth)
{
    const FaultRow& row = GetParam();
    if (row.who == FaultRow::Who::OrdinaryUserOnly && !runningAsOrdinaryUser())
        GTEST_SKIP() << "root reads every file and folder";
    if (row.who == FaultRow::Who::RootOnly && runningAsOrdinaryUser())
        GTEST_SKIP() << "mounts need root";
    std::optional<Scratch> made;
    const std::string fastBase = row.manyFiles ? tmpfsWithAttributes() : std::string();
    if (!fastBase.empty()) {
        const char* saved = std::getenv("TMPDIR");
        const std::string restore = saved ? saved : "";
        ::setenv("TMPDIR", fastBase.c_str(), 1);
        made.emplace();
        if (saved)
            ::setenv("TMPDIR", restore.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    } else {
        made.emplace();
    }
    Scratch& s = *made;
    row.prepare(s);
    if (HasFatalFailure())
        return;
    if (s.tmpfs && !s.tmpfs->mounted())
        GTEST_SKIP() << s.tmpfs->whyNot();
    if (s.loop && !s.loop->mounted())
        GTEST_SKIP() << s.loop->whyNot();
    const ExactTree before = snapshotAreas(s, row.notRead);
    const ExactTree originalsBefore = row.originals.empty() ? ExactTree{} : snapshotExactly(s.path(row.originals));

    const Report report = row.act(s);

    // 1. Nothing outside the confirmed targets changed, and nothing new
    //    appeared but the copy.
    const ExactTree after = snapshotAreas(s, row.notRead);
    for (const auto& [path, description] : before) {
        if (row.mayChange(path))
            continue;
        const auto found = after.find(path);
        if (found == after.end())
            ADD_FAILURE() << "gone: " << path;
        else
            EXPECT_EQ(found->second, description) << path;
    }
    for (const auto& [path, description] : after)
        if (!before.count(path))
            EXPECT_TRUE(row.mayAdd(path)) << "new: " << path;
    // 2. Copy mode: every original byte-identical.
    if (!row.originals.empty()) {
        const ExactTree originalsAfter = snapshotExactly(s.path(row.originals));
        EXPECT_EQ(originalsAfter, originalsBefore) << differences(originalsBefore, originalsAfter);
    }
    // 3. The report and the exit code.
    EXPECT_EQ(report.exitCode, row.exitCode) << report.text.substr(0, 4000);
    for (const std::string& text : row.reportHas)
        EXPECT_THAT(report.text, HasSubstr(text)) << report.text.substr(0, 4000);
    for (const std::string& text : row.reportLacks)
        EXPECT_THAT(report.text, Not(HasSubstr(text))) << report.text.substr(0, 4000);
    if (row.cleanUp)
        row.cleanUp(s);
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultSuite, testing::ValuesIn(Rows),
                         [](const testing::TestParamInfo<FaultRow>& row) { return std::string(row.param.name); });
INSTANTIATE_TEST_SUITE_P(Smaller, FaultSuite, testing::ValuesIn(SmallerRows),
                         [](const testing::TestParamInfo<FaultRow>& row) { return std::string(row.param.name); });
INSTANTIATE_TEST_SUITE_P(Signals, FaultSuite, testing::ValuesIn(SignalRows),
                         [](const testing::TestParamInfo<FaultRow>& row) { return std::string(row.param.name); });

} // namespace
} // namespace nerika::test
