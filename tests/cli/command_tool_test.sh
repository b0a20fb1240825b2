#!/bin/bash
# `padloom COMMAND` from a shell with no display, against the virtual unit on a
# private JACK server: every command, its exit status, its messages, and what
# it leaves on disk, with good input and bad.
#
# usage: command_tool_test.sh PADLOOM VIRTUAL_UNIT
set -u
padloom=$1
unit_program=$2

work=$(mktemp -d /tmp/padloom-commands.XXXXXX)
pids=()
unit_pid=
cleanup() {
    for pid in "${pids[@]}" $unit_pid; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}" $unit_pid; do wait "$pid" 2>/dev/null; done
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "== $log"; tail -n 15 "$log"; }
    done
    exit 1
}
# check DESCRIPTION CONDITION...: counts and reports a failed condition, goes on.
check() {
    local what=$1
    shift
    if ! "$@"; then
        echo "FAIL: $what"
        echo "  stdout: $(head -c 600 "$work/out")"
        echo "  stderr: $(head -c 600 "$work/err")"
        failures=$((failures + 1))
    fi
}
source "$(dirname "$0")/../support/headless_x.sh" # within

# run ARGS...: runs padloom with stdout and stderr kept; $status is its exit status.
run() {
    "$padloom" "$@" >"$work/out" 2>"$work/err" </dev/null
    status=$?
}
# on_terminal ARGS...: runs padloom with a terminal for standard output (and
# error, both kept in out), as `script` gives it one.
on_terminal() {
    script -qec "$(printf '%q ' "$padloom" "$@")" /dev/null >"$work/out" 2>&1 </dev/null
    status=$?
}
status_is() { [ "$status" -eq "$1" ]; }
err_has() { grep -qF -- "$1" "$work/err"; }
out_has() { grep -qF -- "$1" "$work/out"; }
out_empty() { [ ! -s "$work/out" ]; }
same() { cmp -s "$1" "$2"; }

unset DISPLAY WAYLAND_DISPLAY
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export PADLOOM_MIDI_API=jack
export JACK_NO_START_SERVER=1
export JACK_DEFAULT_SERVER="padloom-commands-$$"

if ! command -v jackd >/dev/null; then
    echo "SKIP: jackd missing"
    exit 0
fi
"${PADLOOM_FREE_JACK_SLOTS:-true}" # room in JACK's registry of eight servers
jackd -S --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 64 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 15 >/dev/null || fail "jackd did not start"

start_unit() {
    "$unit_program" --api jack --dump "$work/unit.syx" "$@" >"$work/unit.log" 2>&1 &
    unit_pid=$!
    # The unit says when its ports are on the server; jack_lsp in a loop would
    # add a client per look, which a loaded machine's synchronous server does not take well.
    within 15 grep -q '^ready jack' "$work/unit.log" || fail "virtual unit has no ports"
}

# --- Files alone -------------------------------------------------------------
run --help
check "--help lists the commands" status_is 0
for command in ports read write diff show convert library print names; do check "--help names $command" out_has "  $command"; done
for command in ports read write diff show convert library print names; do
    run "$command" --help
    check "$command --help" status_is 0
done
run --version
check "--version" out_has "padloom "

# --- The unit ----------------------------------------------------------------
start_unit

run ports
check "ports ends well" status_is 0
check "ports marks the unit" grep -qP '^\* in +Trigger Finger \(virtual\)' "$work/out"

run read -o "$work/bank.syx"
check "read ends well" status_is 0
check "read says what it did" err_has "Read all 16 presets."
check "no progress into a file" bash -c "! grep -q 'Reading [0-9]' '$work/err'"
check "read wrote a whole bank" test "$(stat -c %s "$work/bank.syx" 2>/dev/null)" = 7232

run read -o - --quiet
check "read to standard output" same "$work/out" "$work/bank.syx"
check "--quiet says nothing" test ! -s "$work/err"

run read -o "$work/bank.json"
check "read into JSON" status_is 0
# A sheet and note names straight from the unit, as from a file.
run print unit --preset 1 -o "$work/unit-sheet.pdf" --quiet
check "print reads the unit" status_is 0
check "a sheet of the unit's preset" bash -c "pdfinfo '$work/unit-sheet.pdf' | grep -q '^Pages: *2$'"
run names unit --format midnam -o "$work/unit.midnam" --quiet
check "names reads the unit" status_is 0
check "a well-formed .midnam" xmllint --noout --nonet "$work/unit.midnam"

