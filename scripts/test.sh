#!/usr/bin/env bash
# Installs what is missing, builds Padloom with its tests and runs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
build="$root/build/test"
# -O1 without debug information: the tests need working code, not the fastest.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
  -DPADLOOM_WERROR=ON -DPADLOOM_FORMAT_CHECK=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
"$root/tests/clean-jack-registry.sh"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
