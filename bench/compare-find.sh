#!/usr/bin/env bash
# Compares `nerika-cli list --tree` on 100,000 files in 1,000 folders with
# `find -type f -name '*.txt'` on the same tree, in one hyperfine run, and
# prints each command's time relative to find's.
#
#   bash bench/compare-find.sh [BUILD_FOLDER]
#
# BUILD_FOLDER (default build/release) must hold src/cli/nerika-cli and
# bench/file_selection/nerika-bench-tree, e.g. after
#   cmake --preset release && cmake --build --preset release
set -euo pipefail

cd "$(dirname "$0")/.."
build=${1:-build/release}
cli=$build/src/cli/nerika-cli
generator=$build/bench/file_selection/nerika-bench-tree
for program in "$cli" "$generator"; do
  if [ ! -x "$program" ]; then
    echo "missing $program: build the release preset first (or pass the build folder)" >&2
    exit 2
  fi
done
command -v hyperfine >/dev/null || { echo "hyperfine is missing (bash scripts/install-deps.sh)" >&2; exit 2; }

tree=$(mktemp -d "${TMPDIR:-/tmp}/nerika-compare-find.XXXXXX")
trap 'rm -rf "$tree"' EXIT
echo "building the tree in $tree" >&2
"$generator" "$tree"

# The same number of lines from both sides, or the comparison means nothing.
found=$(find "$tree" -type f -name '*.txt' | wc -l)
listed=$("$cli" list --tree --ext txt "$tree" | wc -l)
if [ "$found" -ne "$listed" ]; then
  echo "find lists $found files, nerika-cli $listed" >&2
  exit 1
fi

csv=$tree.csv
trap 'rm -rf "$tree" "$csv"' EXIT
# find: find -type f -name '*.txt'; the others: nerika-cli list --tree with
# the options in their names.
hyperfine --warmup 3 --min-runs 20 --export-csv "$csv" \
  --command-name "find" "find '$tree' -type f -name '*.txt'" \
  --command-name "ext-txt" "'$cli' list --tree --ext txt '$tree'" \
  --command-name "no-filter" "'$cli' list --tree '$tree'" \
  --command-name "filter-H" "'$cli' list --tree --filter H '$tree'" \
  --command-name "ext-txt+filter-H" "'$cli' list --tree --ext txt --filter H '$tree'"

echo
echo "Mean time relative to find -type f -name '*.txt' (same run):"
awk -F, 'NR == 1 { next }
         { name[NR] = $1; mean[NR] = $2; if ($1 == "find") base = $2 }
         END { for (i = 2; i <= NR; i++)
                 printf "  %-18s %8.1f ms  %5.2fx\n", name[i], mean[i] * 1000, mean[i] / base }' "$csv"
