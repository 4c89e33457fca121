#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "RecordingHost.h"
#include "file_selection/GetSelectedFileModule.h"
#include "file_selection/PathArray.h"
#include "change_run/ChangeRun.h"
#include "platform/AttributeBits.h"

namespace nerika::test {

inline constexpr const char* NoTargetText = "ファイルが選択されていません！";
inline constexpr const char* CancelledText = "処理を中止しました";
inline constexpr const char* MissingDestinationText = "ファイルコピーウィンドウの保存先が未設定です！";
inline constexpr const char* CopyKeptText = "コピーしたファイルを削除しませんでした。手動で削除してください。";
inline constexpr const char* FailureText = "属性変更に失敗しました！保存先等が書き込み禁止の可能性があります。";
inline constexpr const char* CollectionFailedText = "ファイルの選択に失敗しました";

// The window's tables and collector, and a recording host, for one run.
struct RunBench {
    PathArray TargetFiles = makePathArray();
    PathArray FolderList = makePathArray();
    GetSelectedFileModule collector;
    RecordingHost host;

    ChangeRunResult run(const ChangeRunRequest& request)
    {
        return ChangeRun(host, TargetFiles, FolderList, collector).run(request);
    }
};

// A request that sets the hidden bit of the chosen files (none yet), keeping
// the other attributes, as the window's defaults do.
inline ChangeRunRequest setHiddenOptions(const std::string& folder)
{
    ChangeRunRequest request;
    request.folder = folder;
    request.change = {AttributeBits::Hidden, 0};
    return request;
}

// The same over every file of the folder's tree with this extension ("" for any).
inline ChangeRunRequest wholeTreeOptions(const std::string& folder, const std::string& extension = {})
{
    ChangeRunRequest request = setHiddenOptions(folder);
    request.filter = FileFilter{extension, 0, false, true};
    return request;
}

// Whatever way a run ended: the arrow is back, the bar is hidden, every
// message was shown over the arrow, and the bar (if it was shown) counted
// 0, 1, ... up to one below its maximum, which is the number listed.
inline void expectIdleAfterRun(const RecordingHost& host, const ChangeRunResult& result)
{
    EXPECT_EQ(host.pointer, ChangeRunHost::Pointer::Arrow);
    EXPECT_FALSE(host.progressVisible);
    for (ChangeRunHost::Pointer pointer : host.pointerAtMessage)
        EXPECT_EQ(pointer, ChangeRunHost::Pointer::Arrow);
    if (host.copyShown) {
        // The copy counts its files from 0 up, never past the files to copy.
        ASSERT_FALSE(host.copyValues.empty());
        EXPECT_EQ(host.copyValues.front(), 0);
        EXPECT_TRUE(std::is_sorted(host.copyValues.begin(), host.copyValues.end()));
        EXPECT_LE(host.copyValues.back(), host.copyMaximum);
    }
    if (!host.progressEverShown) {
        EXPECT_TRUE(host.progressValues.empty());
        return;
    }
    EXPECT_EQ(host.progressMaximum, result.count);
    EXPECT_EQ(host.progressMaximum, static_cast<int>(host.listed.size()));
    EXPECT_FALSE(host.valuePassedMaximum);
    EXPECT_FALSE(host.valueSetWhileHidden);
    ASSERT_FALSE(host.progressValues.empty());
    // The first value is the reset to 0; then one value per file in hand.
    EXPECT_EQ(host.progressValues.front(), 0);
    std::vector<int> perFile(host.progressValues.begin() + 1, host.progressValues.end());
    ASSERT_EQ(static_cast<int>(perFile.size()), result.count);
    for (int n = 0; n < result.count; ++n) {
        if (perFile[static_cast<std::size_t>(n)] != n) {
            ADD_FAILURE() << "bar value for file " << n << " was " << perFile[static_cast<std::size_t>(n)];
            break;
        }
    }
}

} // namespace nerika::test
