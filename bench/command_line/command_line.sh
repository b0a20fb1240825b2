#!/bin/bash
# Times `padloom read` against the virtual unit on a private JACK server
# (-p 64, 1.33 ms periods) beside the window's own read, and the commands on
# files, in one run.
# usage: command_line.sh BENCH PADLOOM VIRTUAL_UNIT [benchmark options...]
# With PADLOOM_BASELINE=ANOTHER_PADLOOM, each command runs with both in turn.
set -u
bench=$1 padloom=$2 unit=$3
shift 3
export PADLOOM_MIDI_API=jack JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="padloom-bench-cli-$$"
export PADLOOM_PROGRAM=$padloom XDG_CONFIG_HOME=$(mktemp -d)
# The reads land in a library of their own, not the user's.
export XDG_DATA_HOME="$XDG_CONFIG_HOME/data"
unset DISPLAY WAYLAND_DISPLAY
jackd -S --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 64 >/dev/null 2>&1 &
jack_pid=$!
trap 'kill $unit_pid $jack_pid 2>/dev/null; wait; rm -rf "$XDG_CONFIG_HOME"' EXIT
jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 15 >/dev/null || { echo "jackd did not start"; exit 1; }
# The unit says when each program's first message came (first_message_ms).
export PADLOOM_BENCH_UNIT_LOG="$XDG_CONFIG_HOME/unit.log"
"$unit" --api jack --stamp-identity-requests >"$PADLOOM_BENCH_UNIT_LOG" 2>&1 &
unit_pid=$!
# The unit says when its ports are there. Not jack_lsp | grep -q: grep ends
# first, jack_lsp dies of SIGPIPE with its client open, and the synchronous
# server then stalls for seconds waiting on it, in the middle of the benchmark.
for _ in $(seq 300); do grep -q '^ready jack' "$XDG_CONFIG_HOME/unit.log" && break; sleep 0.05; done
"$bench" "$@"
