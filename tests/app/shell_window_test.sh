#!/bin/bash
# The real program on a private X server: it opens its window at 1180 x 760,
# draws dark, keeps its settings in the configuration folder, and closes with
# status 0 when asked. With a private JACK server and the virtual unit it
# connects and shows the firmware. Prints the time to the first frame and the
# idle CPU of the window.
#
# usage: shell_window_test.sh PADLOOM CLOSE_WINDOW [VIRTUAL_UNIT]
set -u
padloom=$1
close_window=$2
unit=${3:-}

work=$(mktemp -d /tmp/padloom-window.XXXXXX)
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
    [ -f "$work/a11y.txt" ] && { echo "== widgets"; cat "$work/a11y.txt"; }
    exit 1
}

source "$(dirname "$0")/../support/headless_x.sh"

# --- X server --------------------------------------------------------------
start_private_x
# No JACK server unless this script starts one; never a stranger's.
export JACK_NO_START_SERVER=1
export JACK_DEFAULT_SERVER="padloom-shell-none-$$"

settings="$XDG_CONFIG_HOME/Padloom/imgui.ini"
app_pid=
window=

widget() { grep -P "^$1\t" "$work/a11y.txt" 2>/dev/null; }
status_line() { widget status | cut -f2; }
# centre ROLE NAME: the middle of the widget's rectangle, in the window's pixels.
centre() { widget "$1" | grep -P "\t$2\t" | awk -F'\t' '{split($3, r, " "); printf "%d %d", (r[1] + r[3]) / 2, (r[2] + r[4]) / 2}'; }

start_app() {
    rm -f "$work/a11y.txt"
    local started
    started=$(date +%s%N)
    "$padloom" >"$work/padloom.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    within 30 test -s "$work/a11y.txt" || fail "no first frame"
    first_frame_ms=$((($(date +%s%N) - started) / 1000000))
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Padloom$' | head -n 1)
    [ -n "$window" ] || fail "no window named Padloom"
}

close_app() {
    "$close_window" "$window" || fail "could not ask the window to close"
    within 15 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the program did not end"
    wait "$app_pid"
    local code=$?
    [ "$code" -eq 0 ] || fail "exit status $code"
}

# CPU ticks of the GUI thread (the process's first thread) and of the whole process.
ticks() { awk '{print $14 + $15}' "/proc/$app_pid/task/$app_pid/stat" "/proc/$app_pid/stat" | paste -sd' '; }
measure_idle() {
    local label=$1 before after hz=$(getconf CLK_TCK)
    before=$(ticks)
    sleep 3 # measuring interval, not synchronisation
    after=$(ticks)
    read -r gui0 all0 <<<"$before"
    read -r gui1 all1 <<<"$after"
    echo "idle CPU ($label): GUI thread $(awk -v t=$((gui1 - gui0)) -v hz="$hz" 'BEGIN{printf "%.2f", 100*t/hz/3}')% of one core, whole process $(awk -v t=$((all1 - all0)) -v hz="$hz" 'BEGIN{printf "%.2f", 100*t/hz/3}')%"
}

pixel() { convert "$work/shot.png" -crop "1x1+$1+$2" -format '%[hex:p{0,0}]' info:; }

# --- No display: the window cannot open -----------------------------------------
env -u DISPLAY -u WAYLAND_DISPLAY "$padloom" >"$work/nodisplay.out" 2>"$work/nodisplay.log"
code=$?
[ "$code" -eq 1 ] || fail "without a display the exit status is $code, not 1"
grep -q '^Error: ' "$work/nodisplay.log" || fail "without a display no 'Error: ' line"

# --- First start: defaults -------------------------------------------------
start_app
echo "time to first frame: ${first_frame_ms} ms"
read -r connect_x connect_y <<<"$(centre button Connect)"
geometry=$(xdotool getwindowgeometry "$window" | grep -o '[0-9]*x[0-9]*$')
[ "$geometry" = "1180x760" ] || fail "window is $geometry, not 1180x760"
xprop -id "$window" WM_NORMAL_HINTS | grep -q 'minimum size: 900 by 600' ||
    fail "no 900 x 600 minimum size"