check "JSON names its format" grep -q '"format": "padloom-bank"' "$work/bank.json"

run convert "$work/bank.json" "$work/back.syx"
check "convert JSON to .syx" status_is 0
check ".syx to JSON and back is byte-exact" same "$work/back.syx" "$work/bank.syx"

# Standard output: JSON from a .syx, .syx from JSON, or what --json/--syx say.
run convert "$work/bank.syx" -
check "convert to standard output" status_is 0
check ".syx converts to JSON on standard output" same "$work/out" "$work/bank.json"
run convert "$work/bank.json" - --quiet
check "JSON converts to .syx on standard output" same "$work/out" "$work/bank.syx"
run convert "$work/bank.json" - --json
check "--json keeps JSON" same "$work/out" "$work/bank.json"
run convert "$work/bank.syx" "$work/other.json" --syx
check "--syx against a file's extension is refused" status_is 2
check "and says why" err_has "a file's extension chooses its own"
check "and writes nothing" test ! -e "$work/other.json"

# Binary banks are not written to a terminal, where they would garble the screen.
on_terminal read -o -
check "read -o - on a terminal is refused" status_is 2
check "it says why" out_has "A .syx bank is not written to a terminal"
check "before asking the unit" bash -c "! grep -q 'Connected to' '$work/out'"
on_terminal convert "$work/bank.json" -
check "convert to .syx on a terminal is refused" status_is 2
on_terminal convert "$work/bank.syx" -
check "JSON on a terminal is fine" status_is 0
check "and shown" out_has '"format": "padloom-bank"'

run show "$work/bank.syx" --preset 2
check "show one preset" out_has "Preset 2"
check "show in words" out_has "  Pad 1 note: "
check "show one preset only" bash -c "! grep -q '^Preset 3' '$work/out'"
run show "$work/bank.syx" --json
check "show --json is the converted text" same "$work/out" "$work/bank.json"

run diff "$work/bank.syx" unit
check "a fresh read does not differ from the unit" status_is 0
check "no difference, no line" out_empty

# One note changed in the text, with its name: pad 1 of preset 1.
sed '0,/"note": [0-9]*/s//"note": 38/; 0,/"note_name": "[^"]*"/s//"note_name": "D1"/' \
    "$work/bank.json" >"$work/edited.json"
run diff "$work/edited.json" "$work/bank.json" --c3-is-60
check "diff finds the edit" status_is 1
check "diff says it in words" out_has "Preset 1 $(printf '\u00b7') Pad 1 note: 38 (D1) vs"
check "diff lists only the edit" test "$(wc -l <"$work/out")" -eq 1

run write "$work/edited.json" --preset 1
check "write one preset ends well" status_is 0
check "write says it verified" err_has "Written and verified: preset 1."
run diff "$work/edited.json" unit
check "the unit holds the write" status_is 0
check "the dump holds it" within 10 bash -c "'$padloom' diff '$work/edited.json' '$work/unit.syx' >/dev/null"

run write "$work/bank.syx"
check "write all ends well" status_is 0
check "write all says so" err_has "Written and verified: presets 1$(printf '\u2013')16."

# --- Standard input, a quiet diff, the unit on both sides ----------------------
# run_from FILE ARGS...: as run, with FILE on standard input.
run_from() {
    local input=$1
    shift
    "$padloom" "$@" >"$work/out" 2>"$work/err" <"$input"
    status=$?
}
run show "$work/bank.syx"
cp "$work/out" "$work/shown.txt"
for input in bank.syx bank.json; do
    run_from "$work/$input" show -
    check "show - reads $input from standard input" same "$work/out" "$work/shown.txt"
done
run_from "$work/bank.syx" convert - "$work/piped.json"
check "convert - reads standard input" same "$work/piped.json" "$work/bank.json"
run_from "$work/bank.json" convert - - --quiet
check "convert - - gives the other format" same "$work/out" "$work/bank.syx"
run_from "$work/bank.syx" diff - unit --quiet
check "diff - unit reads standard input" status_is 0
run_from "$work/edited.json" diff - "$work/bank.json"
check "diff - finds the edit" out_has "Preset 1 $(printf '\u00b7') Pad 1 note: 38"
run_from "$work/bank.syx" diff - -
check "standard input is only one of the two" status_is 2
check "and says so" err_has "Standard input can be only one of the two banks."
printf 'neither' >"$work/neither.txt"
run_from "$work/neither.txt" show -
check "standard input that is not a bank" status_is 2
check "is named as standard input" err_has "standard input: No Trigger Finger presets"

