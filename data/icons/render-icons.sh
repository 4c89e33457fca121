#!/bin/sh
# Makes every picture of the program's icon from the one drawing, nerika.svg:
# nerika-48.png ... nerika-256.png for the desktop's icon theme and
# nerika-32.png (256 colours) for the window itself. Run it after changing
# the drawing, and commit what it made; the build uses the files as they are.
# Needs rsvg-convert (librsvg2-bin), g++ and Qt's development files.
set -eu
cd "$(dirname "$0")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for size in 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" nerika.svg -o "nerika-$size.png"
done
rsvg-convert -w 32 -h 32 nerika.svg -o "$scratch/nerika-32.png"
# shellcheck disable=SC2046
g++ -std=c++20 -fPIC index-colours.cpp $(pkg-config --cflags --libs Qt6Gui) -o "$scratch/index-colours"
QT_QPA_PLATFORM=offscreen "$scratch/index-colours" "$scratch/nerika-32.png" nerika-32.png
