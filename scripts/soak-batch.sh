#!/bin/bash
# Soak of batch renders: renders the demo take with `tovrel --batch` again and
# again, one run at a time, for the given number of seconds, and prints one
# line every SAMPLE seconds while a run goes: the time since the soak began,
# the run, its resident memory and its last progress line (frames and
# frames per second). Run it at a low priority on a shared machine:
#   nice -n 19 scripts/soak-batch.sh build 3600 > soak.tsv
set -u
build=${1:?usage: soak-batch.sh BUILD_DIR SECONDS [SAMPLE_SECONDS]}
seconds=${2:?usage: soak-batch.sh BUILD_DIR SECONDS [SAMPLE_SECONDS]}
sample=${3:-30}
tovrel="$build/bin/tovrel"
show="$build/demo/scenes/show.pde"
take="$build/demo/scenes/show.take.txt"
for f in "$tovrel" "$show" "$take"; do
    [ -e "$f" ] || { echo "soak-batch.sh: $f is missing (build the tovrel and demo targets)" >&2; exit 1; }
done
work=$(mktemp -d /tmp/tovrel-soak.XXXXXX)
# A batch run stopped by SIGTERM finishes the frame in hand and its video.
trap 'kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
start=$(date +%s)
run=0
pid=0
printf 'elapsed_s\trun\trss_kb\tprogress\n'
while [ $(( $(date +%s) - start )) -lt "$seconds" ]; do
    run=$((run + 1))
    "$tovrel" --batch "$show" --take "$take" --size 320x240 --avi "$work/soak.avi" 2> "$work/run.log" &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
        last=$(grep -a 'frame ' "$work/run.log" | tail -n 1)
        printf '%s\t%s\t%s\t%s\n' "$(( $(date +%s) - start ))" "$run" "${rss:-0}" "$last"
        [ $(( $(date +%s) - start )) -ge "$seconds" ] && break
        sleep "$sample"
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid"
        wait "$pid" 2>/dev/null
        break
    fi
    wait "$pid"
    status=$?
    last=$(grep -a 'frame ' "$work/run.log" | tail -n 1)
    printf '%s\t%s\tend\t%s (exit %s)\n' "$(( $(date +%s) - start ))" "$run" "$last" "$status"
    if [ "$status" -ne 0 ]; then
        echo "soak-batch.sh: run $run failed:" >&2
        tail -n 20 "$work/run.log" >&2
        exit 1
    fi
done