widget combo | grep -qP '\tC3 = 60$' || fail "note naming is not C3 = 60 at first start"
widget button | grep -qP '^button\tConnect\t.*\t1\t' || fail "Connect is not enabled"
[ -n "$(status_line)" ] || fail "no status line"
import -window root "$work/shot.png" || fail "no screenshot"
[ "$(pixel 5 400)" = "1C1813" ] || fail "left panel is $(pixel 5 400), not PANEL"
[ "$(pixel 170 750)" = "15120E" ] || fail "central panel is $(pixel 170 750), not BACKDROP"
cp "$work/shot.png" "$PWD/shell_window.png" 2>/dev/null
measure_idle "not connected"
close_app
grep -qx 'c3_is_60=1' "$settings" || fail "c3_is_60=1 not stored"
grep -qx 'window=.*,1180,760' "$settings" || fail "window geometry not stored"

# --- Second start: the stored naming comes back ----------------------------
sed -i 's/^c3_is_60=1$/c3_is_60=0/' "$settings"
start_app
widget combo | grep -qP '\tC4 = 60$' || fail "stored c3_is_60=0 did not give C4 = 60"
close_app
grep -qx 'c3_is_60=0' "$settings" || fail "c3_is_60=0 not kept"

# --- The file dialog belongs to the window; clicks made meanwhile are dropped ---
start_app
read -r x y <<<"$(centre button 'Load .syx…')"
xdotool mousemove "$x" "$y" click 1
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Load .syx$' | head -n 1)
[ -n "$dialog" ] || fail "no Load .syx dialog"
xprop -id "$dialog" WM_TRANSIENT_FOR | grep -q "# $(printf '0x%x' "$window")\$" ||
    fail "the dialog is not transient for the window"
xprop -id "$dialog" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "the dialog is not modal"
# Without a window manager nothing stops the click: it waits in the window's queue.
xdotool windowmove "$dialog" 1300 850
read -r x y <<<"$(centre combo naming)"
xdotool mousemove "$x" "$y" click 1
xdotool windowfocus "$dialog" key Escape
within 10 bash -c "! xdotool search --onlyvisible --name '^Load .syx\$' >/dev/null" ||
    fail "the dialog did not close"
! within 2 bash -c "grep -qP '^option\t' '$work/a11y.txt'" ||
    fail "a click made while the dialog was open reached the window"
close_app

# --- A stored size larger than the screen is fitted to it --------------------
printf '[Padloom][Settings]\nc3_is_60=1\nwindow=0,0,30000,30000\n\n' >"$settings"
start_app
geometry=$(xdotool getwindowgeometry "$window" | grep -o '[0-9]*x[0-9]*$')
[ "$geometry" = "1400x900" ] || fail "a stored 30000x30000 window opened as $geometry, not 1400x900"
close_app

# --- A damaged settings file only costs the defaults ------------------------
head -c 3000 /dev/urandom >"$settings"
start_app
widget combo | grep -qP '\tC3 = 60$' || fail "damaged settings did not give the defaults"
close_app
for kind in empty fifo; do
    rm -f "$settings"
    if [ "$kind" = empty ]; then : >"$settings"; else mkfifo "$settings"; fi
    start_app
    widget combo | grep -qP '\tC3 = 60$' || fail "an $kind settings file did not give the defaults"
    close_app
done

# --- Every widget inside the window, on a plain and on a 2x screen ----------
# inside W H: every visible widget's rectangle (in pixels) lies within W x H pixels.
inside() {
    awk -F'\t' -v w="$1" -v h="$2" '$5 == 1 {split($3, r, " ")
        if (r[1] < -0.5 || r[2] < -0.5 || r[3] > w + 0.5 || r[4] > h + 0.5) {print "outside: " $0; bad = 1}}
        END {exit bad}' "$work/a11y.txt"
}
rm -f "$settings"
start_app
inside 1180 760 || fail "widgets outside the 1180 x 760 window"
close_app

