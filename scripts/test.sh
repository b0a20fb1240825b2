#!/usr/bin/env bash
# Installs what is missing, builds Padloom with its tests and runs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
build="$root/build/test"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
"$root/tests/clean-jack-registry.sh"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
