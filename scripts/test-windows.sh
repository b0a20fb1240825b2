#!/usr/bin/env bash
# Runs the unit tests that scripts/build-windows.sh cross-built, each program once,
# under Wine: headless, in a Wine prefix of its own under build/, quiet.
# Usage: scripts/test-windows.sh [gtest options...]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/windows-build"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || true)
if [ -z "$wine" ]; then
  echo "test-windows: wine64 is missing; scripts/install-deps.sh windows installs it" >&2
  exit 1
fi
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

export WINEPREFIX="$root/build/wine" WINEDEBUG=-all
# No offer to install Wine's Mono or Gecko when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="

# A private X server for the tests that open a window (never the user's display),
# stopped after the Wine server at the end.
work=$(mktemp -d)
pids=()
# shellcheck disable=SC2317 # called from the helpers
fail() {
  echo "test-windows: $*" >&2
  exit 1
}
# shellcheck disable=SC2317 # called from the EXIT trap
finish() {
  "$wineserver" -k >/dev/null 2>&1 || true
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap finish EXIT
unset DISPLAY WAYLAND_DISPLAY
if command -v Xvfb >/dev/null; then
  # shellcheck source=SCRIPTDIR/../tests/support/headless_x.sh
  . "$root/tests/support/headless_x.sh"
  start_private_x
fi

# Tests that hold Linux's own ways and have no meaning on Windows yet: they read the
# threads' names and context switches from /proc/self/task.
linux_only=(
  "Worker.RunsOnAThreadNamedTfMidiThatEndsWhenCommandsClose"
  "States/IdleWorker.SleepsUntilSomethingArrives/*"
)
exclude=$(IFS=:; echo "${linux_only[*]}")

programs=(tests/protocol/padloom_protocol_tests.exe tests/midi/padloom_midi_tests.exe
  tests/doubles/padloom_doubles_tests.exe tests/windows/padloom_windows_libraries_tests.exe)
passed=0
failed=0
status=0
started=$SECONDS
# Make the prefix, and start the Wine server, once for all the programs.
"$wine" cmd /c exit >/dev/null 2>&1 || true
for program in "${programs[@]}"; do
  if [ ! -f "$build/$program" ]; then
    echo "test-windows: $build/$program is missing; run scripts/build-windows.sh first" >&2
    exit 1
  fi
  name=$(basename "$program" .exe)
  log="$build/$name.wine.log"
  program_started=$SECONDS
  # From the program's own folder, as CTest runs it on Linux.
  set +e
  (cd "$(dirname "$build/$program")" &&
    timeout 600 "$wine" "$(basename "$program")" --gtest_brief=1 "--gtest_filter=-$exclude" "$@") \
    >"$log" 2>&1
  code=$?
  set -e
  # Brief output ends with "[==========] N tests from M test suites ran." and
  # "[  PASSED  ] K tests.": the rest of the N failed.
  ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' "$log" | tail -1)
  ran_passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$log" | tail -1)
  ran_passed=${ran_passed:-0}
  if [ -n "$ran" ]; then
    ran_failed=$((ran - ran_passed))
  else
    ran_failed=1 # ended before its summary: counted as one failure
  fi
  passed=$((passed + ran_passed))
  failed=$((failed + ran_failed))
  echo "$name: $ran_passed passed, $ran_failed failed, exit $code, $((SECONDS - program_started)) s"
  if [ "$code" -ne 0 ] || [ "$ran_failed" -ne 0 ]; then
    status=1
    grep -E '^\[  FAILED  \]|Failure|exception' "$log" | head -40 || true
    if [ -z "$ran" ]; then
      echo "test-windows: $name ended before its summary; the end of $log:" >&2
      tail -20 "$log" >&2
    fi
  fi
done
echo "Wine: $((SECONDS - started)) s for ${#programs[@]} programs"
echo "windows: $passed passed, $failed failed"
exit "$status"
