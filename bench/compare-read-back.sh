#!/usr/bin/env bash
# What reading back each write costs, in processor time, steadier than
# compare-change.sh's medians on a machine that others load:
#
#   nerika-cli change --tree --set H --yes TREE   (and --set R)
#
# each run with the read back and without it (NERIKA_BENCH_NO_READ_BACK=1),
# the two taken in turns (with, without, without, with, ...) on one pinned
# processor with -j 1, so that whatever else the machine does falls on both
# alike. Each pair gives a ratio of processor times (user + system); the
# median of the pairs is the figure, the first and third quartiles its spread.
#
#   bash bench/compare-read-back.sh [BUILD_FOLDER [FILES [PAIRS [CPU]]]]
#
# BUILD_FOLDER (default build/release) must hold src/cli/nerika-cli and
# bench/file_selection/nerika-bench-tree. FILES (default 100000) is the tree
# size (the trees of compare-change.sh, under
# ${NERIKA_CHANGE_TREES:-/tmp/nerika-change-trees}), PAIRS (default 15) the
# number of pairs per change, CPU (default 2) the processor the runs are
# pinned to. Before each timed run, untimed, the tree is made not hidden (or
# not read-only), so that every run writes every file.
set -euo pipefail

cd "$(dirname "$0")/.."
. bench/bench-trees.sh
build=${1:-build/release}
files=${2:-100000}
pairs=${3:-15}
cpu=${4:-2}
case $build in /*) ;; *) build=$(pwd)/$build ;; esac
cli=$build/src/cli/nerika-cli
generator=$build/bench/file_selection/nerika-bench-tree
for program in "$cli" "$generator"; do
  [ -x "$program" ] || { echo "missing $program: build the release preset first (or pass the build folder)" >&2; exit 2; }
done
command -v taskset >/dev/null || { echo "taskset is missing (util-linux)" >&2; exit 2; }

trees=${NERIKA_CHANGE_TREES:-/tmp/nerika-change-trees}
mkdir -p "$trees"
ensure_tree "$generator" "$trees" "$files"
tree=$trees/$files
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nerika-compare-read-back.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# The runs keep their journals here, as every change does; emptied before each run.
export XDG_STATE_HOME=$scratch/state
"$cli" change --tree --clear RH --yes "$tree" > /dev/null 2>&1

# processor_seconds ENV... -- ARGS: the user + system seconds of one pinned run.
processor_seconds() {
  local out=$scratch/time
  /usr/bin/time -o "$out" -f '%U %S' env "$@" > /dev/null 2>&1
  awk '{ printf "%.3f\n", $1 + $2 }' "$out"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for letter in H R; do
  ratios=$scratch/ratios-$letter
  : > "$ratios"
  for ((i = 0; i < pairs; ++i)); do
    with=0 without=0
    order="with without"
    ((i % 2 == 0)) || order="without with"
    for mode in $order; do
      "$cli" change --tree --clear "$letter" --yes "$tree" > /dev/null 2>&1
      rm -rf "$XDG_STATE_HOME"
      switch=NERIKA_BENCH_READ_BACK_ON=1
      [ $mode = without ] && switch=NERIKA_BENCH_NO_READ_BACK=1
      seconds=$(processor_seconds "$switch" taskset -c "$cpu" "$cli" change -j 1 --tree --set "$letter" --yes "$tree")
      if [ $mode = with ]; then with=$seconds; else without=$seconds; fi
    done
    awk -v a="$with" -v b="$without" 'BEGIN { printf "%.4f %s %s\n", a / b, a, b }' >> "$ratios"
  done
  sort -n "$ratios" | awk -v letter="$letter" -v files="$files" '
    { r[NR] = $1; with += $2; without += $3 }
    END { q1 = r[int((NR + 3) / 4)]; med = r[int((NR + 1) / 2)]; q3 = r[int((3 * NR + 3) / 4)]
          printf "  %d files, change --set %s at -j 1: read back costs %.3fx of the change without it (quartiles %.3f-%.3f, %d pairs; mean %.3f s with, %.3f s without)\n",
                 files, letter, med, q1, q3, NR, with / NR, without / NR }'
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
"$cli" change --tree --clear RH --yes "$tree" > /dev/null 2>&1
