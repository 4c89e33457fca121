#!/usr/bin/env bash
# Builds ネリカ with the release preset and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
exec build/release/src/app/nerika "$@"
