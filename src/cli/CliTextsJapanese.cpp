// nerika-cli's texts in Japanese: every line of a run under a Japanese locale.

#include "cli/CliTexts.h"

#include <iterator>
#include <string_view>

namespace nerika::cli {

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

// The table takes its length from its initializers, so a forgotten text would merely make it
// shorter. Comparing that length with Count stops the build instead: with thirty texts here, a
// thirty-first operation without a translation fails at this line rather than making
// operationText() read past the end. The check sees the number of texts and not their order, so
// two swapped lines would still compile and describe the wrong operation.
static_assert(std::size(Operations) == static_cast<std::size_t>(Failure::Operation::Count));
// Some texts occur twice in Reasons, such as the ones for a symbolic link and for something that
// is not a regular file. Each position stands for its own enumerator, so the repeats must stay:
// merging two would shift every later text up by one place, and this comparison would then fail.
// As with the operations, a wrong order with the right length goes unnoticed, so a new reason
// needs its text at the same position as in the enum.
static_assert(std::size(Reasons) == static_cast<std::size_t>(Failure::Reason::Count));

// FailureWords holds this function, so its parameter and return type have to fit what
// Failure::Words expects. The returned view points at a string literal, which lives as long as the
// program, so a caller may keep it without copying. The operation with value 0 gives an empty
// view, which means there is no phrase to print for it.
std::string_view operationText(Failure::Operation operation)
{
    // There is no range check at run time. The assertion on the table's length covers each value
    // below Count; Count itself is one past the last text and must not be passed in.
    return Operations[static_cast<std::size_t>(operation)];
}

// The text comes back as a pattern, with any "{}" still in it; putting the failure's detail in its
// place is left to whoever asked. For a locked file the pattern holds one "{}" for the seconds
// waited, so a detail of 5 reads as five seconds. Entries that are just "{}" show the detail
// alone, and a pattern without "{}" has no place for one.
std::string_view reasonText(Failure::Reason reason)
{
    // The enumerator's value is the index, so inserting a reason in the middle of the enum means
    // inserting its text at the same place in the table, not at the end.
    return Reasons[static_cast<std::size_t>(reason)];
}

// The two functions supply the phrases, and the last member is the pattern for telling that a file
// is still set aside at the place that "{}" names. The object has static storage because
// JapaneseTexts keeps its address: a local or temporary one would leave that pointer dangling.
const Failure::Words FailureWords{operationText, reasonText, "（{} に退避されたままです）"};

} // namespace

