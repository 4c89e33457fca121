#!/usr/bin/env bash
# Copy mode of the change run against `cp -a`, against `cp -a` followed by
# `sync -f DEST` (one syncfs of the destination's volume: the copy mode syncs
# its copies before it asks, so this is the baseline that also reaches the
# disk), and against `cp -a` followed by the C floor of the change
# (nerika-floor-change: lgetxattr + lsetxattr of each copy, setting its hidden
# bit), on one tree of 1 GiB in 10,000 files (100 folders of 100 files),
# measured with hyperfine in the same run:
#
#   bash bench/compare-copy.sh [NERIKA_CLI]
#
# With TREE=small the tree is 100,000 files of 1 KiB (1,000 folders of 100
# files) instead, where the cost per file outweighs the bytes:
#
#   TREE=small bash bench/compare-copy.sh [NERIKA_CLI]
#
# NERIKA_CLI defaults to build/release/src/cli/nerika-cli (cmake --preset
# release && cmake --build --preset release). Each run starts from an empty
# destination; the copy mode run also lists and changes the 10,000 copies
# (sets their hidden bit); afterwards the last run's copy is checked, untimed:
# every file with its bytes, and every copy hidden, read back through
# nerika-cli show. The tree lives under $TMPDIR (or /tmp) and is removed at
# the end; it needs about 3 GiB free there.
set -euo pipefail

cli=${1:-build/release/src/cli/nerika-cli}
[ -x "$cli" ] || { echo "no nerika-cli at $cli" >&2; exit 1; }
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
# The C floor of the change (lgetxattr + lsetxattr per file), built beside nerika-cli.
floor=$(dirname "$cli")/../../bench/attribute_change/nerika-floor-change
[ -x "$floor" ] || { echo "no nerika-floor-change at $floor (build the benchmarks)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/install-deps.sh)" >&2; exit 1; }

case ${TREE:-big} in
  big) folders=100 files_per_folder=100 file_size=$(( (1 << 30) / (100 * 100) )) ;;
  small) folders=1000 files_per_folder=100 file_size=1024 ;;
  *) echo "TREE is big or small, not ${TREE}" >&2; exit 2 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/nerika-compare-copy.XXXXXX")
trap 'rm -rf "$work"' EXIT
# sync -f (one syncfs of the volume that holds a file) came with coreutils 8.24.
sync -f "$work" 2>/dev/null || { echo "this sync has no -f (coreutils 8.24 or later)" >&2; exit 1; }
src=$work/src
echo "Making $((folders * files_per_folder)) files of $file_size bytes in $src ..."
for ((f = 0; f < folders; f++)); do
  mkdir -p "$src/folder$f"
  head -c $((files_per_folder * file_size)) /dev/urandom |
    split -b "$file_size" -d -a 3 --additional-suffix=.bin - "$src/folder$f/file"
done

hyperfine --warmup 1 --runs "${RUNS:-5}" \
  --prepare "rm -rf '$work/dest' && mkdir '$work/dest' && sync" \
  --export-markdown "$work/result.md" \
  -n 'cp -a' "cp -a '$src' '$work/dest/src'" \
  -n 'cp -a + sync -f' "cp -a '$src' '$work/dest/src' && sync -f '$work/dest'" \
  -n 'cp -a + C floor change' "cp -a '$src' '$work/dest/src' && '$floor' '$work/dest/src'" \
  -n 'nerika-cli change --copy-to' "'$cli' change --set H --yes --copy-to '$work/dest' '$src' > /dev/null"
cat "$work/result.md"

# hyperfine runs the copy mode last: its copy is still in dest/src.
copy=$work/dest/src
if ! diff -r -q "$src" "$copy" >&2; then
  echo "the copy mode did not copy $src whole into $copy" >&2
  exit 1
fi
total=$(find "$copy" -type f | wc -l)
hidden=$(find "$copy" -type f -print0 | xargs -0 "$cli" show | grep -c '^.H' || true)
if [ "$total" -ne $((folders * files_per_folder)) ] || [ "$hidden" -ne "$total" ]; then
  echo "the copy mode left $hidden of $total copies hidden ($((folders * files_per_folder)) files were copied)" >&2
  exit 1
fi
echo "Checked: all $total copies are whole and hidden."
