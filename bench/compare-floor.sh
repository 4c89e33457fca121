#!/usr/bin/env bash
# nerika-cli against the floor of its work - the system calls that the work
# cannot do without, made by bench/file_selection/FloorWalk.cpp on as many
# threads as the process may run on - in one hyperfine run per set of CPUs,
# every command pinned to the same CPUs with taskset:
#
#   list --tree --ext txt      vs  nerika-floor-walk walk    (and find, on one CPU)
#   list --tree --filter H     vs  nerika-floor-walk filter
#   change --tree --set H      vs  nerika-floor-walk change  (every file written)
#                              and vs  nerika-floor-walk checked-change: the
#                              same plus the lock, the fstat and the read back
#                              that the change makes for safety
#   the same change without the run kept for undo --last (its state folder
#   made unwritable, so that the kept journal is given up)
#
#   bash bench/compare-floor.sh [BUILD_FOLDER [FILES [CPUS...]]]
#
# BUILD_FOLDER (default build/release) must hold src/cli/nerika-cli,
# bench/file_selection/nerika-floor-walk and nerika-bench-tree (cmake --preset
# release && cmake --build --preset release). FILES (default 1000000): the
# sized tree of that many files (100 a folder, one in ten *.txt, one in ten
# hidden), made once under ${NERIKA_FLOOR_TREES:-/tmp/nerika-floor-trees}/FILES
# and kept. CPUS: taskset CPU lists, one hyperfine run each (default 0-7 0-1 0).
# RUNS (default 5) runs of each command. BASELINE_CLI=PATH times another
# nerika-cli (an older build) in the same runs. Prints, for each work, the
# mean wall time and processor time (user + system) as ratios to the floor's,
# and the spread of the wall times (slowest / fastest run).
set -euo pipefail

