#!/usr/bin/env bash
# Compares `nerika-cli list --tree` with `find -type f -name '*.txt'` on the
# same tree, in one hyperfine run, and prints each command's time relative to
# find's; then the peak memory of listing every file of the tree against the
# bytes of the paths listed.
#
#   bash bench/compare-find.sh [BUILD_FOLDER [FILES]]
#
# BUILD_FOLDER (default build/release) must hold src/cli/nerika-cli and
# bench/file_selection/nerika-bench-tree, e.g. after
#   cmake --preset release && cmake --build --preset release
# Without FILES the tree is the collection benchmark's (100,000 files in 1,000
# folders, half of them *.txt); with FILES (10000, 100000, 1000000) it is the
# sized tree of that many files (100 a folder, one in ten *.txt, one in ten
# hidden). NERIKA_BENCH_TREE=FOLDER runs on a tree made before (for instance
# the one that collector_scaling_benchmark keeps) instead of making one.
set -euo pipefail

cd "$(dirname "$0")/.."
build=${1:-build/release}
files=${2:-}
cli=$build/src/cli/nerika-cli
generator=$build/bench/file_selection/nerika-bench-tree
for program in "$cli" "$generator"; do
  if [ ! -x "$program" ]; then
    echo "missing $program: build the release preset first (or pass the build folder)" >&2
    exit 2
  fi
done
command -v hyperfine >/dev/null || { echo "hyperfine is missing (bash scripts/install-deps.sh)" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/nerika-compare-find.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
if [ -n "${NERIKA_BENCH_TREE:-}" ]; then
  tree=$NERIKA_BENCH_TREE
else
  tree=$scratch/tree
  mkdir "$tree"
  echo "building the tree in $tree" >&2
  "$generator" "$tree" $files
fi

# The same number of lines from both sides, or the comparison means nothing.
found=$(find "$tree" -type f -name '*.txt' | wc -l)
listed=$("$cli" list --tree --ext txt "$tree" | wc -l)
if [ "$found" -ne "$listed" ]; then
  echo "find lists $found files, nerika-cli $listed" >&2
  exit 1
fi

csv=$scratch/times.csv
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

# Peak memory of listing every file, against the bytes of the paths that it
# prints (without their line ends).
listing=$scratch/listing
rss_kib=$( { /usr/bin/time -f '%M' "$cli" list --tree "$tree" > "$listing"; } 2>&1 | tail -n 1)
lines=$(wc -l < "$listing")
bytes=$(( $(wc -c < "$listing") - lines ))
find_rss_kib=$( { /usr/bin/time -f '%M' find "$tree" -type f > /dev/null; } 2>&1 | tail -n 1)
# What the program holds before it lists anything: the same listing of an
# empty folder.
mkdir "$scratch/empty"
empty_rss_kib=$( { /usr/bin/time -f '%M' "$cli" list --tree "$scratch/empty" > /dev/null; } 2>&1 | tail -n 1)
echo
echo "Peak memory of nerika-cli list --tree over $lines files:"
awk -v rss="$rss_kib" -v bytes="$bytes" -v find="$find_rss_kib" -v empty="$empty_rss_kib" 'BEGIN {
  printf "  peak RSS %.1f MiB, paths %.1f MiB: %.2fx the paths (goal 1.50x)\n", rss / 1024, bytes / 1048576, rss * 1024 / bytes
  printf "  of which the program listing an empty folder: %.1f MiB; the rest over the paths: %.2fx\n", empty / 1024, (rss - empty) * 1024 / bytes
  printf "  find -type f on the same tree: peak RSS %.1f MiB\n", find / 1024 }'
