#!/bin/bash
# Soak of a live session: the program on the demo in a private X server
# (Xvfb), played with xdotool as a performer would, again and again, for the
# given number of seconds. Each round starts the performance (Ctrl+G), presses
# every key of the demo, moves the mouse over the view, stops it, opens the
# Record window (Ctrl+R) and puts it away (Esc), frames the scene (Ctrl+A),
# resets the view (Ctrl+Z), shows and hides the diagnostics (Ctrl+D) and
# changes the page of the lists by keyboard. One line every SAMPLE seconds:
# the time since the soak began, the round, the program's resident memory and
# its processor time. The soak fails (exit 1, with the end of the program's
# log) when the program dies or reports an error of a sanitised build; at the
# end it asks the program to close as the session would (SIGTERM) and checks
# that it ends cleanly. With a sanitised build (-DTOVREL_SANITIZE=ON) it is
# the scripted session that sanitiser reports must not come out of:
#   scripts/soak-live.sh build-asan 1200 > session.tsv
#   nice -n 19 scripts/soak-live.sh build 3600 > soak.tsv
set -u
build=${1:?usage: soak-live.sh BUILD_DIR SECONDS [SAMPLE_SECONDS]}
seconds=${2:?usage: soak-live.sh BUILD_DIR SECONDS [SAMPLE_SECONDS]}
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
    Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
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

alive() {
    kill -0 "$pid" 2> /dev/null && ! grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$work/run.log"
}
key() { xdotool key --delay 40 "$@"; sleep 0.2; }

start=$(date +%s)
last=0
round=0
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
    if ! alive; then
        echo "soak-live.sh: the program stopped or reported an error in round $round:" >&2
        tail -n 40 "$work/run.log" >&2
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
if [ "$status" -ne 0 ] || grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$work/run.log"; then
    echo "soak-live.sh: the program ended with status $status:" >&2
    tail -n 40 "$work/run.log" >&2
    exit 1
fi
echo "soak-live.sh: $round rounds in $(( $(date +%s) - start )) s, the program ended cleanly" >&2
