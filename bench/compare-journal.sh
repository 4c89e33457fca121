#!/usr/bin/env bash
# What the journal costs: `nerika-cli change --journal` against the same run
# without it, and `nerika-cli undo` against the run it undoes, over a tree of
# 100,000 files (100 a folder), in one hyperfine run; prints each as a ratio.
#
#   bash bench/compare-journal.sh [BUILD_FOLDER [FILES]]
#
# BUILD_FOLDER (default build/release) must hold src/cli/nerika-cli and
# bench/file_selection/nerika-bench-tree (cmake --preset release &&
# cmake --build --preset release). Every measured run changes every file:
# hyperfine's --prepare puts the tree back to the state the run starts from,
# outside the time measured.
set -euo pipefail

cd "$(dirname "$0")/.."
build=${1:-build/release}
files=${2:-100000}
cli=$build/src/cli/nerika-cli
generator=$build/bench/file_selection/nerika-bench-tree
for program in "$cli" "$generator"; do
  if [ ! -x "$program" ]; then
    echo "missing $program: build the release preset first (or pass the build folder)" >&2
    exit 2
  fi
done
command -v hyperfine >/dev/null || { echo "hyperfine is missing (bash scripts/install-deps.sh)" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/nerika-compare-journal.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
journal=$scratch/journal.jsonl
mkdir "$tree"
echo "building the tree in $tree" >&2
"$generator" "$tree" "$files"

run="'$cli' change --yes --tree --set S '$tree'"
# The reset ends with sync: on ext4 an fsync commits everything the file
# system has pending, and the journal's fsync must not pay for writing out
# the reset's own changes.
reset="'$cli' change --yes --tree --clear S '$tree' >/dev/null 2>&1; rm -f '$journal'; sync"
journaled="'$cli' change --yes --tree --set S --journal '$journal' '$tree'"

# The journal and its undo must do what they say, or the times mean nothing.
eval "$reset"
eval "$journaled" >/dev/null 2>&1
entries=$(grep -c '"path"' "$journal")
[ "$entries" -eq "$files" ] || { echo "the journal holds $entries files, not $files" >&2; exit 1; }
LC_ALL=ja_JP.UTF-8 "$cli" undo "$journal" | grep -q "元に戻したファイル数：$files" || { echo "undo did not restore $files files" >&2; exit 1; }

csv=$scratch/times.csv
hyperfine --warmup 1 --min-runs 5 --export-csv "$csv" \
  --prepare "$reset" --command-name "run" "$run" \
  --prepare "$reset" --command-name "run --journal" "$journaled" \
  --prepare "$reset; $journaled >/dev/null 2>&1; sync" --command-name "undo" "'$cli' undo '$journal'"

awk -F, -v files="$files" '
  NR > 1 { gsub(/"/, "", $1); mean[$1] = $2 }
  END {
    printf "files: %d\n", files
    printf "run (baseline):          %.3f s\n", mean["run"]
    printf "run --journal / run:     %.2fx  (at most 1.2x)\n", mean["run --journal"] / mean["run"]
    printf "undo / run it undoes:    %.2fx  (at most 1.2x)\n", mean["undo"] / mean["run --journal"]
    printf "undo / run:              %.2fx\n", mean["undo"] / mean["run"]
  }' "$csv"
