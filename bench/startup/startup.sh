#!/bin/bash
# Time from exec to the first drawn frame: Padloom against a bare GLFW + OpenGL 3
# + Dear ImGui window (the toolkit's floor), alternating, on a private X server
# with software GL. Prints both medians and the program's own share.
#
# usage: startup.sh PADLOOM STARTUP_FLOOR [RUNS]
set -u
padloom=$1
floor=$2
runs=${3:-11}

work=$(mktemp -d /tmp/padloom-startup.XXXXXX)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 300); do grep -q '^[0-9]' "$work/display" && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"
export LIBGL_ALWAYS_SOFTWARE=1
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export JACK_NO_START_SERVER=1
export JACK_DEFAULT_SERVER="padloom-startup-none-$$"

# ms from exec until the program has drawn its first frame (it writes the file after it).
first_frame_ms() {
    local marker="$work/frame" started pid
    rm -f "$marker"
    started=$(date +%s%N)
    PADLOOM_ACCESSIBILITY_FILE="$marker" "$1" >/dev/null 2>&1 &
    pid=$!
    until [ -s "$marker" ]; do sleep 0.002; done
    echo $((($(date +%s%N) - started) / 1000000))
    kill "$pid"
    wait "$pid" 2>/dev/null
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

"$padloom" >/dev/null 2>&1 & # a first run warms the disk cache and the settings folder
sleep 3
kill $! 2>/dev/null
: >"$work/padloom.ms"
: >"$work/floor.ms"
for _ in $(seq "$runs"); do
    first_frame_ms "$floor" >>"$work/floor.ms"
    first_frame_ms "$padloom" >>"$work/padloom.ms"
done
p=$(median <"$work/padloom.ms")
f=$(median <"$work/floor.ms")
echo "first frame, median of $runs: padloom ${p} ms, bare window ${f} ms, padloom's own $((p - f)) ms"
echo "padloom: $(paste -sd' ' "$work/padloom.ms")"
echo "floor:   $(paste -sd' ' "$work/floor.ms")"