# --- A View scale keeps the smallest window's 900 x 600 points ---------------
# Stored at 900 x 600 pixels with the View at 150 %: nothing here holds the window
# to its limit (no window manager), so the program grows it to 1350 x 900.
printf '[Padloom][Settings]\nc3_is_60=1\nwindow=0,0,900,600\nview_scale=1.50\n\n' >"$settings"
start_app
within 10 bash -c "xdotool getwindowgeometry $window | grep -q 'Geometry: 1350x900\$'" ||
    fail "at 150 % the window is $(xdotool getwindowgeometry "$window" | grep -o '[0-9]*x[0-9]*$'), not 1350x900"
# The whole unit in view (the preset list scrolls, its last row may be cut).
unit_inside() { grep -P '^(pad|knob|fader)\t' "$work/a11y.txt" >"$work/unit.txt" && [ "$(wc -l <"$work/unit.txt")" -eq 28 ] &&
    awk -F'\t' '{split($3, r, " "); if (r[3] > 1350.5 || r[4] > 900.5) exit 1}' "$work/unit.txt"; }
within 10 unit_inside || fail "the unit is not whole in the grown window"
close_app

# A screen of 192 dpi (Xft.dpi, as desktops set it): the same window in points,
# twice the pixels, fonts baked for them.
# -noreset: the screen keeps its resources between the programs run on it.
Xvfb -displayfd 3 -noreset -screen 0 2600x1700x24 -nolisten tcp 3>"$work/display2" 2>"$work/xvfb2.log" &
pids+=($!)
within 15 grep -q '^[0-9][0-9]*$' "$work/display2" || fail "the 2x Xvfb did not start"
plain_display=$DISPLAY
export DISPLAY=":$(head -n 1 "$work/display2")"
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	192
" || fail "could not set Xft.dpi"
rm -f "$settings"
start_app
geometry=$(xdotool getwindowgeometry "$window" | grep -o '[0-9]*x[0-9]*$')
[ "$geometry" = "2360x1520" ] || fail "on a 2x screen the window is $geometry, not 2360x1520"
inside 2360 1520 || fail "widgets outside the window on a 2x screen"
# The list is in the window's pixels: the toolbar's first button lies where a click finds it.
read -r x y <<<"$(centre button Connect)"
[ $((x - 2 * connect_x)) -ge -2 ] && [ $((x - 2 * connect_x)) -le 2 ] &&
    [ $((y - 2 * connect_y)) -ge -2 ] && [ $((y - 2 * connect_y)) -le 2 ] ||
    fail "Connect at $x,$y on a 2x screen, at $connect_x,$connect_y on a plain one: not in pixels"
import -window root "$work/shot2x.png" && cp "$work/shot2x.png" "$PWD/shell_window_2x.png" 2>/dev/null
close_app
export DISPLAY=$plain_display

# --- With the virtual unit on a private JACK server --------------------------
if [ -z "$unit" ] || ! command -v jackd >/dev/null; then
    echo "SKIP: virtual unit or jackd missing; connection not checked"
    exit 0
fi
export JACK_DEFAULT_SERVER="padloom-shell-$$"
export PADLOOM_MIDI_API=jack
"${PADLOOM_FREE_JACK_SLOTS:-true}" # room in JACK's registry of eight servers
jackd -S --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 64 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 15 >/dev/null || fail "jackd did not start"
"$unit" --api jack >"$work/unit.log" 2>&1 &
pids+=($!)
# The unit says when its ports are on the server (jack_lsp in a loop would add
# a client per look, which a loaded machine's synchronous server does not take well).
within 15 grep -q '^ready jack' "$work/unit.log" || fail "virtual unit has no ports"
start_app
within 20 bash -c "grep -qP '^status\tConnected to ' '$work/a11y.txt'" ||
    fail "status never reached Connected to: $(status_line)"
within 20 bash -c "grep -qP '^firmware\tfirmware .+\t' '$work/a11y.txt'" || fail "no firmware shown"
echo "connected: $(status_line); $(widget firmware | cut -f2)"
measure_idle "connected to the virtual unit"
close_app
echo "PASS"
