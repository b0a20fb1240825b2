#!/bin/bash
# Memory of the window while a file dialog is open and the unit plays: the
# virtual unit on a private JACK server sends RATE notes and controller moves a
# second for SECONDS; the program's resident size is sampled with the dialog
# open. Prints RSS when the dialog opened, the peak, and the end, in kB, and
# fails when the growth exceeds LIMIT_KB.
#
# usage: dialog_memory.sh PADLOOM VIRTUAL_UNIT [SECONDS] [RATE] [LIMIT_KB]
set -u
padloom=$1
unit=$2
seconds=${3:-60}
rate=${4:-1000}
limit_kb=${5:-8192}

work=$(mktemp -d /tmp/padloom-dialog-memory.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for log in "$work"/*.log; do [ -f "$log" ] && { echo "== $log"; tail -n 20 "$log"; }; done
    exit 1
}

source "$(dirname "$0")/../../tests/support/headless_x.sh"

start_private_x
export JACK_NO_START_SERVER=1
# GTK keeps its dialog settings in memory: no desktop bus here.
export GSETTINGS_BACKEND=memory
export JACK_DEFAULT_SERVER="padloom-dialog-memory-$$"
export PADLOOM_MIDI_API=jack

jackd -S --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 64 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 15 >/dev/null || fail "jackd did not start"
"$unit" --api jack --note-stream "$rate" >"$work/unit.log" 2>&1 &
pids+=($!)
within 15 bash -c "jack_lsp 2>/dev/null | grep -qi 'trigger finger'" || fail "virtual unit has no ports"

"$padloom" >"$work/padloom.log" 2>&1 &
app=$!
pids+=("$app")
within 30 bash -c "grep -qP '^status\tConnected to ' '$work/a11y.txt' 2>/dev/null" ||
    fail "the window did not connect"

# The dialog opens from the toolbar's button (centre of its rectangle; 1x screen).
read -r x y < <(grep -P '^button\tLoad .syx…\t' "$work/a11y.txt" |
    awk -F'\t' '{split($3, r, " "); printf "%d %d\n", (r[1] + r[3]) / 2, (r[2] + r[4]) / 2}')
[ -n "${x:-}" ] || fail "no Load .syx… button"
xdotool mousemove "$x" "$y" click 1
timeout 10 xdotool search --sync --onlyvisible --name '^Load .syx$' >/dev/null || fail "no dialog"

rss() { awk '/^VmRSS:/ {print $2}' "/proc/$app/status"; }
start_kb=$(rss)
peak_kb=$start_kb
for _ in $(seq "$seconds"); do
    sleep 1 # sampling interval, not synchronisation
    kill -0 "$app" 2>/dev/null || fail "the program ended"
    now=$(rss)
    [ "$now" -gt "$peak_kb" ] && peak_kb=$now
done
end_kb=$(rss)
echo "RSS with the dialog open, $rate notes/s for $seconds s: start $start_kb kB, peak $peak_kb kB, end $end_kb kB, growth $((peak_kb - start_kb)) kB"
[ $((peak_kb - start_kb)) -le "$limit_kb" ] || fail "memory grew by $((peak_kb - start_kb)) kB (limit $limit_kb kB)"
echo PASS
