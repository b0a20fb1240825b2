#!/bin/bash
# The real window on the desktop's accessibility bus, driven as a screen reader
# drives it: a private X server, a private D-Bus session with its own
# accessibility bus, and the virtual unit on a private JACK server. The probe
# (pyatspi) finds the window and presses, reads and sets through the bus.
# Prints the GUI thread's CPU time per frame with the bus and without it.
#
# usage: accessibility_bus_test.sh PADLOOM VIRTUAL_UNIT
# (run under dbus-run-session, which CTest does)
set -u
padloom=$1
unit=$2
probe="$(dirname "$0")/system/accessibility_probe.py"

work=$(mktemp -d /tmp/padloom-atspi.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "== $log"; tail -n 20 "$log"; }
    done
    exit 1
}

source "$(dirname "$0")/../support/headless_x.sh"

[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "no private session bus: run under dbus-run-session"
command -v jackd >/dev/null || { echo "SKIP: jackd missing"; exit 0; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed"

start_private_x
# The accessibility bus of this session alone, started now rather than on the first call.
/usr/libexec/at-spi-bus-launcher >"$work/bus-launcher.log" 2>&1 &
pids+=($!)
within 15 bash -c "dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1" ||
    fail "the accessibility bus did not start"

export JACK_NO_START_SERVER=1
export JACK_DEFAULT_SERVER="padloom-atspi-$$"
export PADLOOM_MIDI_API=jack
"${PADLOOM_FREE_JACK_SLOTS:-true}" # room in JACK's registry of eight servers
jackd -S --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 64 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 15 >/dev/null || fail "jackd did not start"
"$unit" --api jack >"$work/unit.log" 2>&1 &
pids+=($!)
within 15 grep -q '^ready jack' "$work/unit.log" || fail "virtual unit has no ports"

app_pid=
start_app() {
    rm -f "$work/a11y.txt"
    "$padloom" >"$work/padloom.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    within 30 test -s "$work/a11y.txt" || fail "no first frame"
}
# CPU ticks of the GUI thread and of the whole process.
gui_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/task/$app_pid/stat" "/proc/$app_pid/stat" | paste -sd' '; }

start_app
timeout 120 /usr/bin/python3 "$probe" >"$work/probe.log" 2>&1
probe_status=$?
cat "$work/probe.log"
[ "$probe_status" -eq 0 ] || fail "the probe failed (status $probe_status)"
# Idle, with the bus and without it: a window that draws nothing sends nothing.
measure_idle() {
    local gui0 all0 gui1 all1 hz
    hz=$(getconf CLK_TCK)
    read -r gui0 all0 <<<"$(gui_ticks)"
    sleep 3 # measuring interval, not synchronisation
    read -r gui1 all1 <<<"$(gui_ticks)"
    echo "idle CPU ($1): GUI thread $(awk -v t=$((gui1 - gui0)) -v hz="$hz" 'BEGIN{printf "%.2f", 100*t/hz/3}')%," \
        "whole process $(awk -v t=$((all1 - all0)) -v hz="$hz" 'BEGIN{printf "%.2f", 100*t/hz/3}')% of one core"
}
measure_idle "on the accessibility bus, after the probe"
kill "$app_pid"
wait "$app_pid" 2>/dev/null
NO_AT_BRIDGE=1 start_app
measure_idle "NO_AT_BRIDGE=1"
kill "$app_pid"
wait "$app_pid" 2>/dev/null
echo "PASS"