run diff -q "$work/edited.json" "$work/bank.json"
check "diff -q tells by its status" status_is 1
check "diff -q prints no difference" out_empty
run diff --quiet "$work/bank.syx" unit
check "diff -q against the unit" status_is 0
check "and prints nothing" bash -c "[ ! -s '$work/out' ] && [ ! -s '$work/err' ]"

run diff unit unit
check "diff unit unit" status_is 0
check "connects once" test "$(grep -c 'Connected to' "$work/err")" -eq 1

# --- Names travel in JSON -------------------------------------------------------
# A library of their own, so that the history counted below stays as it is.
names="$work/names.sqlite3"
sed -e 's/^      "preset": 1,$/&\n      "name": "Kick kit",/' \
    -e "s/^      \"preset\": 3,\$/&\n      \"name\": \"Live $(printf '\u00b7') B$(printf '\u00fc')hne\",/" \
    "$work/bank.json" >"$work/named.json"
check "the fixture names two presets" test "$(grep -c '"name": ' "$work/named.json")" -eq 2
run write "$work/named.json" --library "$names" --quiet
check "write a named bank" status_is 0
run read -o "$work/read-named.json" --library "$names" --quiet
check "read gives the names the write kept" same "$work/read-named.json" "$work/named.json"
run read -o "$work/read-named.json" --library "$work/unnamed.sqlite3" --quiet
check "names are the library's: another library has none" bash -c "! grep -q '\"name\": ' '$work/read-named.json'"
# A written preset takes the file's name, none from a .syx; the others keep theirs.
run write "$work/bank.syx" --preset 1 --library "$names" --quiet
check "write one preset of a .syx" status_is 0
run read -o "$work/read-named.json" --library "$names" --quiet
check "the written slot has the file's name: none" bash -c "! grep -q 'Kick kit' '$work/read-named.json'"
check "the other slots keep theirs" grep -q "\"name\": \"Live $(printf '\u00b7') B$(printf '\u00fc')hne\"" "$work/read-named.json"
run write "$work/named.json" --preset 1 --library "$names" --quiet
run read -o "$work/read-named.json" --library "$names" --quiet
check "write --preset 1 of a named file names slot 1" same "$work/read-named.json" "$work/named.json"

# --- Outputs that are not plain files --------------------------------------------
# A FIFO is written as a stream, to a reader slower than the writer or one that
# comes later.
mkfifo "$work/fifo.json"
timeout 60 bash -c 'exec <"$1"; sleep 0.5; cat' - "$work/fifo.json" >"$work/from-fifo.json" &
fifo_reader=$!
run read -o "$work/fifo.json" --library "$work/fifo-library.sqlite3"
wait "$fifo_reader"
check "read into a FIFO ends well" status_is 0
check "the reader got the whole bank" same "$work/from-fifo.json" "$work/bank.json"
check "the FIFO stays a FIFO" test -p "$work/fifo.json"
run convert "$work/bank.syx" "$work/fifo.json" &
converter=$!
timeout 60 bash -c 'sleep 0.5; exec <"$1"; cat' - "$work/fifo.json" >"$work/from-fifo.json"
wait "$converter"
check "a reader that comes later gets the whole bank" same "$work/from-fifo.json" "$work/bank.json"
# A terminal, through a name that points at it.
ln -s /dev/tty "$work/terminal.json"
on_terminal convert "$work/bank.syx" "$work/terminal.json"
check "convert onto a terminal ends well" status_is 0
check "the terminal shows the whole bank" out_has '"preset": 16,'
check "the link stays a link" test -L "$work/terminal.json"

# What a save killed on the way left beside its file is removed at the next
# save, if the process that left it is gone; nothing else is.
bash -c 'exit 0' &
gone=$!
wait "$gone"
for name in "stale.json.tmp-$gone-0-12345" "stale.json.tmp-$$-0-1" "stale.json.tmp-$gone-x" \
    "other.json.tmp-$gone-0-1" "stale.json.tmp-$gone-0-1.keep"; do
    echo left >"$work/$name"
done
run convert "$work/bank.syx" "$work/stale.json"
check "save beside stale temporaries" status_is 0
check "a gone process's temporary is removed" test ! -e "$work/stale.json.tmp-$gone-0-12345"
for name in "stale.json.tmp-$$-0-1" "stale.json.tmp-$gone-x" "other.json.tmp-$gone-0-1" \
    "stale.json.tmp-$gone-0-1.keep"; do
    check "$name is not the program's stale temporary: kept" test -e "$work/$name"
