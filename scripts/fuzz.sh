#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for the
# given number of seconds (default 30), starting from the kept regression inputs
# (fuzz/corpus/<target>/) and with the words of fuzz/<target>.dict, if any.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
"$root/scripts/install-deps.sh" test
build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPADLOOM_FUZZ=ON -DPADLOOM_PROTOCOL_ONLY=ON -DPADLOOM_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
# The targets run side by side, one per core; each one's summary follows in turn.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
names=()
pids=()
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$root/fuzz/corpus/$name"
  dict="$root/fuzz/$name.dict"
  mkdir "$logs/$name.work"
  # A fault's input is kept where the script was started, whatever folder a
  # target works in.
  "$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$PWD/" $( [ -f "$dict" ] && echo "-dict=$dict" ) \
    "$logs/$name.work" $( [ -d "$corpus" ] && echo "$corpus" ) >"$logs/$name.log" 2>&1 &
  names+=("$name")
  pids+=($!)
done
status=0
for i in "${!names[@]}"; do
  if ! wait "${pids[$i]}"; then
    status=1
    echo "-- ${names[$i]} for ${seconds}s: FAILED"
    cat "$logs/${names[$i]}.log"
  else
    echo "-- ${names[$i]} for ${seconds}s"
    tail -n 12 "$logs/${names[$i]}.log"
  fi
done
exit $status
