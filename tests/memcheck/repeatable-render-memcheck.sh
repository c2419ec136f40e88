#!/usr/bin/env bash
# Runs the differential render test (fresh, prepared again, after other music) for a
# few seeds under Valgrind's memcheck: any read of uninitialised memory on a
# rendering path fails it. Slow (a few minutes a seed in a Debug build), so it is a
# script rather than a ctest.
#
#   tests/memcheck/repeatable-render-memcheck.sh [TEST_BINARY] [FIRST:COUNT]
#
# Defaults: build-debug/tests/TarnovexTests and seed 1003 (LFOs locked to the host
# tempo). A range needs as many audible seeds as silent ones, as the test does. Exit status 0 clean, 1 on a memcheck error or a test failure,
# 2 when valgrind is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."

binary="${1:-build-debug/tests/TarnovexTests}"
seeds="${2:-1003:1}"
command -v valgrind > /dev/null || { echo "valgrind is not installed" >&2; exit 2; }

export TVX_REPEAT_SEEDS="$seeds"
export TARNOVEX_DATA_ROOT="$(mktemp -d)"
trap 'rm -rf "$TARNOVEX_DATA_ROOT"' EXIT

valgrind --tool=memcheck --error-exitcode=1 --track-origins=yes --undef-value-errors=yes \
         --leak-check=no --show-error-list=yes --suppressions=tests/memcheck/known-outside.supp \
    "$binary" --gtest_filter='RepeatableRender.EverySettingRendersTheSameAfterPrepareAndAfterOtherMusic'