cd "$(dirname "$0")/.."
. bench/bench-trees.sh
build=${1:-build/release}
files=${2:-1000000}
shift 2 || shift $# || true
cpu_sets=("$@")
[ ${#cpu_sets[@]} -gt 0 ] || cpu_sets=(0-7 0-1 0)
cli=$(pwd)/$build/src/cli/nerika-cli
floor=$(pwd)/$build/bench/file_selection/nerika-floor-walk
generator=$(pwd)/$build/bench/file_selection/nerika-bench-tree
for program in "$cli" "$floor" "$generator"; do
  [ -x "$program" ] || { echo "missing $program: build the release preset first (or pass the build folder)" >&2; exit 2; }
done
for tool in hyperfine taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/install-deps.sh)" >&2; exit 2; }
done
baseline=${BASELINE_CLI:-}

trees=${NERIKA_FLOOR_TREES:-/tmp/nerika-floor-trees}
tree=$trees/$files
mkdir -p "$trees"
ensure_tree "$generator" "$trees" "$files"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nerika-compare-floor.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The listings run on a tree whose *.txt files alone are hidden.
# (These untimed runs are not kept for undo --last.)
reset_tree() {
  XDG_STATE_HOME=/proc/nerika-not-kept "$cli" change --tree --clear H --yes "$tree" > /dev/null 2>&1
  XDG_STATE_HOME=/proc/nerika-not-kept "$cli" change --tree --ext txt --set H --yes "$tree" > /dev/null 2>&1
}
reset_tree
hidden=$(( files / 10 ))
# Both sides must see the same files, or the comparison means nothing.
listed=$("$cli" list --tree --ext txt "$tree" | wc -l)
walked=$("$floor" walk "$tree")
filtered=$("$floor" filter "$tree")
[ "$walked" -eq "$files" ] || { echo "the floor walks $walked files of $files" >&2; exit 1; }
[ "$filtered" -eq "$hidden" ] || { echo "the floor finds $filtered hidden files, not $hidden" >&2; exit 1; }
[ "$listed" -eq "$hidden" ] || { echo "nerika-cli lists $listed *.txt files, not $hidden" >&2; exit 1; }

clear_hidden="XDG_STATE_HOME=/proc/nerika-not-kept '$cli' change --tree --clear H --yes '$tree' > /dev/null 2>&1"
summary=$scratch/summary
for cpus in "${cpu_sets[@]}"; do
  pin="taskset -c $cpus"
  reset_tree
  commands=(
    --command-name "floor walk" "$pin '$floor' walk '$tree'"
    --command-name "list --ext txt" "$pin '$cli' list --tree --ext txt '$tree' > /dev/null"
    --command-name "find -name '*.txt'" "$pin find '$tree' -type f -name '*.txt' > /dev/null"
    --command-name "floor filter" "$pin '$floor' filter '$tree'"
    --command-name "list --filter H" "$pin '$cli' list --tree --filter H '$tree' > /dev/null"
  )
  if [ -n "$baseline" ]; then
    commands+=(
      --command-name "baseline list --ext txt" "$pin '$baseline' list --tree --ext txt '$tree' > /dev/null"
      --command-name "baseline list --filter H" "$pin '$baseline' list --tree --filter H '$tree' > /dev/null"
    )
  fi
  csv=$scratch/list-$cpus.csv
  hyperfine --warmup 1 --runs "${RUNS:-5}" --export-csv "$csv" "${commands[@]}" > "$scratch/hyperfine.log" 2>&1 \
    || { cat "$scratch/hyperfine.log" >&2; exit 1; }
  # Every timed change writes every file: the tree is made not hidden first.
  commands=(
    --prepare "$clear_hidden" --command-name "floor change" "$pin '$floor' change '$tree' > /dev/null"
    --prepare "$clear_hidden" --command-name "floor checked change" "$pin '$floor' checked-change '$tree' > /dev/null"
    --prepare "$clear_hidden" --command-name "change --set H" "$pin '$cli' change --tree --set H --yes '$tree' > /dev/null 2>&1"
    --prepare "$clear_hidden" --command-name "change --set H not kept"
    "XDG_STATE_HOME=/proc/nerika-not-kept $pin '$cli' change --tree --set H --yes '$tree' > /dev/null 2>&1"
  )
  if [ -n "$baseline" ]; then
    commands+=(--prepare "$clear_hidden" --command-name "baseline change --set H"
               "$pin '$baseline' change --tree --set H --yes '$tree' > /dev/null 2>&1")
  fi
  hyperfine --warmup 1 --runs "${RUNS:-5}" --export-csv "$scratch/change-$cpus.csv" "${commands[@]}" \
    > "$scratch/hyperfine.log" 2>&1 || { cat "$scratch/hyperfine.log" >&2; exit 1; }
  tail -n +2 "$scratch/change-$cpus.csv" >> "$csv"
  # command,mean,stddev,median,user,system,min,max
  awk -F, -v cpus="$cpus" 'NR == 1 { next }
       { name = $1; gsub(/"/, "", name); wall[name] = $2; cpu[name] = $5 + $6; spread[name] = $8 / $7; order[++n] = name }
       function row(work, floorName,   f) {
         if (!(work in wall)) return
         printf "  CPUs %-4s %-26s %7.3f s %7.2f CPU-s  vs %-20s %7.3f s %6.2f CPU-s  %5.2fx wall %5.2fx CPU  spread %.2f\n",
                cpus, work, wall[work], cpu[work], floorName, wall[floorName], cpu[floorName],
                wall[work] / wall[floorName], cpu[work] / cpu[floorName], spread[work]
       }
       END {
         row("list --ext txt", "floor walk"); row("baseline list --ext txt", "floor walk")
         row("list --ext txt", "find -name '\''*.txt'\''")
         row("list --filter H", "floor filter"); row("baseline list --filter H", "floor filter")
         row("change --set H", "floor change"); row("change --set H not kept", "floor change")
         row("baseline change --set H", "floor change")
         row("change --set H", "floor checked change"); row("change --set H not kept", "floor checked change")
         row("floor checked change", "floor change")
       }' "$csv" >> "$summary"
done
reset_tree

echo "$files files; mean of ${RUNS:-5} runs, each command pinned with taskset; ratios within one hyperfine run:"
cat "$summary"
