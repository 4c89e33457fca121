#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "attribute_change/AttributeMasks.h"
#include "file_selection/PathArray.h"

namespace nerika {

class ChangeRunHost;
class GetSelectedFileModule;

// What the window holds when its change button is pressed.
struct ChangeRunOptions {
    // Dir1's path, in folder-list form.
    std::string currentFolder;
    // The full paths that the selected List1 entries keep, in list order.
    // Used when the whole-tree box is clear.
    std::vector<std::string> selectedPaths;
    // Check5: the targets are the files that the collector finds with the
    // filter below (the window always has IncludeSubfolders with it, so they
    // are the matching files of the current folder's tree).
    bool wholeTree = false;
    // Check2: copy the current folder first and change the copies.
    bool copyMode = false;
    // Text1: the folder that receives the copy.
    std::string destinationText;
    // Check1(0) to Check1(7).
    std::array<int, 8> attributeSwitches{};
    bool KeepOriginal = true;
    std::string ExtensionFilter;
    std::int16_t FilterMask = 0;
    bool IncludeSubfolders = false;
    bool ExactMatch = false;
    // The window goes on with whatever a failed collection found. A caller
    // that sets this ends the run at once instead, before anything is listed,
    // copied or changed.
    bool stopWhenCollectionFails = false;
};

// The texts that the run shows through its host.
namespace ChangeRunMessage {
inline constexpr const char* MissingDestination = "ファイルコピーウィンドウの保存先が未設定です！";
inline constexpr const char* CollectionFailed = "ファイルの選択に失敗しました";
inline constexpr const char* NoTarget = "ファイルが選択されていません！";
inline constexpr const char* Cancelled = "処理を中止しました";
inline constexpr const char* CopyKept = "コピーしたファイルを削除しませんでした。手動で削除してください。";
inline constexpr const char* Failure = "属性変更に失敗しました！保存先等が書き込み禁止の可能性があります。";
} // namespace ChangeRunMessage

enum class ChangeRunOutcome {
    Changed,            // confirmed, and every listed target went through the change
    MissingDestination, // copy mode without a destination text
    CollectionFailed,   // the collector failed and the options said to stop
    NoTarget,           // nothing to change
    Cancelled,          // the user said no in the confirmation
    Failed,             // the failure message was shown
};

struct ChangeRunResult {
    ChangeRunOutcome outcome = ChangeRunOutcome::Failed;
    // OnMask and OffMask as computed at the start of the run.
    AttributeMasks masks;
    // The number of targets put into the confirmation list.
    int count = 0;
    // Copy mode: the folder that received the copy ("" otherwise).
    std::string DestinationFolder;
};

// The whole job of the change button, from the masks to the clean-up. It
// writes TargetFiles and FolderList (the window's tables) and asks the host
// for everything the user sees. Nothing in here handles events: the only
// points where the user acts are the host's message and confirmation calls.
class ChangeRun {
public:
    ChangeRun(ChangeRunHost& host, PathArray& TargetFiles, PathArray& FolderList, GetSelectedFileModule& collector);

    ChangeRunResult run(const ChangeRunOptions& options);

private:
    // False when the collector reported a failure.
    bool buildTargets(const ChangeRunOptions& options);
    int countTargets() const;
    void requireTargetsInside(const std::string& currentFolder) const;
    void moveTargetsOntoCopy(const std::string& currentFolder, const std::string& DestinationFolder);
    ChangeRunResult fail(ChangeRunResult result);

    ChangeRunHost& m_host;
    PathArray& m_targetFiles;
    PathArray& m_folderList;
    GetSelectedFileModule& m_collector;
};

} // namespace nerika
