#!/bin/bash
# Soak of a live session: the program on the demo in a private X server
# (Xvfb), played with xdotool as a performer would, again and again, for the
# given number of seconds. Each round starts the performance (Ctrl+G), presses
# every key of the demo, moves the mouse over the view, stops it, opens the
# Record window (Ctrl+R) and puts it away (Esc), frames the scene (Ctrl+A),
# resets the view (Ctrl+Z), shows and hides the diagnostics (Ctrl+D) and
# changes the page of the lists by keyboard. With --session each round also
# goes through a take as a performer would, by keyboard alone: records keys
# in the Record window, stops, saves, merges, saves again, loads, plays the
# take, renders a few frames through the Render window and its file and
# compression dialogs, imports a model through File > Import, loads the
# performance again through File > Load Performance Definition, opens both
# Help boxes, goes full screen and back and puts the view in a window of its
# own and back. One line every SAMPLE seconds:
# the time since the soak began, the round, the program's resident memory and
# its processor time. The soak fails (exit 1, with the end of the program's
# log) when the program dies or reports an error of a sanitised build; at the
# end it asks the program to close as the session would (SIGTERM) and checks
# that it ends cleanly. With a sanitised build (-DTOVREL_SANITIZE=ON, or
# -DTOVREL_SANITIZE_THREAD=ON for the threads) it is
# the scripted session that sanitiser reports must not come out of:
#   scripts/soak-live.sh build-asan 1200 > session.tsv
#   nice -n 19 scripts/soak-live.sh build 3600 > soak.tsv
#   scripts/soak-live.sh --session build-asan 1200 > session.tsv
set -u
session=0
if [ "${1:-}" = "--session" ]; then
    session=1
    shift
fi
usage="usage: soak-live.sh [--session] BUILD_DIR SECONDS [SAMPLE_SECONDS]"
build=${1:?$usage}
seconds=${2:?$usage}
sample=${3:-30}
tovrel="$build/bin/tovrel"
show="$build/demo/scenes/show.pde"
for f in "$tovrel" "$show"; do
    [ -e "$f" ] || { echo "soak-live.sh: $f is missing (build the tovrel and demo targets)" >&2; exit 1; }