done

# --- The library ---------------------------------------------------------------
# The reads and writes above kept the unit's history on their own: every
# keeping is an entry with its own label and date, also where the unit held
# the same bank (three reads, then what each write replaced).
tab=$(printf '\t')
run library list --history; cp "$work/out" /tmp/sharing_hist.txt; ls "$work/shared-syx" > /tmp/sharing_ls.txt; cp "$work/err" /tmp/sharing_err.txt; run library list --history
check "library list --history ends well" status_is 0
check "one line per entry: id, kind, date, name" \
    grep -qP '^\d+\thistory\t\d{4}-\d\d-\d\d \d\d:\d\d\tBefore writing preset 1$' "$work/out"
check "the write of all kept what it replaced" out_has "${tab}Before writing all presets"
check "every read has its line" test "$(grep -c "${tab}Read from the unit$" "$work/out")" -eq 3
check "every keeping has its line" test "$(wc -l <"$work/out")" -eq 5
all_id=$(grep -P '\tBefore writing all presets$' "$work/out" | cut -f1)
run library list --history --search "preset 1"
check "a keeping is found by its own label" \
    grep -qP '^\d+\thistory\t.*\tBefore writing preset 1$' "$work/out"
check "and only that one" test "$(wc -l <"$work/out")" -eq 1
run convert "$work/edited.json" "$work/edited.syx"
run library export "$all_id" -o "$work/before-all.syx"
check "export a history entry" status_is 0
check "what the write replaced was the edited bank" same "$work/before-all.syx" "$work/edited.syx"
run library list
check "the history is not among the kept banks" out_empty

mkdir -p "$work/imports"
cp "$work/bank.syx" "$work/imports/back.syx"
cp "$work/bank.syx" "$work/imports/bank.syx"
head -c 3000 "$work/bank.syx" >"$work/imports/cut.syx"
head -c 4096 /dev/urandom >"$work/imports/random.syx"
echo "not looked at" >"$work/imports/notes.txt"
run library import "$work/imports"
check "an import with files that are not banks is an input error" status_is 2
check "the import says what it did" err_has "Imported 1 bank, 1 already in the library."
check "a cut file is named with why" err_has "$work/imports/cut.syx: Holds 6 of a bank's 16 presets: not a whole bank."
check "random bytes are named with why" err_has "$work/imports/random.syx: "
check "a folder gives only its .syx files" bash -c "! grep -q notes.txt '$work/err'"
run library import "$work/bank.syx" --quiet
check "importing a bank again ends well" status_is 0
check "--quiet says nothing" test ! -s "$work/err"
run library list --search BACK
check "search by name, in any case" grep -qP '^\d+\tbank\t.*\tback$' "$work/out"
bank_id=$(cut -f1 "$work/out")
run library list --search "no such words"
check "a search that matches nothing lists nothing" out_empty
run library export "$bank_id" -o "$work/exported.syx"
check "export .syx is byte-exact" same "$work/exported.syx" "$work/bank.syx"
run library export "$bank_id" -o - --json
check "export JSON to standard output" same "$work/out" "$work/bank.json"
run library export 9999 -o "$work/none.syx"
check "an unknown id is an input error" status_is 2
check "an unknown id is said" err_has "No library entry 9999."
run library export "$bank_id" -o "$work/bank.txt"
check "export wants .syx or .json" status_is 2

# A damaged library: refused in words and left as it was; reads still work.
cp "$work/imports/random.syx" "$work/random-library"
run library list --library "$work/random-library"
check "a library of random bytes fails" status_is 1
check "it says why" err_has "is not a Padloom library"
check "it is left as it was" same "$work/random-library" "$work/imports/random.syx"
run read -o "$work/again.syx" --library "$work/random-library"
check "a read goes on without a library" status_is 0
check "it says the history is not kept" err_has "The unit's history is not kept:"
check "still left as it was" same "$work/random-library" "$work/imports/random.syx"
run library import "$work/bank.syx" --library "$work/bank.syx/library.sqlite3"
check "a folder that cannot be created fails" status_is 1
check "it says so" err_has "Could not create the library's folder"
# Only a command that keeps creates a library; the others name the missing one.
for command in "library list" "library list --history" "library export 1 -o $work/none.syx"; do
    # shellcheck disable=SC2086
    run $command --library "$work/no/such/library.sqlite3"
    check "$command: a missing library is an input error" status_is 2
    check "$command: it is named" err_has "No library at $work/no/such/library.sqlite3."
    check "$command: nothing is created" test ! -e "$work/no"