// Here failureWords points to the tables above, so failures are worded in the same language as the
// other lines. Seven messages come from ChangeRunMessage instead of being written out, so a change
// there changes this program's output too. Some texts are fragments that fit together:
// copiedWithoutSystem supplies the particle after its "{}", so the wouldBeSpecial phrases stop
// just before it, and rewording one side means checking the other. Where a text has two "{}", the
// Japanese sentence must keep the order of the English one, since values are filled in by
// position.
const CliTexts JapaneseTexts{
    .programDescription = "ネリカ：多数のファイルの読み取り専用、隠しファイル、システム、アーカイブの属性を一度に変更します。",
    .listDescription = "各 PATH のファイルのうちフィルタを通るものを表示します",
    .showDescription = "各 FILE の属性を表示します",
    .changeDescription = "各 PATH のファイルのうちフィルタを通るものの属性を変更します",
    .undoDescription = "変更ジャーナルのファイルを元どおりに戻します",
    .helpOption = "このヘルプを表示して終了します",
    .versionOption = "プログラムのバージョンを表示します",
    .extOption = "この拡張子のファイルだけ（大文字小文字を区別せず、先頭のドットは無視）",
    .filterOption = "属性フィルタ：これらの属性のいずれかを持つファイル",
    .exactOption = "完全一致：--filter の属性をちょうど持つファイル",
    .treeOption = "各フォルダの下のツリー全体",
    .folderOperand = "ファイルを集めるフォルダ",
    .fileOperand = "表示するファイル",
    .pathOperand = "ファイルを集めるフォルダと、それ自体が対象のファイル",
    .filesFromOption = "FILE（- は標準入力）から読むパス。1 行に 1 つ",
    .listNullOption = "NUL 区切りのパス：書く各パスの後に NUL（find -print0 と同じ）、--files-from のパスの区切りも NUL",
    .journalOperand = "change --journal が書いたジャーナル",
    .undoLastOption = "状態フォルダーに残る、まだ元に戻していない最新の実行（ウィンドウまたは nerika-cli）を元に戻します",
    .undoListOption = "状態フォルダーに残る実行の一覧（日時・変更・ファイル数・フォルダー）を表示します",
    .jsonOption = "1 行に 1 つの JSON オブジェクト",
    .nullOption = "--files-from のパスは NUL 区切り",
    .setOption = "設定する属性",
    .clearOption = "解除する属性（両方にある属性は --set が優先）",
    .noKeepOption = "--set にない属性をすべて解除します",
    .copyToOption = "先に FOLDER を DEST/NAME にコピーし、コピーを変更します（--tree を含む）",
    .yesOption = "確認せずに変更します",
    .dryRunOption = "各ファイルがどうなるかを表示し、何も変更しません",
    .dryRunJsonOption = "JSON Lines：各ファイルの結果（--dry-run ならその予測）、最後に集計",
    .journalOption = "各ファイルを変更する前にその状態を FILE に追記します",
    .quietOption = "失敗と、何かが失敗したときの集計だけを表示します",
    .verboseOption = "各ファイルを変更するごとに表示します：変更した、変更不要、失敗",
    .jobsOption = "作業のスレッド数（既定：このプロセスが使えるプロセッサの数、最大 16。1：ワーカースレッドなし）",
    .noProgressOption = "端末に進行状況の行を表示しません",
    .lettersFooter = "LETTERS：R（読み取り専用）、H（隠しファイル）、S（システム）、A（アーカイブ）。順序も大文字小文字も自由（例：HS、rA）。",
    .changeFooter = "標準入力が端末でないときは、--yes を付けない限り何も変更しません。",
    .footer = R"(コマンドとオプション：
  list   [--ext EXT] [--filter LETTERS] [--exact] [--tree] [--json | -0]
         [--files-from FILE] PATH...
         フィルタを通るファイルの完全パスを 1 行に 1 つずつ表示します：フォルダの PATH は
         そのファイル（--tree ならツリー全体のファイル）、ファイルの PATH はそのファイル自身。
  show   [--json] [-0] [--files-from FILE] FILE...
         各ファイルの属性を R、H、S、A または - の順で表示し、空白 2 つの後にパスを表示します。
  change [--ext EXT] [--filter LETTERS] [--exact] [--tree]
         [--set LETTERS] [--clear LETTERS] [--no-keep] [--copy-to DEST] [--yes]
         [--dry-run [--json]] [--journal FILE] [-0] [--files-from FILE] PATH...
         list と同じようにファイルを集め、それらと数を表示して確認を求め、属性を変更します。
         その後、変更した（書き込んだ）数、変更不要だった（何も書き込まなかった）数、失敗した
         数を、失敗した各パスとその理由と共に表示します。ファイルをすべて集められなかった
         とき（list が失敗するとき）は何も変更しません。--set、--clear、--no-keep の
         いずれかが必要です。
  undo   FILE
         ジャーナル FILE の各ファイルを、それを書いた実行の前の状態に新しいものから戻します。
         実行の後に何かが（ビット、アクセス許可、属性レコードのバイト、または別のファイルへの
         置き換えが）変わったファイルには触れずに名前を表示します。すでに元どおりのファイルは
         そのままなので、2 度目の undo は何もしません。読むのは、読む人自身が書けたはずの
         ジャーナルだけです：読む人自身（または root）の通常ファイルで、ほかの誰も書き込めず、
         ジャーナルのヘッダで始まるもの。実行のフォルダの外のパスを示す行は、名前を表示して
         たどりません。

  --ext EXT          拡張子が EXT のファイルだけ（大文字小文字を区別しません）。先頭のドットは
                     無視します（".txt" は "txt"）。指定しないとすべての拡張子が通ります。
  --filter LETTERS   属性フィルタ：これらの属性のいずれかを持つファイル（--exact と共に：4 つの
                     うちちょうどこれらを持つファイル）。指定しないとすべてのファイルが通ります。
                     --exact だけなら属性を 1 つも持たないファイルを選びます。
  --exact            --filter を部分一致ではなく完全一致にします。
  --tree             各フォルダの直下だけでなく、その下のツリー全体。
  PATH               フォルダはファイルを集めます：フィルタを通るファイルが対象です。ファイルは、
                     同じフィルタ（拡張子と、--filter か --exact があれば属性）を通るとき
                     それ自体が対象です（ウィンドウのリストにドロップしたファイルと同じ）。
                     --copy-to では FOLDER をちょうど 1 つ。
  --files-from FILE  FILE（"-" は標準入力）から読む追加のパス。1 行に 1 つ。-0 なら NUL 区切り
                     で、改行を含む名前も含めてどんな名前でも指定できます。空行は無視します。
  --set LETTERS      設定する属性。
  --clear LETTERS    解除する属性。--set と --clear の両方にある属性は設定します。
  --no-keep          --set にない属性をすべて解除します（指定しないと、--set にも --clear にも
                     ない属性は各ファイルのままです）。
  --copy-to DEST     コピーモード：FOLDER をツリーごと DEST/NAME（NAME は FOLDER 自身の名前、
                     ルートなら "Drive"。なければ作ります）にコピーし、フィルタを通るファイルの
                     元ではなくコピーを変更します。--tree を含みます。変更が確認されなかった
                     ときは、この実行が作った DEST/NAME を削除します。DEST と FOLDER は互いの
                     中にあってはなりません。
  --yes              確認せずに変更します。標準入力が端末でないときは、--yes を付けない限り
                     change は何も変更しません。
  --dry-run          何も変更しません：各対象の今の属性と実行後の属性（"-H-A -> RH-A  パス"）を
                     表示し、変更される数、変更不要の数、失敗する数を表示します。各対象の
                     ボリュームに、実行が求めること（ストアが保てないビット、読み取り専用で
                     マウントされたボリューム、所有者しか変更できないファイル）を尋ね、失敗
                     する対象は理由と共に示し、終了ステータスは 1 になります。--copy-to が
                     あっても何もコピーしません。
  --journal FILE     各ファイルを変更する直前に、そのパスと状態（4 つの属性、アクセス許可、
                     属性レコードのバイト）を FILE に 1 行 1 つの JSON オブジェクトとして追記
                     します。1,000 ファイルごとと最後にディスクに書きます。`undo FILE` で
                     元に戻せます。コピーモードではコピーを記録します。FILE は所有者だけが
                     読める新しいファイルとして作ります。既存の FILE には、同じユーザーの
                     ジャーナルでほかの誰も書き込めないときだけ追記します。
  --json             list、show、change（--dry-run も）、undo：JSON Lines。1 行に 1 つの
                     オブジェクトで、それぞれに "type"（"file"、"target"、"result"、"copy"、
                     "summary"）があります（例：{"type": "file", "path": "/a/b.txt",
                     "attributes": "RH-A"}）。スキーマは README にあります。パスは UTF-8 です。UTF-8 と
                     して正しくないバイトは \udcXX（XX はそのバイトの 16 進）と書き、undo と
                     Python の os.fsencode は同じバイトとして読み戻します。
  -0, --null         --files-from のパスは NUL 区切りです。list は各パスの後に改行ではなく NUL も
                     書きます（find -print0 と同じ）。
  -n, -y, -r, -R     --dry-run、--yes、（どちらも）--tree の短い形。
  -q, --quiet        失敗と、何かが失敗したときの集計だけを表示します。質問しないときは対象の
                     リストも表示しません。
  -v, --verbose      各ファイルを変更するごとに表示します（"変更  パス"、"変更不要  パス"）。
  -j, --jobs N       同時に N スレッド（既定：このプロセスが動けるプロセッサの数（アフィニティ
                     マスク）、最大 16。1：ワーカースレッドなし）。
  --no-progress      進行状況の行を表示しません。端末では標準エラー出力に段階（収集中、
                     コピー中、変更中）、済んだ数と全体の数、速さ、残り時間を 1 秒に最大 10 回
                     表示し、終わると行を消します。
  --version          プログラムのバージョンを表示します。

ほかのプログラムがロックしているファイルは最大 5 秒間求め直し、その後は使用中として
理由と共に報告して、ほかのファイルを続けます。

パス：FOLDER、FILE、DEST、ジャーナルは相対パスでも、リンクを通るパスでもかまいません。
それぞれコマンドの始めに一度だけ、指す本当のフォルダやファイルまでたどり（chmod が引数を
たどるのと同じ）、そこからはすべてのパスを完全パスで表示します（相対の FOLDER はその
完全パス、リンクはその先の本当のフォルダ）。FOLDER と DEST の下では、リンクは決して
たどりません。

端末では、名前の制御文字をエスケープして表示します（\n、\t、\033、\\ …）。パイプや
ファイルには名前をそのまま書きます。確認のリストとその数は、質問をする所（標準エラー
出力）に書き、標準出力には書きません。

LETTERS：R（読み取り専用）、H（隠しファイル）、S（システム）、A（アーカイブ）。
どれをどの順序でも、大文字でも小文字でも指定できます。

言語：LC_ALL、LC_MESSAGES、LANG のうち最初に設定されているものが "ja" で始まるときは
日本語、それ以外は英語です。実行のすべての行（システムのエラーの文も、システムに
あれば）をその 1 つの言語で表示します。

終了ステータス：すべて成功したときは 0、何かが失敗したとき、または変更が確認されず
何も変更しなかったときは 1、使い方の誤りは 2。)",
    .helpLabels = {.usage = "使い方",
                   .positionals = "引数",
                   .options = "オプション",
                   .subcommands = "コマンド",
                   .optionsWord = "オプション",
                   .subcommandWord = "コマンド",
                   .required = "必須",
                   .needs = "必要",
                   .excludes = "排他",
                   .text = "文字列"},

    .badLetters = "{}: 属性は R, H, S, A の文字で指定してください: {}",
    .commandRequired = "コマンドを指定してください：list、show、change、undo",
    .operandRequired = "{} を指定してください",
    .unexpectedArguments = "余分な引数です: {}",
    .optionNeeds = "{} には {} が必要です",
    .optionExcludes = "{} と {} は同時に指定できません",
    .valueMissing = "{} には値が必要です",
    .otherUsageError = "コマンドラインが正しくありません: {}",
    .nothingToChange = "変更する属性がありません：--set、--clear、--no-keep のいずれかを指定してください",
    .journalNameEmpty = "--journal: ジャーナルの名前が空です",
    .undoTakesOne = "undo: FILE、--last、--list のどれか一つを指定してください",
    .copyTakesOneFolder = "--copy-to がコピーするのは 1 つの FOLDER です：フォルダを 1 つだけ指定し、--files-from は使わないでください",
    .runWithHelp = "詳しくは --help を付けて実行してください。",

    .missingDestination = ChangeRunMessage::MissingDestination,
    .collectionFailed = ChangeRunMessage::CollectionFailed,
    .noTarget = ChangeRunMessage::NoTarget,
    .cancelled = ChangeRunMessage::Cancelled,
    .copyKept = ChangeRunMessage::CopyKept,
    .keptFilesPutBack = ChangeRunMessage::KeptFilesPutBack,
    .changeFailed = ChangeRunMessage::Failure,
    .destinationRefused = "コピー先を使えません",
    .copyFailed = "コピーに失敗しました",
    .copyNotRemoved = "コピーを削除できませんでした",

    .targetCount = "ファイル数：",
    .confirmWarning = "*要確認：リストのファイルすべてが変更対象です！",
    .confirmQuestion = "変更しますか？ [y/N]: ",
    .noTerminal = "標準入力が端末ではないため確認できません。何も変更しませんでした。"
                  "確認せずに変更するには --yes を付けてください。",
    .changingPhase = "変更中…",

    .collectingPhase = "収集中…",
    .copyingPhase = "コピー中…",
    .removingPhase = "削除中…",
    .puttingBackPhase = "戻し中…",
    .undoingPhase = "元に戻し中…",
    .filesPerSecond = "ファイル/秒",
    .timeLeft = "残り",
    .verboseWritten = "変更  ",
    .verboseAsAsked = "変更不要  ",

    .changedCount = "変更したファイル数：",
    .failedCount = "失敗したファイル数：",
    .copyDestination = "コピー先：",
    .notCopiedCount = "コピーしなかったファイル数：",
    .leftOutOfCopy = "コピーしませんでした（FIFO、デバイス、ソケットはコピーできません）",
    .withoutSystemCount = "システム属性を付けずにコピーしたファイル数：",
    .copiedWithoutSystem = "システム属性を付けずにコピーしました（付けると ntfs-3g が{}として見せるため）",
    .wouldBeSpecial = {"この空のファイルを FIFO", "この 1 バイトのファイルをソケット", "このファイルをデバイス",
                       "このファイルをシンボリックリンク"},

    .wouldChangeCount = "変更されるファイル数：",
    .alreadyAsAskedCount = "変更不要のファイル数：",
    .wouldFailCount = "失敗するファイル数：",

    .changedSince = "実行後に変更されているため戻しませんでした",
    .replacedSince = "実行後に別のファイルに置き換えられているため戻しませんでした",
    .lineRefused = "この行は戻しませんでした：行",
    .cannotRestore = "元に戻せませんでした",
    .journalUnreadable = "ジャーナルを読めませんでした。何も戻しませんでした。",
    .restoredCount = "元に戻したファイル数：",
    .alreadyBackCount = "すでに元どおりのファイル数：",
    .notRestoredCount = "戻さなかったファイル数：",
    .noRunToUndo = "元に戻す実行はありません。",
    .noRunsKept = "残っている実行はありません。",
    .runFiles = "{} 件",
    .runUndone = "（元に戻し済み）",
    .runNoKeep = "--no-keep",

    .journalFailed = "ジャーナルに書き込めませんでした。何も変更しませんでした。",
    .journalNotSaved = "ジャーナルをディスクに保存できませんでした",
    .outputFailed = "出力の書き込みに失敗しました",
    .standardOutput = "標準出力",
    .writeError = "書き込みエラー",
    .unknownError = "不明なエラー",
    .failureWords = &FailureWords,
};

} // namespace nerika::cli
