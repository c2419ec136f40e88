#!/usr/bin/env bash
# Runs every fuzz target of the readers for a bounded number of inputs (and at most
# a bounded time), starting from the seed corpus that tvx_fuzz_seeds writes and the
# inputs that once found a fault (regressions/NAME/). A crash, a hang, a memory
# blow-up or a sanitizer report fails the run, and so does a target that stops
# before it has run all its inputs (its time ran out: the bound was not what it
# says) or whose log holds a JUCE assertion or a JUCE leak report; the input that
# did it is kept in BUILD/fuzz-artifacts and the log's end (with the stack) is
# printed. A target listed in known-findings.txt reports its failure the same way
# without failing.
#   tests/fuzz/run-fuzzers.sh BUILD_FOLDER [RUNS]
# BUILD_FOLDER is the sanitizer build (cmake -DTVX_SANITIZE=ON with clang) in which
# the target tvx_fuzzers has been built.
set -euo pipefail

build=$(cd "${1:?usage: run-fuzzers.sh BUILD_FOLDER [RUNS]}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-${TVX_FUZZ_RUNS:-}}

seeds="$build/fuzz-seeds"
work="$build/fuzz-work"
artifacts="$build/fuzz-artifacts"
logs="$build/fuzz-logs"
rm -rf "$seeds" "$work"
mkdir -p "$work" "$artifacts" "$logs"

"$build/tests/fuzz/tvx_fuzz_seeds" "$seeds"

# name, executable, seed folder, inputs, shards, seconds allowed, largest input,
# libFuzzer's memory limits. The time allowed is several times what the inputs take
# on an 8-core machine (the state chunk, which builds and saves a whole instance
# state per input, manages about 4 inputs a second there and 1 on a machine loaded
# fourfold), so running out of it means something slowed down. A target of more
# than one shard splits its inputs over that many processes, shard k with the fixed
# seed k and its own work folder, so the slowest target runs beside the others on
# the spare cores; the shards are the same on every machine, so a run repeats
# exactly wherever it runs.
targets=(
    "tree-file    tests/fuzz/tvx_fuzz_tree_file      tree  20000 1 600  4096  -rss_limit_mb=2048 -malloc_limit_mb=512"
    "patch-xml    tests/fuzz/tvx_fuzz_patch_xml      patch 20000 1 600  16384 -rss_limit_mb=2048 -malloc_limit_mb=512"
    "state-chunk  tests/fuzz/tvx_fuzz_state_chunk    state 1000  4 1800 16384 -rss_limit_mb=2048 -malloc_limit_mb=512"
    "cpt-archive  tests/fuzz/tvx_cpt_fuzzer         cpt   20000 1 600  16384 -rss_limit_mb=512 -malloc_limit_mb=64"
)

known_reason() { awk -v n="$1" '$1 == n { $1 = ""; sub(/^ +/, ""); print; exit }' "$here/known-findings.txt"; }

# One shard's run, named RUN, its verdict written to results/RUN: "pass", "known" or "fail",
# then the lines to print. The runs go side by side, as many at a time as there
# are cores (TVX_JOBS), each in a process of its own with its own fixed seed, so a
# run finds what it would alone; the verdicts are printed in the table's order.
results="$work/results"
mkdir -p "$results"
run_target() {
    local run=$1 name=$2 exe=$3 seed=$4 count=$5 shards=$6 shard=$7 seconds=$8 maxlen=$9
    shift 9
    local limits=("$@")
    local total=${runs:-$count}
    # Shard k of n takes its share of the inputs, the first ones one more where
    # they do not divide evenly.
    local wanted=$(( total / shards + (shard <= total % shards ? 1 : 0) ))
    local label=$name
    [ "$shards" -gt 1 ] && label="$name (shard $shard of $shards)"
    mkdir -p "$work/$run" "$here/regressions/$name"
    local log="$logs/$run.log"
    local reason
    reason=$(known_reason "$name")
    # -seed fixes the mutation order so a run can be repeated exactly. New inputs
    # land in the work folder; the seeds and regression inputs stay as they are.
    local status=0
    "$build/$exe" -runs="$wanted" -max_total_time="$seconds" -seed="$shard" -max_len="$maxlen" -timeout=20 "${limits[@]}" \
        -artifact_prefix="$artifacts/$run-" -print_final_stats=1 \
        "$work/$run" "$seeds/$seed" "$here/regressions/$name" > "$log" 2>&1 || status=$?
    local done_count
    done_count=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    # libFuzzer counts the seed and regression inputs it replays before mutating;
    # a run that got through its inputs reports at least as many as it was asked for.
    local problem=""
    if [ "$status" -ne 0 ]; then
        problem="exit status $status"
    elif [ -z "$done_count" ] || [ "$done_count" -lt "$wanted" ]; then
        problem="stopped after ${done_count:-no} of $wanted inputs (the $seconds s allowed ran out)"
    elif grep -q -e "JUCE Assertion failure" -e "Leaked objects detected" "$log"; then
        problem="$(grep -m1 -e "JUCE Assertion failure" -e "Leaked objects detected" "$log")"
    fi
    {
        if [ -z "$problem" ]; then
            echo pass
            echo "fuzz $label: $done_count inputs, no finding"
            if [ -n "$reason" ]; then
                echo "  (listed in known-findings.txt but found nothing now: remove the line)"
            fi
        elif [ -n "$reason" ]; then
            echo known
            echo "fuzz $label: known finding, waiting for its fix: $reason ($problem)"
            grep -E "ERROR: |runtime error|^ +#[0-9]+ " "$log" | head -n 16 || true
        else
            echo fail
            echo "fuzz $label: FAILED, $problem (log $log, inputs kept in $artifacts)"
            tail -n 60 "$log"
        fi
    } > "$results/$run"
}

parallel=${TVX_JOBS:-$(nproc)}
names=()
for entry in "${targets[@]}"; do
    read -r name exe seed count shards rest <<< "$entry"
    for (( shard = 1; shard <= shards; ++shard )); do
        # A run's name: the target's, with the shard's number where there are several.
        run=$name
        [ "$shards" -gt 1 ] && run=$name.$shard
        names+=("$run")
        while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
            wait -n || true
        done
        # shellcheck disable=SC2086
        run_target "$run" "$name" "$exe" "$seed" "$count" "$shards" "$shard" $rest &
    done
done
wait

failed=0
passed=0
known=0
for name in "${names[@]}"; do
    verdict=$(head -n 1 "$results/$name" 2>/dev/null || echo fail)
    if [ -s "$results/$name" ]; then
        tail -n +2 "$results/$name"
    else
        echo "fuzz $name: FAILED, its run left no verdict (log $logs/$name.log)"
    fi
    case "$verdict" in
        pass) passed=$((passed + 1)) ;;
        known) known=$((known + 1)) ;;
        *) failed=$((failed + 1)) ;;
    esac
done

if [ "$failed" -ne 0 ]; then
    echo "fuzzing: $failed of ${#names[@]} runs found a fault"
    exit 1
fi
echo "fuzzing: $passed runs of ${#targets[@]} targets without finding, $known with a known finding"
