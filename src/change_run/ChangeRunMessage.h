#pragma once

namespace nerika::ChangeRunMessage {

// What a change run tells the user; the host shows the text of the kind.
enum class Kind {
    MissingDestination, // copy mode without a destination
    CollectionFailed,   // the files could not all be collected
    NoTarget,           // nothing to change
    Cancelled,          // the user said no in the confirmation
    CopyKept,           // the destination existed before the run, so its copy stays
    Failure,            // the run failed on the way
    KeptFilesPutBack,   // files that an interrupted run kept aside were put back first
};

inline constexpr const char* MissingDestination = "ファイルコピーウィンドウの保存先が未設定です！";
inline constexpr const char* CollectionFailed = "ファイルの選択に失敗しました";
inline constexpr const char* NoTarget = "ファイルが選択されていません！";
inline constexpr const char* Cancelled = "処理を中止しました";
inline constexpr const char* CopyKept = "コピーしたファイルを削除しませんでした。手動で削除してください。";
inline constexpr const char* Failure = "属性変更に失敗しました！保存先等が書き込み禁止の可能性があります。";
inline constexpr const char* KeptFilesPutBack = "中断された前回の実行が退避したままのファイルを、先に元の場所へ戻しました。";

constexpr const char* text(Kind kind)
{
    switch (kind) {
    case Kind::MissingDestination: return MissingDestination;
    case Kind::CollectionFailed: return CollectionFailed;
    case Kind::NoTarget: return NoTarget;
    case Kind::Cancelled: return Cancelled;
    case Kind::CopyKept: return CopyKept;
    case Kind::Failure: return Failure;
    case Kind::KeptFilesPutBack: return KeptFilesPutBack;
    }
    return Failure;
}

} // namespace nerika::ChangeRunMessage
