#!/usr/bin/env bash
# The change of a whole tree by nerika-cli against the same work done by the
# system's own tools, as whole programs, in one hyperfine run per tree size:
#
#   hidden:    nerika-cli change --tree --set H --yes   vs
#              find TREE -type f -exec setfattr -n user.DOSATTRIB -v '"0x2"' {} +
#   read-only: nerika-cli change --tree --set R --yes   vs   chmod -R a-w TREE
#
# and what reading back each write costs: both nerika-cli runs again with
# NERIKA_BENCH_NO_READ_BACK=1 (the switch exists for this script alone), in
# the same hyperfine run; the read back must stay under 10 % of the change.
#
#   bash bench/compare-change.sh [BUILD_FOLDER [FILES...]]
#
# BUILD_FOLDER (default build/release) must hold src/cli/nerika-cli and
# bench/file_selection/nerika-bench-tree (cmake --preset release && cmake
# --build --preset release). FILES: tree sizes (default 10000 100000); each
# tree has 100 files a folder, one in ten *.txt, one in ten hidden. Trees are
# made once under ${NERIKA_CHANGE_TREES:-/tmp/nerika-change-trees}/FILES and
# kept for the next run (a 1,000,000-file tree takes minutes to make).
#
# Every timed run writes every file: before each run, untimed, the tree is
# made not hidden (nerika-cli change --clear H) for the first two, writable
# for chmod (chmod -R u+w) and not read-only for nerika-cli (change --clear
# R, which also takes read-only out of the record where it keeps it). RUNS (default 5) runs of each
# command per size. After the runs, untimed, the tree is checked: every file
# is read-only and hidden, read back through nerika-cli.
set -euo pipefail

cd "$(dirname "$0")/.."
. bench/bench-trees.sh
build=${1:-build/release}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000)
cli=$(pwd)/$build/src/cli/nerika-cli
generator=$(pwd)/$build/bench/file_selection/nerika-bench-tree
for program in "$cli" "$generator"; do
  [ -x "$program" ] || { echo "missing $program: build the release preset first (or pass the build folder)" >&2; exit 2; }
done
for tool in hyperfine setfattr; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/install-deps.sh)" >&2; exit 2; }
done

trees=${NERIKA_CHANGE_TREES:-/tmp/nerika-change-trees}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nerika-compare-change.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$trees"

summary=$scratch/summary
for files in "${sizes[@]}"; do
  tree=$trees/$files
  ensure_tree "$generator" "$trees" "$files"
  # Start from a writable, not hidden tree.
  "$cli" change --tree --clear RH --yes "$tree" > /dev/null 2>&1
  quiet='> /dev/null 2>&1'
  clear_hidden="'$cli' change --tree --clear H --yes '$tree' $quiet"
  # nerika-cli keeps read-only in the record as well: chmod alone would leave
  # the files read-only to it.
  clear_readonly="'$cli' change --tree --clear R --yes '$tree' $quiet"
  csv=$scratch/times-$files.csv
  hyperfine --warmup 1 --runs "${RUNS:-5}" --export-csv "$csv" \
    --prepare "$clear_hidden" --command-name "find -exec setfattr" \
    "find '$tree' -type f -exec setfattr -n user.DOSATTRIB -v '\"0x2\"' {} +" \
    --prepare "$clear_hidden" --command-name "change --set H" \
    "'$cli' change --tree --set H --yes '$tree' $quiet" \
    --prepare "chmod -R u+w '$tree'" --command-name "chmod -R a-w" "chmod -R a-w '$tree'" \
    --prepare "$clear_readonly" --command-name "change --set R" \
    "'$cli' change --tree --set R --yes '$tree' $quiet" \
    --prepare "$clear_hidden" --command-name "change --set H without read back" \
    "NERIKA_BENCH_NO_READ_BACK=1 '$cli' change --tree --set H --yes '$tree' $quiet" \
    --prepare "$clear_readonly" --command-name "change --set R without read back" \
    "NERIKA_BENCH_NO_READ_BACK=1 '$cli' change --tree --set R --yes '$tree' $quiet"

  # What the last runs left: every file hidden and read-only.
  total=$(find "$tree" -type f | wc -l)
  good=$(find "$tree" -type f -print0 | xargs -0 "$cli" show | grep -c '^RH' || true)
  if [ "$good" -ne "$total" ]; then
    echo "after the runs only $good of $total files are read-only and hidden" >&2
    exit 1
  fi
  chmod -R u+w "$tree"

  awk -F, -v files="$files" 'NR == 1 { next }
       { median[$1] = $4; cpu[$1] = $5 + $6 }
       END { printf "%s %s %s %s %s %s %s %s %s %s %s\n", files, median["find -exec setfattr"], median["change --set H"],
                    median["chmod -R a-w"], median["change --set R"], median["change --set H without read back"],
                    median["change --set R without read back"], cpu["change --set H"], cpu["change --set R"],
                    cpu["change --set H without read back"], cpu["change --set R without read back"] }' "$csv" >> "$summary"
done

echo
echo "Median seconds and ratios (same hyperfine run per size); growth is the time per file against the first tree:"
awk 'NR == 1 { f0 = $1; h0 = $3 / $1; r0 = $5 / $1 }
     { printf "  %8d files: set H %.3f s = %.2fx find -exec setfattr (%.3f s)   set R %.3f s = %.2fx chmod -R a-w (%.3f s)   per-file time x%.2f (H) x%.2f (R)\n",
              $1, $3, $3 / $2, $2, $5, $5 / $4, $4, ($3 / $1) / h0, ($5 / $1) / r0
       printf "  %8d files: read back costs set H %.3fx, set R %.3fx of the change without it (at most 1.10x)\n",
              $1, $3 / $6, $5 / $7
       printf "  %8d files: in processor time (user + system, steadier on a busy machine) set H %.3fx, set R %.3fx\n",
              $1, $8 / $10, $9 / $11 }' "$summary"
