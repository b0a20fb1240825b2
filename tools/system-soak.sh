#!/usr/bin/env bash
# The JACK system tests and the shell tests again and again, all side by side,
# beside a busy loop on every core: faults that a quiet run never shows. A test
# process still running after a minute has its threads' stacks written down
# (gdb), for a hang that never ends on its own; core files are allowed.
# usage: tools/system-soak.sh [BUILD_DIR] [RUNS]   (defaults: build/test, 20)
# Nothing may rebuild BUILD_DIR meanwhile: a test started during a link crashes.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/test}
runs=${2:-20}
tests="JackServer|/jack$|command_tool|shell_window"
logs=$(mktemp -d /tmp/padloom-soak.XXXXXX)
ulimit -c unlimited
busy=()
for _ in $(seq "$(nproc)"); do (while :; do :; done) & busy+=($!); done
# Stacks of any test program older than 60 s, once each.
(
  declare -A seen
  while :; do
    for pid in $(pgrep -f "padloom_midi_system_tests --gtest_filter|padloom_session_tests --gtest_filter"); do
      [ -n "${seen[$pid]:-}" ] && continue
      age=$(ps -o etimes= -p "$pid" 2>/dev/null | tr -d ' ')
      if [ -n "$age" ] && [ "$age" -gt 60 ]; then
        seen[$pid]=1
        gdb -p "$pid" -batch -ex "thread apply all bt" >"$logs/stacks-$pid.txt" 2>&1
        echo "stacks of a test still running after 60 s: $logs/stacks-$pid.txt"
      fi
    done
    sleep 2
  done
) &
watcher=$!
trap 'kill "${busy[@]}" "$watcher" 2>/dev/null' EXIT
failed=0
total=0
for run in $(seq "$runs"); do
  start=$(date +%s)
  ctest --test-dir "$build" -R "$tests" -j "$(nproc)" --output-on-failure >"$logs/run-$run.log" 2>&1
  summary=$(grep -oP "[0-9]+ tests failed out of [0-9]+" "$logs/run-$run.log")
  failed=$((failed + ${summary%% *}))
  total=$((total + ${summary##* }))
  echo "run $run: $summary in $(($(date +%s) - start)) s, load $(cut -d' ' -f1 /proc/loadavg)"
  grep -A8 "The following tests FAILED" "$logs/run-$run.log" | grep -E "^\s+[0-9]+ - "
done
echo "$failed failures in $total test runs; logs in $logs"
