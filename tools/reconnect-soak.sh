#!/usr/bin/env bash
# Connect after Connect on a private JACK server while the standalone virtual
# unit plays 1000 notes a second: the long run of the system test
# ConnectAgainAndAgainUnderNoteTraffic on JACK, which CI runs with 200.
# usage: tools/reconnect-soak.sh [BUILD_DIR] [CONNECTS]   (defaults: build/test, 5000)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/test}
connects=${2:-5000}
cmake --build "$build" -j2 --target padloom_midi_system_tests >/dev/null || exit 1
start=$(date +%s)
PADLOOM_RECONNECTS=$connects "$build/tests/midi/padloom_midi_system_tests" \
  --gtest_filter=Services/MidiService.ConnectAgainAndAgainUnderNoteTraffic/jack 2>&1 |
  grep -E "connects in|OK|FAILED|Failure|connect [0-9]+:"
status=${PIPESTATUS[0]}
echo "soak: $connects connects asked, exit status $status ($((status > 128 ? 1 : 0)) crashes)," \
  "$(( $(date +%s) - start )) s"
exit "$status"