done
PADLOOM_LIBRARY="$work/no/env.sqlite3" "$padloom" library list >"$work/out" 2>"$work/err"
status=$?
check "PADLOOM_LIBRARY missing too" status_is 2
check "nothing is created for it" test ! -e "$work/no"
run library import "$work/bank.syx" --library "$work/new/folder/library.sqlite3" --quiet
check "an import creates the library and its folders" status_is 0
run library list --library "$work/new/folder/library.sqlite3"
check "which then lists the bank" grep -qP '^\d+\tbank\t' "$work/out"
run read -o "$work/kept-too.syx" --library "$work/read/folder/library.sqlite3" --quiet
check "a read keeps its history in a new library" status_is 0
check "created with its folders" test -s "$work/read/folder/library.sqlite3"
PADLOOM_LIBRARY="$work/env-library.sqlite3" "$padloom" library import "$work/bank.syx" -q 2>"$work/err"
check "PADLOOM_LIBRARY chooses the library" test -s "$work/env-library.sqlite3"

# --- What the unit keeps --------------------------------------------------------
# A value outside the editor's ranges, as a unit may hold it, is written, read
# back and converted byte for byte, with a note; a byte no message carries is
# refused before anything is sent, and the field is named.
sed '0,/"pressure": [0-9]*/s//"pressure": 32/' "$work/bank.json" >"$work/odd.json"
run write "$work/odd.json" --preset 1
check "a pressure of 32 is written and verified" status_is 0
check "it is noted by its field" \
    err_has "Note: $work/odd.json: presets[0].pressure: 32 is outside the range of a pressure setting"
run read -o "$work/odd-back.json"
run convert "$work/odd-back.json" "$work/odd-back.syx"
check "the unit's value converts back" status_is 0
run convert "$work/odd.json" "$work/odd.syx"
check "byte for byte" same "$work/odd-back.syx" "$work/odd.syx"
sed "0,/\"note_name\": \"[^\"]*\"/s//\"note_name\": \"G8\"/" "$work/bank.json" >"$work/renamed.json"
run convert "$work/renamed.json" "$work/renamed.syx"
check "a note name that is not its note's is refused" status_is 2
check "by its field" err_has "presets[0].pads[0].note_name: \"G8\" is note 127"
sed '/"knob": "C5"/,/"number"/ s/"number": 0/"number": 5/' "$work/bank.json" >"$work/knob.json"
run write "$work/knob.json" --preset 5
check "a knob's number, which no message carries, is refused" status_is 2
check "by its field" err_has "presets[0].knobs[4].number: 5 is not a number the unit keeps"
check "before the unit is asked" bash -c "! grep -q 'Connected to' '$work/err'"

# --- Files of fewer presets than a bank ------------------------------------------
# One preset, as the library exports a kept one: ten messages numbered 1. Its
# pad 1 is made to differ from every preset of the unit.
head -c 452 "$work/bank.syx" >"$work/first.syx"
run convert "$work/first.syx" "$work/first.json"
check "a one-preset file converts to JSON" status_is 0
check "its JSON holds one preset" test "$(grep -c '"preset": ' "$work/first.json")" -eq 1
sed '0,/"note": [0-9]*/s//"note": 98/; 0,/"note_name": "[^"]*"/s//"note_name": "D6"/' \
    "$work/first.json" >"$work/lone.json"
run convert "$work/lone.json" "$work/lone.syx"
check "and back" status_is 0
check "into one preset's 452 bytes" test "$(stat -c %s "$work/lone.syx")" = 452
run show "$work/lone.syx"
check "show a one-preset file" status_is 0
check "show names its preset" out_has "Preset 1"
check "and only it" bash -c "! grep -q '^Preset 2' '$work/out'"
run diff "$work/lone.syx" "$work/bank.syx"
check "diff compares the preset the file holds" status_is 1
check "and finds the edit alone" test "$(wc -l <"$work/out")" -eq 1
run write "$work/lone.syx"
check "a lone preset needs its slot" status_is 2
check "and says so" err_has "holds one preset"
run read -o "$work/before-lone.syx" -q
run write "$work/lone.json" --preset 5
check "write a one-preset file into preset 5" status_is 0
check "written there" err_has "Written and verified: preset 5."
run read -o "$work/after-lone.syx" -q
run diff "$work/before-lone.syx" "$work/after-lone.syx"
check "only preset 5 changed" bash -c "test -s '$work/out' && ! grep -v '^Preset 5 ' '$work/out'"
run diff "$work/lone.syx" "$work/after-lone.syx"
check "preset 1 of the unit is as it was" status_is 1

