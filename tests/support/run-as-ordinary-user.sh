#!/usr/bin/env bash
# Runs a test binary with the rights of an ordinary user.
# As root it picks (or creates) the account "nerika-test" and runs a copy of the
# binary under it, in a private temporary folder; as anyone else it runs the
# binary directly. Arguments after the binary are passed on (a --gtest_filter).
set -euo pipefail
binary=$1
shift

if [ "$(id -u)" -ne 0 ]; then
  exec "$binary" "$@"
fi

user=nerika-test
if ! id -u "$user" >/dev/null 2>&1; then
  useradd --system --no-create-home --shell /usr/sbin/nologin "$user" 2>/dev/null || id -u "$user" >/dev/null
fi

work=$(mktemp -d /tmp/nerika-ordinary-user.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$binary" "$work/test-binary"
mkdir "$work/tmp" "$work/home"
chown -R "$user": "$work"
chmod 755 "$work"

env -i PATH=/usr/bin:/bin HOME="$work/home" TMPDIR="$work/tmp" LANG=C.UTF-8 \
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/tmp" \
    setpriv --reuid="$user" --regid="$user" --init-groups -- "$work/test-binary" "$@"
