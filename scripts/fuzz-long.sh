#!/bin/bash
# Long fuzzing by hand: runs each named target (all of them by default) of a
# clang fuzz build for a number of runs or seconds, from a working corpus kept
# between sessions, and prints one line a target: runs, seconds, findings.
#
#   scripts/fuzz-long.sh BUILD-FUZZ WORKDIR RUNS SECONDS [TARGET...]
#
# A target stops at RUNS executions or SECONDS, whichever comes first (0: no
# limit of that kind). WORKDIR/NAME/corpus grows from fuzz/corpus/NAME;
# crashes, leaks and timeouts land in WORKDIR/NAME/ as libFuzzer names them.
# The totals of earlier sessions are kept in WORKDIR/NAME/runs.
#
# With --reduce instead of limits, the inputs of each target's working corpus
# that reach code the committed seeds do not are added to fuzz/corpus/NAME:
#
#   scripts/fuzz-long.sh --reduce BUILD-FUZZ WORKDIR [TARGET...]
set -u
here=$(cd "$(dirname "$0")/.." && pwd)

reduce=0
if [ "${1:-}" = "--reduce" ]; then
    reduce=1
    shift
fi
build=${1:?fuzz build folder}
work=${2:?working folder}
shift 2
if [ $reduce -eq 0 ]; then
    runs=${1:?runs}
    seconds=${2:?seconds}
    shift 2
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for f in "$here"/fuzz/fuzz_*.cpp; do
        n=$(basename "$f" .cpp)
        targets+=("${n#fuzz_}")
    done
fi

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$here/tests/lsan.supp
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

for name in "${targets[@]}"; do
    bin=$build/bin/fuzz_$name
    if [ ! -x "$bin" ]; then
        echo "$name: no fuzzer at $bin (build it with ninja -C $build fuzz_$name)" >&2
        exit 1
    fi
    dir=$work/$name
    mkdir -p "$dir/corpus"
    if [ $reduce -eq 1 ]; then
        seeds=$here/fuzz/corpus/$name
        # The committed seeds stay as they are; of the working corpus only
        # the inputs that reach code the seeds do not are added to them.
        "$bin" -merge=1 "$seeds" "$dir/corpus" > "$dir/merge.log" 2>&1 || {
            echo "$name: merge failed, see $dir/merge.log" >&2
            exit 1
        }
        printf '%s\t%d files\t%s\n' "$name" "$(ls "$seeds" | wc -l)" "$(du -sh "$seeds" | cut -f1)"
        continue
    fi
    args=(-print_final_stats=1 -artifact_prefix="$dir/" -rss_limit_mb=2048 -timeout=25)
    [ "$runs" -gt 0 ] && args+=(-runs="$runs")
    [ "$seconds" -gt 0 ] && args+=(-max_total_time="$seconds")
    start=$(date +%s)
    "$bin" "${args[@]}" "$dir/corpus" "$here/fuzz/corpus/$name" > "$dir/last.log" 2>&1
    rc=$?
    took=$(($(date +%s) - start))
    done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/last.log" | tail -1)
    done_runs=${done_runs:-0}
    before=$(cat "$dir/runs" 2>/dev/null || echo 0)
    echo $((before + done_runs)) > "$dir/runs"
    findings=$(ls "$dir" | grep -c -E '^(crash|leak|timeout|oom|slow-unit)-')
    printf '%s\t%d runs\t%d s\ttotal %d runs\t%d findings\texit %d\n' \
        "$name" "$done_runs" "$took" "$((before + done_runs))" "$findings" "$rc"
done