# A bank whose preset 16 has a message twice and its settings missing: 160
# messages, but not a whole bank; presets 1-15 are what it holds.
head -c 7211 "$work/bank.syx" >"$work/spoiled.syx"
tail -c +$((15 * 452 + 1)) "$work/bank.syx" | head -c 39 >>"$work/spoiled.syx"
run show "$work/spoiled.syx"
check "show takes the presets it holds whole" status_is 0
check "and says what it left out" err_has "Preset 16 is left out: the file holds 9 of its 10 messages"
check "preset 16 is not shown" bash -c "! grep -q '^Preset 16' '$work/out'"
run write "$work/spoiled.syx"
check "write takes the presets it holds whole" status_is 0
check "and says what it left out" err_has "Preset 16 is left out"
check "and never claims the bank" err_has "Written and verified: presets 1$(printf '\u2013')15."

# A file of one preset is kept as a preset, and exported as it came.
run library import "$work/lone.syx"
check "import a one-preset file" status_is 0
check "it is kept as a preset" err_has "Imported 0 banks and 1 preset, 0 already in the library."
run library import "$work/spoiled.syx"
check "a bank with a preset in part is not imported" status_is 2
check "it says why" err_has "not a whole bank. Preset 16 is left out"
run library list --search lone
check "listed as a preset" grep -qP '^\d+\tpreset\t.*\tlone$' "$work/out"
preset_id=$(cut -f1 "$work/out")
run library export "$preset_id" -o "$work/exported-lone.syx"
check "a kept preset exports as its ten messages" same "$work/exported-lone.syx" "$work/lone.syx"
run library export "$preset_id" -o "$work/exported-lone.json"
run library import "$work/exported-lone.json"
check "its JSON imports again" status_is 0
check "as the same preset" err_has "0 banks, 1 already in the library."
check "the JSON carries the entry's name" grep -qF '"name": "lone"' "$work/exported-lone.json"
run library import "$work/exported-lone.json" --library "$work/shared-library.sqlite3"
check "another library imports it" status_is 0
run library list --library "$work/shared-library.sqlite3"
check "under the entry's name, not the file's" grep -qP '^\d+\tpreset\t.*\tlone$' "$work/out"

# Every entry into a folder, a file each named after it, JSON unless asked.
run library list
kept_count=$(wc -l <"$work/out")
run library export --all -o "$work/shared"
check "--all exports into a folder" status_is 0
check "and says what it wrote" err_has "Exported $kept_count entries into $work/shared: $kept_count written, 0 already there."
check "a file per bank and preset" test "$(find "$work/shared" -name '*.json' | wc -l)" -eq "$kept_count"
check "named after the entry" same "$work/shared/lone.json" "$work/exported-lone.json"
run library export --all -o "$work/shared"
check "again, nothing is written twice" err_has ": 0 written, $kept_count already there."
run library list --history
history_count=$(wc -l <"$work/out")
run library export --all --history --format syx -o "$work/shared-syx"
# History entries of the same name and bytes (reads of an unchanged unit) are one file.
check "--history adds the unit's history" err_has "Exported $((kept_count + history_count)) entries into"
check "as .syx when asked" same "$work/shared-syx/lone.syx" "$work/lone.syx"
run library import "$work/shared" --library "$work/from-folder.sqlite3"
check "the folder imports into another library" status_is 0
run library list --library "$work/from-folder.sqlite3"
cut -f2,4 "$work/out" | sort >"$work/names-there"
run library list
check "with every entry's kind and name" bash -c "cut -f2,4 '$work/out' | sort | cmp -s - '$work/names-there'"
mkdir "$work/taken"
echo "someone else's" >"$work/taken/lone.json"
run library export "$preset_id" -o "$work/taken"
check "an id into a folder" status_is 0
check "a name that is taken gets a number" same "$work/taken/lone (2).json" "$work/exported-lone.json"
check "and the file there is left as it was" grep -qx "someone else's" "$work/taken/lone.json"
run library export "$preset_id" 9999 -o "$work/taken"
check "an id that is not there is the caller's" status_is 2
check "named" err_has "Entry 9999: "
check "the rest is exported" err_has "Exported 2 entries into $work/taken: 0 written, 1 already there, 1 not written."
for bad in "--all $preset_id -o $work/shared" "-o $work/shared" "--all -o -" "--all --format pdf -o $work/shared" "--all -o $work/exported-lone.json"; do
    # shellcheck disable=SC2086
    run library export $bad
    check "library export $bad is refused" status_is 2
