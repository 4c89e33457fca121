// The words of a failure in Japanese: the window's, and nerika-cli's under a
// Japanese locale.

#include "platform/Failure.h"

#include <iterator>
#include <string_view>

namespace nerika {

namespace {

// By Failure::Operation, in its order.
constexpr std::string_view Operations[]{
    "",
    "状態を調べられません",
    "ファイルを取得できません",
    "フォルダーを取得できません",
    "フォルダーをコピーできません",
    "フォルダーを削除できません",
    "属性を読めません",
    "属性を変更できません",
    "状態を元に戻せません",
    "一覧を読めません",
    "作成できません",
    "読めません",
    "コピーできません",
    "コピー先にできません",
    "コピーをディスクに書き込めません",
    "削除できません",
    "退避できません",
    "元の場所に戻せません",
    "元の場所に戻しました",
    "退避したファイルを削除できません",
    "コピーの名前を決められません",
    "実行を中断しました",
    "ジャーナルを開けません",
    "ジャーナルを信頼できません",
    "ジャーナルを読めません",
    "ジャーナルに書き込めません",
    "パスの一覧を読めません",
    "ジャーナルのフォルダーを作れません",
    "ジャーナルに元に戻し済みと記せません",
    "書き込めません",
};

// By Failure::Reason, in its order; "{}" takes the failure's detail.
constexpr std::string_view Reasons[]{
    "",
    "{}",
    "{}",
    "シンボリックリンクです",
    "フォルダーです",
    "フォルダーではありません",
    "通常のファイルではありません",
    "フォルダーではないものがすでにあります",
    "ルートフォルダーは削除しません",
    "コピー元とコピー先が同じフォルダーです",
    "user.DOSATTRIB の記録が読めない形式です",
    "使用中です：ほかのプログラムがロックしています（{} 秒待ちました）",
    "ジャーナルにこのボリュームの属性値がありません",
    "調べたときのフォルダーではなくなっています",
    "退避用のフォルダーそのものです",
    "退避するフォルダーの外を指しています",
    "読んでいる間に移動されました",
    "退避用のフォルダーを作れませんでした",
    "コピー先がコピーするフォルダーの中にあります",
    "コピー先がコピーするフォルダーを含んでいます",
    "フォルダーに固有の名前がありません",
    "ファイルが {} の外にあります",
    "{}（書き込んだ内容は元に戻しました）",
    "{}（書き込んだ内容を元に戻せませんでした）",
    "退避したファイルの一覧がありません",
    "退避したファイルの一覧がネリカのものではありません",
    "退避していたファイル {} 件",
    "保存するためのホームフォルダーがありません",
    "通常のファイルではありません",
    "ほかのユーザー（uid {}）のもので、何が書かれていてもおかしくありません",
    "ほかのユーザーが書き込めます（モード {}）",
    "ほかの名前（ハードリンク）があります",
    "ジャーナルの名前が空です",
    "すでにあり、nerika-cli のジャーナルではありません",
    "シンボリックリンクです",
    "nerika-cli のジャーナルの見出しがありません",
    "最後の行が途中で切れています（書き込み中に実行が終わりました）。その行のファイルは変更されていません",
    "最後の行はジャーナルの行ではありません",
    "パスが絶対パスでないか、「.」か「..」を含みます",
    "パスがその実行のフォルダー（{}）の外にあります",
    "{}",
};

// The tables are indexed by the enumerator's value, so each needs one entry for every value below
// Count. An enumerator added without its wording stops the build here. Two wordings in the wrong
// order still compile, so a new one must go in at its enumerator's position.
static_assert(std::size(Operations) == static_cast<std::size_t>(Failure::Operation::Count));
// Reasons that read the same, such as the two for a symbolic link, keep an entry each: the
// position tells them apart.
static_assert(std::size(Reasons) == static_cast<std::size_t>(Failure::Reason::Count));

std::string_view japaneseOperation(Failure::Operation operation)
{
    // The value 5, for example, gives the sixth entry, "フォルダーを削除できません". Count is one past the last
    // entry and must not be passed. The view refers to a string literal, so it stays valid for the
    // whole run.
    return Operations[static_cast<std::size_t>(operation)];
}

std::string_view japaneseReason(Failure::Reason reason)
{
    // A "{}" in the wording is returned as it stands; the detail is not filled in here.
    return Reasons[static_cast<std::size_t>(reason)];
}

} // namespace

// The two lookups are local to this file, and this object is what makes them reachable from
// outside it.
const Failure::Words Failure::JapaneseWords{japaneseOperation, japaneseReason, "（{} に退避されたままです）"};

} // namespace nerika
