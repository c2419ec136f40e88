#!/usr/bin/env bash
# Shows that the leak suppressions hide only what they name. Runs the hosting test
# program's two leak probes with the sanitizer stage's leak options: loading our LV2
# (lilv reads every installed bundle and leaks what cmake/lsan-suppressions.txt
# lists) must pass; the same with a block of ours lost must fail, and the report must
# name the function of ours that allocated it.
#   leak-check.sh HOST_TEST_PROGRAM SUPPRESSIONS_FILE
set -uo pipefail

program=${1:?usage: leak-check.sh HOST_TEST_PROGRAM SUPPRESSIONS_FILE}
suppressions=${2:?usage: leak-check.sh HOST_TEST_PROGRAM SUPPRESSIONS_FILE}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0:use_tls=0"

run_probe() {
    "$program" --gtest_also_run_disabled_tests --gtest_filter="LeakProbe.DISABLED_$1" 2>&1
}

status=0

if ! out=$(run_probe LoadsOurLv2); then
    echo "FAIL: loading our LV2 reports a leak the suppressions do not cover:"
    echo "$out" | tail -60
    status=1
elif grep -q "LeakSanitizer" <<< "$out"; then
    echo "FAIL: LeakSanitizer reported something while loading our LV2:"
    echo "$out" | tail -60
    status=1
else
    echo "ok: loading our LV2 passes with the suppressions"
fi

if out=$(run_probe LoadsOurLv2AndLosesABlockOfOurs); then
    echo "FAIL: a block of ours that was lost did not fail the run:"
    echo "$out" | tail -40
    status=1
elif ! grep -q "detected memory leaks" <<< "$out" || ! grep -q "allocateAndForget" <<< "$out"; then
    echo "FAIL: the run failed, but not with a leak report naming our function:"
    echo "$out" | tail -40
    status=1
else
    echo "ok: a leak of ours fails the run and is named: $(grep -m1 -o 'in tvxtest::allocateAndForget[^ ]*' <<< "$out")"
fi

exit $status