done
check "a file is not taken for a folder" grep -qF '"preset"' "$work/exported-lone.json"

# --- No MIDI service --------------------------------------------------------------
# A server that is not there: every device command says so in one sentence and
# fails (status 1), as ports does; it is no unit missing (status 2).
for command in "ports" "read -o $work/kept.syx" "write $work/bank.syx" "diff $work/bank.syx unit"; do
    # shellcheck disable=SC2086
    JACK_DEFAULT_SERVER="padloom-nobody-$$" "$padloom" $command --api jack >"$work/out" 2>"$work/err" </dev/null
    status=$?
    check "$command without a MIDI service fails" status_is 1
    check "$command says why" err_has "MIDI support could not be initialized: no JACK server could be reached."
    check "$command gives no advice about the unit" bash -c "! grep -q 'Plug it in' '$work/err'"
done
if [ ! -e /dev/snd/seq ]; then
    for command in "ports" "read -o $work/kept.syx"; do
        # shellcheck disable=SC2086
        run $command --api alsa
        check "$command --api alsa without the sequencer fails" status_is 1
        check "$command names the sequencer" err_has "MIDI support could not be initialized: the ALSA sequencer (/dev/snd/seq) could not be opened."
    done
fi

# A library SQLite's own check finds damaged (a page of the kept bytes
# garbled): the entry it cannot read is named, the other stays usable, and an
# import is refused, the file left as it was.
damaged="$work/damaged/library.sqlite3"
run library import "$work/bank.syx" "$work/edited.syx" --library "$damaged" -q
check "a library of two banks to damage" status_is 0
if [ -n "${PADLOOM_DAMAGE_LIBRARY:-}" ]; then
    "$PADLOOM_DAMAGE_LIBRARY" "$damaged" leaf 0 || fail "could not damage the library"
    cp "$damaged" "$work/damaged-before"
    run library list --library "$damaged"
    check "a damaged library still lists" status_is 0
    check "every entry is listed" test "$(wc -l <"$work/out")" -eq 2
    check "the damaged entry is named" err_has 'is damaged: entry 1 ("bank") cannot be read'
    run library export 1 -o "$work/damaged-1.syx" --library "$damaged"
    check "a damaged entry does not export" status_is 1
    check "it says it is damaged" err_has "Library entry 1 is damaged: its bytes are missing."
    run library export 2 -o "$work/damaged-2.syx" --library "$damaged"
    check "the other exports" status_is 0
    check "byte for byte" same "$work/damaged-2.syx" "$work/edited.syx"
    run library import "$work/bank.syx" --library "$damaged"
    check "an import into a damaged library fails" status_is 1
    check "it says why" err_has 'is damaged: entry 1 ("bank") cannot be read'
    check "the damaged library is left as it was" same "$damaged" "$work/damaged-before"
fi

# --- A unit that stops answering, then none --------------------------------------
# On a server of its own: a client gone without a goodbye (a unit stopped, a
# command ended by force) can stall the synchronous dummy server for seconds,
# which would test the server instead of the commands.
export JACK_DEFAULT_SERVER="padloom-commands-quiet-$$"
"${PADLOOM_FREE_JACK_SLOTS:-true}" # room in JACK's registry of eight servers
jackd -S --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 64 >"$work/jackd-quiet.log" 2>&1 &
quiet_server=$!
pids+=($quiet_server)
jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 15 >/dev/null || fail "the second jackd did not start"
"$unit_program" --api jack --name "Quiet Finger" --silent >"$work/quiet-unit.log" 2>&1 &
pids+=($!)
within 15 grep -q '^ready jack' "$work/quiet-unit.log" || fail "the silent unit has no ports"
echo keep >"$work/kept.syx"
run read -o "$work/kept.syx" --port "quiet finger"
check "a silent unit fails the read" status_is 1
check "the failure is worded as in the window" err_has "Read failed"
check "a failed read leaves the old file" grep -qx keep "$work/kept.syx"

