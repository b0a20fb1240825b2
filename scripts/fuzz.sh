#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for the
# given number of seconds (default 30), starting from the kept regression inputs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
"$root/scripts/install-deps.sh" test
build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPADLOOM_FUZZ=ON -DPADLOOM_PROTOCOL_ONLY=ON -DPADLOOM_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$root/fuzz/corpus/$name"
  work=$(mktemp -d)
  echo "-- $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
    "$work" $( [ -d "$corpus" ] && echo "$corpus" ) 2>&1 | tail -n 12
  rm -rf "$work"
done
