#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing ネリカ need,
# and only those that are missing (apt-get update runs only then).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libattr1-dev
  fonts-ipafont-gothic qt6-translations-l10n
  xvfb xauth openbox x11-utils xdotool
  hyperfine
  desktop-file-utils appstream lintian
  bash-completion zsh fish
  dpkg-dev file man-db
  util-linux passwd
  locales libc-l10n
  g++-mingw-w64-x86-64-posix wine64
  ntfs-3g samba smbclient python3-samba attr
  acl bindfs
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]} (run this as root, or install them with apt-get)" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
