#!/usr/bin/env bash
# Runs a test binary with the rights of an ordinary user.
#   run-as-ordinary-user.sh [--program PATH]... BINARY [ARGUMENTS...]
# As root it picks (or creates) the account "nerika-test" and runs a copy of the
# binary under it, in a private temporary folder; as anyone else it runs the
# binary directly. The build may lie where that account cannot reach it (a
# checkout in /root, mode 0700): each --program (a program of the build that
# the tests run, such as nerika-cli) is copied beside the binary, and
# NERIKA_TEST_PROGRAM_COPIES names the folder of the copies (see
# tests/support/ReachableProgram.h). Arguments after the binary are passed on
# (a --gtest_filter).
set -euo pipefail
programs=()
while [ "${1:-}" = --program ]; do
  programs+=("$2")
  shift 2
done
binary=$1
shift

if [ "$(id -u)" -ne 0 ]; then
  exec "$binary" "$@"
fi

user=nerika-test
# Under the lock that the tests take to make their accounts (support/Command.h),
# so that runs side by side never find useradd half-way.
flock /tmp/nerika-test-accounts.lock bash -c '
  id -u "$1" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$1"' - "$user"

work=$(mktemp -d /tmp/nerika-ordinary-user.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$binary" "$work/test-binary"
mkdir "$work/tmp" "$work/home" "$work/programs"
for program in "${programs[@]}"; do
  cp "$program" "$work/programs/"
done
chown -R "$user": "$work"
chmod 755 "$work"

env -i PATH=/usr/bin:/bin HOME="$work/home" TMPDIR="$work/tmp" LANG=C.UTF-8 \
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/tmp" NERIKA_TEST_PROGRAM_COPIES="$work/programs" \
    setpriv --reuid="$user" --regid="$user" --init-groups -- "$work/test-binary" "$@"