run read -o "$work/kept.syx" --port "no such unit"
check "no unit is a usage error" status_is 2
check "no unit is said" err_has "Trigger Finger not found."
check "--port names the port it looked for" err_has 'No MIDI port whose name contains "no such unit"'
check "the old file stays" grep -qx keep "$work/kept.syx"
run write "$work/bank.syx" --port "no such unit"
check "no unit for write" status_is 2

# A unit unplugged in the middle of a read: the server's news ends it at once,
# in the window's words, rather than the silence that follows.
"$unit_program" --api jack --name "Leaving Finger" --unplug-after-blocks 40 >"$work/leaving-unit.log" 2>&1 &
pids+=($!)
within 15 grep -q '^ready jack' "$work/leaving-unit.log" || fail "the leaving unit has no ports"
run read -o "$work/kept.syx" --port "leaving finger"
check "an unplugged unit fails the read" status_is 1
check "the unplug is said" err_has "The unit was unplugged"
check "the old file stays after an unplug" grep -qx keep "$work/kept.syx"

# The server stopping while the command waits on a silent unit. The messages
# are emptied first: the wait below must not find the last command's "Connected
# to" before the background command's own redirection has emptied them.
: >"$work/err"
"$padloom" read -o "$work/kept.syx" --port "quiet finger" >"$work/out" 2>>"$work/err" </dev/null &
reader=$!
within 15 grep -q "Connected to" "$work/err" || fail "the read did not connect"
kill "$quiet_server"
wait "$reader"
status=$?
check "a stopped server fails the read" status_is 1
check "the stop is said" err_has "The MIDI service stopped"

# --- Bad input ----------------------------------------------------------------
: >"$work/empty.syx"
head -c 3000 "$work/bank.syx" >"$work/cut.syx"
head -c 4096 /dev/urandom >"$work/random.syx"
printf '{"format": "padloom-bank", "version": 2, "presets": []}' >"$work/v2.json"
printf '{"format": "padloom-bank", ' >"$work/broken.json"
sed '0,/"note": [0-9]*/s//"note": 200/' "$work/bank.json" >"$work/range.json"
truncate -s 65M "$work/huge.syx"
cp "$work/bank.syx" "$work/bank.txt"
while read -r file reason; do
    for command in "show $work/$file" "convert $work/$file $work/new.json" "diff $work/$file $work/bank.syx" "write $work/$file"; do
        rm -f "$work/new.json"
        # shellcheck disable=SC2086
        run $command
        check "$command: status 2" status_is 2
        check "$command: says why" err_has "$reason"
        check "$command: writes nothing" test ! -e "$work/new.json"
    done
done <<EOF_CASES
empty.syx No Trigger Finger presets in that file.
random.syx No Trigger Finger presets
v2.json version: 2 is not a version this Padloom reads
broken.json not valid JSON
range.json presets[0].pads[0].note: 200 is not a note (0$(printf '\u2013')127)
huge.syx File too large
missing.syx No such file or directory
bank.txt not a .syx or .json file
EOF_CASES

for command in "show $work/cut.syx" "convert $work/cut.syx $work/new.json" "diff $work/cut.syx $work/bank.syx"; do
    # shellcheck disable=SC2086
    run $command
    check "$command: takes the six presets it holds" status_is 0
    check "$command: says what it left out" err_has "cut.syx: Preset 7 is left out: the file holds "
done
run show "$work/cut.syx" --preset 7
check "a preset the file does not hold is refused" status_is 2
check "naming what it holds" err_has "holds no preset 7, only presets 1$(printf '\u2013')6."

run show "$work/bank.syx" --preset 17
check "--preset 17 is refused" status_is 2
run frobnicate
check "an unknown command" status_is 2
check "is named" err_has "unknown command 'frobnicate'"
run read -o "$work/x.syx" --api coreaudio
check "an unknown service" status_is 2

run convert "$work/bank.syx" "$work/no/such/folder/bank.json"
check "a missing folder fails" status_is 1
check "and says so" err_has "Could not save"
mkdir "$work/locked"
cp "$work/bank.json" "$work/locked/bank.json"
chmod a-w "$work/locked"
run convert "$work/edited.json" "$work/locked/bank.json"
if [ "$(id -u)" -ne 0 ]; then
    check "a read-only folder fails" status_is 1
fi
check "the file in it is whole" bash -c "'$padloom' show '$work/locked/bank.json' >/dev/null"
chmod u+w "$work/locked"

if [ "$failures" -ne 0 ]; then
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "== $log"; tail -n 15 "$log"; }
    done
    exit 1
fi
echo "PASS"