done
for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null || { echo "soak-live.sh: $tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done
work=$(mktemp -d /tmp/tovrel-soak-live.XXXXXX)
xpid=0
pid=0
trap 'kill -KILL "$pid" "$xpid" 2>/dev/null; rm -rf "$work"' EXIT

# A display number of its own, far from the ones desktops and tests use.
display=""
for _ in 1 2 3 4 5; do
    n=$(( 60001 + RANDOM % 5000 ))
    # -noreset: the server does not start afresh (turning clients away
    # meanwhile) whenever its last client leaves.
    Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$work/display" 2> /dev/null &
    xpid=$!
    disown "$xpid"
    for _ in $(seq 1 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xpid" 2> /dev/null || break
        sleep 0.1
    done
    if [ -s "$work/display" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "soak-live.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY="$display"
export SDL_AUDIODRIVER=dummy
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/.." && pwd)/tests/lsan.supp"
# The longest history, so that the other side of a race keeps its stack.
export TSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/.." && pwd)/tests/tsan.supp history_size=7"
# A sanitised build's tests keep run-time loaded libraries loaded, so that
# what they hold at exit is not taken for leaks; the session does the same.
if [ -e "$build/lib/libtovrel_keep_modules.so" ]; then
    export LD_PRELOAD="$build/lib/libtovrel_keep_modules.so"
    export ASAN_OPTIONS="verify_asan_link_order=0"
fi

"$tovrel" "$show" > "$work/run.log" 2>&1 &
pid=$!
window=$(timeout 120 xdotool search --sync --name '^Tovrel$' | head -n 1)
[ -n "$window" ] || { echo "soak-live.sh: no window appeared" >&2; tail -n 20 "$work/run.log" >&2; exit 1; }
# The view: the upper middle of the window.
eval "$(xdotool getwindowgeometry --shell "$window")"
vx=$(( X + WIDTH / 2 )); vy=$(( Y + HEIGHT / 3 ))
# The "Aux" button: the right end of the play panel's last line.
auxx=$(( X + WIDTH - 30 )); auxy=$(( Y + HEIGHT - 19 ))
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 3 4\nf 1 4 2\nf 2 4 3\n' > "$work/model.obj"

alive() {
    kill -0 "$pid" 2> /dev/null && ! grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|WARNING: ThreadSanitizer' "$work/run.log"
}
key() { xdotool key --delay 40 "$@"; pause 0.2; }
# A sanitised build is slower: SOAK_PACE=3 gives each step three times as long.
pace=${SOAK_PACE:-1}
pause() { sleep "$(awk -v s="$1" -v p="$pace" 'BEGIN { print s * p }')"; }
type_name() { pause 0.8; xdotool type --delay 30 "$1"; pause 0.2; key Return; }
# The end of the program's log; a sanitiser's report whole, from its first line.
log_end() {
    local first
    first=$(grep -n -m 1 -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|WARNING: ThreadSanitizer' \
        "$work/run.log" | cut -d: -f1)
    if [ -n "$first" ]; then
        tail -n "+$first" "$work/run.log" | head -n 400 >&2
    else
        tail -n 40 "$work/run.log" >&2
    fi
}
# What the screen showed when a step did not come about, for the log.
keep_screen() {
    local shot="${TMPDIR:-/tmp}/soak-live-$(basename "$work")-round$round.png"
    command -v import > /dev/null && import -window root "$shot" 2> /dev/null &&
        echo "soak-live.sh: the screen is in $shot" >&2
}
# Waits (at most the given seconds) for a file to be written after the marker.
written_after() {
    local file=$1 marker=$2 limit=$3
    for _ in $(seq 1 $((limit * 5))); do
        [ "$file" -nt "$marker" ] && return 0
        alive || return 1
        sleep 0.2
    done
    echo "soak-live.sh: round $round: $file was not written" >&2
    keep_screen
    return 1
}
# Waits until a file has stopped growing for two seconds.
settled_file() {
    local file=$1 limit=$2 last=-1 still=0 size
    for _ in $(seq 1 $((limit * 5))); do
        size=$(stat -c %s "$file" 2> /dev/null || echo -1)
        if [ "$size" -gt 0 ] && [ "$size" = "$last" ]; then
            still=$((still + 1))
            [ "$still" -ge 10 ] && return 0
        else
            still=0
        fi
        last=$size
        alive || return 1
        sleep 0.2
    done
    echo "soak-live.sh: round $round: $file did not settle" >&2
    keep_screen
    return 1
}
# The Record window by keyboard: Esc gives the keys to the view, Ctrl+Tab
# takes them into the panels, F6 on to the Record window with "Play" first.
# From there Tab reaches Stop (2) and Render (4), Shift+Tab Save (1), Merge
# (2) and Load (3).
record_window() { key Escape ctrl+Tab F6; }

# A take from start to end, the performance running; it ends stopped, with
# the demo loaded again.
take_cycle() {
    local take="$work/take.txt" avi="$work/render.avi"
    key ctrl+r
    record_window
    key space Escape
    for k in w b space s c h; do key "$k"; done
    record_window
    key Tab Tab space
    touch "$work/mark"
    record_window
    key shift+Tab space
    type_name "$take"
    written_after "$take" "$work/mark" 20 || return 1
    # Merged with the first round's take: merging the take with itself would
    # double it every round.
    [ -e "$work/base.txt" ] || cp "$take" "$work/base.txt"
    record_window
    key shift+Tab shift+Tab space
    type_name "$work/base.txt"
    touch "$work/mark"
    record_window
    key shift+Tab space
    type_name "$take"
    written_after "$take" "$work/mark" 20 || return 1
    record_window
    key shift+Tab shift+Tab shift+Tab space
    type_name "$take"
    # A loaded take plays from the next Stop on.
    record_window
    key Tab Tab space shift+Tab shift+Tab space
    pause 2
    record_window
    key Tab Tab space Tab Tab space
    # The Render window: Width, Height, # Frames, Save File, Render.
    pause 0.8
    key F6 Tab Tab
    xdotool type --delay 40 12
    rm -f "$avi"
    key Tab space
    type_name "$avi"
    # Render, and OK in the compression dialog.
    key Tab space
    pause 0.8
    key Return
    settled_file "$avi" 180 || return 1
    key Return
    # A model through File > Import > 3D Scene, then the demo again through
    # File > Load Performance Definition.
    key Escape alt+f
    pause 0.5
    key Down Right Down Return
    type_name "$work/model.obj"
    pause 2
    key alt+f
    pause 0.5
    key Down Up Return
    type_name "$(realpath "$show")"
    pause 2
    # Help > About, Help > Keyboard and Mouse.
    for item in "Return" "Down Return"; do
        key alt+h
        pause 0.5
        key Down Up
        key $item
        pause 0.8
        key Return
    done
    # Full screen and back; the view in a window of its own and back.
    key ctrl+f
    pause 1
    key Escape
    pause 1
    # The view's window may open over the main window's "Aux": it is moved
    # aside before the button is pressed again.
    xdotool mousemove "$auxx" "$auxy" click 1
    local aux
    aux=$(timeout 60 xdotool search --sync --name '^Tovrel View$' | head -n 1)
    if [ -n "$aux" ]; then
        xdotool windowmove "$aux" 0 $(( Y + HEIGHT + 20 ))
        pause 1
        xdotool mousemove "$auxx" "$auxy" click 1
        pause 1
    fi
    return 0
}

round=0
if [ "$session" = 1 ]; then
    # The Record window's "Kbd" under "Rec." (5) and under "Play" (8),
    # ticked once for the whole session.
    key ctrl+r
    record_window
    key Tab Tab Tab Tab Tab space Tab Tab Tab space Escape
fi

start=$(date +%s)
last=0
printf 'elapsed_s\tround\trss_kb\tcpu_ticks\n'
while [ $(( $(date +%s) - start )) -lt "$seconds" ]; do
    round=$((round + 1))
    xdotool mousemove "$vx" "$vy" click 1
    key ctrl+g
    for k in w b space s r c h l m v; do key "$k"; done
    for dx in -200 -100 0 100 200; do xdotool mousemove $(( vx + dx )) $(( vy + dx / 4 )); sleep 0.1; done
    key ctrl+g
    key ctrl+r
    key Escape
    key ctrl+a ctrl+z ctrl+d
    sleep 0.5
    key ctrl+d
    key ctrl+Tab Down Down Escape
    if [ "$session" = 1 ] && alive; then
        key ctrl+g
        if ! take_cycle && alive; then
            log_end
            exit 1
        fi
    fi
    if ! alive; then
        echo "soak-live.sh: the program stopped or reported an error in round $round:" >&2
        log_end
        exit 1
    fi
    now=$(( $(date +%s) - start ))
    if [ $(( now - last )) -ge "$sample" ] || [ "$round" -eq 1 ]; then
        last=$now
        rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2> /dev/null)
        ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2> /dev/null)
        printf '%s\t%s\t%s\t%s\n' "$now" "$round" "${rss:-0}" "${ticks:-0}"
    fi
done

# The session ends as a desktop session does: the program is asked to quit.
kill -TERM "$pid"
status=0
for _ in $(seq 1 600); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2> /dev/null; then
    echo "soak-live.sh: the program did not end within 60 s of SIGTERM" >&2
    exit 1
fi
wait "$pid"
status=$?
if [ "$status" -ne 0 ] || grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|WARNING: ThreadSanitizer' "$work/run.log"; then
    echo "soak-live.sh: the program ended with status $status:" >&2
    log_end
    exit 1
fi
echo "soak-live.sh: $round rounds in $(( $(date +%s) - start )) s, the program ended cleanly" >&2
