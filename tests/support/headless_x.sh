# Sourced by the scripts that drive the real window: a wait with a deadline and
# a private X server. The caller keeps `work` (its scratch folder) and `pids`
# (processes stopped at exit) and defines `fail`.

# within SECONDS COMMAND...: true as soon as COMMAND succeeds, false after the deadline.
within() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.05
    done
}

# Starts Xvfb on a free display and points the program's display, software GL,
# configuration folder and widget list into `work`.
start_private_x() {
    Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    within 15 grep -q '^[0-9][0-9]*$' "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"
    export LIBGL_ALWAYS_SOFTWARE=1
    export XDG_CONFIG_HOME="$work/config"
    export XDG_DATA_HOME="$work/data"
    export PADLOOM_ACCESSIBILITY_FILE="$work/a11y.txt"
}
