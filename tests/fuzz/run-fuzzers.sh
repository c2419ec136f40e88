#!/usr/bin/env bash
# Runs every fuzz target of the readers for a bounded number of inputs, starting
# from the seed corpus that tvx_fuzz_seeds writes. A crash, a hang, a memory blow-up
# or a sanitizer report fails the run; the input that did it is kept in
# BUILD/fuzz-artifacts and the log's end (with the stack) is printed.
#   tests/fuzz/run-fuzzers.sh BUILD_FOLDER [RUNS]
# BUILD_FOLDER is the sanitizer build (cmake -DTVX_SANITIZE=ON with clang) in which
# the target tvx_fuzzers has been built.
set -euo pipefail

build=$(cd "${1:?usage: run-fuzzers.sh BUILD_FOLDER [RUNS]}" && pwd)
runs=${2:-${TVX_FUZZ_RUNS:-20000}}

seeds="$build/fuzz-seeds"
work="$build/fuzz-work"
artifacts="$build/fuzz-artifacts"
logs="$build/fuzz-logs"
rm -rf "$seeds" "$work"
mkdir -p "$work" "$artifacts" "$logs"

"$build/tests/fuzz/tvx_fuzz_seeds" "$seeds"

# name, executable, seed folder, largest input, libFuzzer's memory limits
targets=(
    "tree-file    tests/fuzz/tvx_fuzz_tree_file      tree  4096  -rss_limit_mb=2048 -malloc_limit_mb=512"
    "patch-xml    tests/fuzz/tvx_fuzz_patch_xml      patch 16384 -rss_limit_mb=2048 -malloc_limit_mb=512"
    "state-chunk  tests/fuzz/tvx_fuzz_state_chunk    state 16384 -rss_limit_mb=2048 -malloc_limit_mb=512"
    "cpt-archive  tools/cptwriter/tvx_cpt_fuzzer     cpt   16384 -rss_limit_mb=512 -malloc_limit_mb=64"
)

failed=0
passed=0
for entry in "${targets[@]}"; do
    read -r name exe seed maxlen limits <<< "$entry"
    mkdir -p "$work/$name"
    log="$logs/$name.log"
    # -seed fixes the mutation order so a run can be repeated exactly. New inputs
    # land in the work folder; the seeds stay as written.
    # shellcheck disable=SC2086
    if "$build/$exe" -runs="$runs" -seed=1 -max_len="$maxlen" -timeout=20 $limits \
            -artifact_prefix="$artifacts/$name-" -print_final_stats=1 \
            "$work/$name" "$seeds/$seed" > "$log" 2>&1; then
        echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs, no finding"
        passed=$((passed + 1))
    else
        echo "fuzz $name: FAILED (log $log, inputs kept in $artifacts)"
        tail -n 60 "$log"
        failed=$((failed + 1))
    fi
done

if [ "$failed" -ne 0 ]; then
    echo "fuzzing: $failed of $((passed + failed)) targets found a fault"
    exit 1
fi
echo "fuzzing: $passed targets, no finding"
