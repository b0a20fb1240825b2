#!/usr/bin/env bash
# Installs what is missing, builds Padloom and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" run
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DPADLOOM_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target padloom padloom-virtual-unit -j "$(nproc)"
exec "$root/build/release/src/platform/padloom" "$@"
