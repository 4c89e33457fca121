#!/usr/bin/env bash
# On a real NTFS volume (an image made by mkntfs, mounted with ntfs-3g), in
# one hyperfine run each:
#  - the change of 10,000 files (nerika-cli change --set H) against setfattr
#    on the volume's own word, driven by find -exec ... +, over the same files;
#  - the collection with an attribute filter (nerika-cli list --filter H)
#    against find alone and against find reading each file's word (getfattr).
# Prints each command's time relative to the find-driven one of its group.
# Needs root (loop device and FUSE mount).
#
#   sudo bash bench/compare-ntfs.sh [BUILD_FOLDER]
#
# BUILD_FOLDER (default build/release) must hold src/cli/nerika-cli, e.g. after
#   cmake --preset release && cmake --build --preset release
set -euo pipefail

cd "$(dirname "$0")/.."
build=${1:-build/release}
cli=$(realpath "$build/src/cli/nerika-cli" 2>/dev/null || true)
if [ ! -x "$cli" ]; then
  echo "missing $build/src/cli/nerika-cli: build the release preset first (or pass the build folder)" >&2
  exit 2
fi
for tool in hyperfine mkntfs ntfs-3g losetup setfattr getfattr; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/install-deps.sh)" >&2; exit 2; }
done
[ "$(id -u)" -eq 0 ] || { echo "this benchmark mounts an NTFS image: run it as root" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/nerika-compare-ntfs.XXXXXX")
mnt=$work/mnt
device=
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  [ -n "$device" ] && losetup --detach "$device"
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$mnt"
truncate -s 256M "$work/volume.img"
mkntfs -F -Q -q "$work/volume.img" 2>/dev/null
device=$(losetup --find --show "$work/volume.img")
ntfs-3g "$device" "$mnt"

echo "making 10,000 files in 100 folders on $mnt" >&2
for d in $(seq -w 0 99); do
  mkdir "$mnt/d$d"
  (cd "$mnt/d$d" && for f in $(seq -w 0 99); do : > "f$f.txt"; done)
done
files=$(find "$mnt" -type f | wc -l)
[ "$files" -eq 10000 ] || { echo "made $files files, not 10000" >&2; exit 1; }

# Every run starts from plain archives, so that every run writes every file.
reset="find '$mnt' -type f -exec setfattr -n system.ntfs_attrib_be -v 0x00000020 {} +"
eval "$reset"
"$cli" change --tree --set H --yes "$mnt" > /dev/null
hidden=$("$cli" list --tree --filter H "$mnt" | wc -l)
[ "$hidden" -eq 10000 ] || { echo "nerika-cli made $hidden files hidden, not 10000" >&2; exit 1; }

csv=$work/change.csv
hyperfine --warmup 1 --min-runs 5 --prepare "$reset" --export-csv "$csv" \
  --command-name "find+setfattr" "find '$mnt' -type f -exec setfattr -n system.ntfs_attrib_be -v 0x00000022 {} +" \
  --command-name "nerika-cli change --set H" "'$cli' change --tree --set H --yes '$mnt' > /dev/null"
report() {
  awk -F, -v base="$2" 'NR == 1 { next }
           { name[NR] = $1; mean[NR] = $2; if ($1 == base) b = $2 }
           END { for (i = 2; i <= NR; i++)
                   printf "  %-32s %9.1f ms  %5.2fx\n", name[i], mean[i] * 1000, mean[i] / b }' "$1"
}
echo
echo "Change of 10,000 files, mean time relative to find -exec setfattr {} + (same run):"
report "$csv" "find+setfattr"

# Half of the files hidden for the collection.
eval "$reset"
for d in $(seq -w 0 49); do "$cli" change --set H --yes "$mnt/d$d" > /dev/null; done
csv=$work/list.csv
hyperfine --warmup 2 --min-runs 10 --export-csv "$csv" \
  --command-name "find -type f" "find '$mnt' -type f" \
  --command-name "find+getfattr" "find '$mnt' -type f -exec getfattr -n system.ntfs_attrib_be {} + > /dev/null" \
  --command-name "nerika-cli list --filter H" "'$cli' list --tree --filter H '$mnt' > /dev/null"
echo
echo "Collection with an attribute filter, mean time relative to find -type f (same run):"
report "$csv" "find -type f"
