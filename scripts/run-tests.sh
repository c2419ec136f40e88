#!/usr/bin/env bash
# Builds everything in Debug (so assertions are live) and runs every test; then
# runs the unit and hosting tests again built with AddressSanitizer and
# UndefinedBehaviorSanitizer, the concurrency stress test built with
# ThreadSanitizer, the fuzz targets of the readers for a bounded number of inputs,
# and the benchmark of a Release build, which fails the run only when the plug-in
# allocates on the rendering thread (its timings are kept in
# build-release/benchmark-results.txt, never judged).
# TVX_SKIP_SANITIZERS=1, TVX_SKIP_TSAN=1, TVX_SKIP_FUZZ=1 or TVX_SKIP_BENCHMARK=1
# leave a stage out.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build-debug -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build-debug -j "$jobs"
ctest --test-dir build-debug -j "$jobs" --output-on-failure --timeout 600

if [ "${TVX_SKIP_SANITIZERS:-0}" != 1 ] || [ "${TVX_SKIP_FUZZ:-0}" != 1 ]; then
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTVX_SANITIZE=ON \
          -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    # Any report ends the process with a failure; leaks count as well.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    # Thread-local storage is not scanned for references: the leak checker's scan of
    # the dynamic TLS of plug-in modules the host tests load and unload crashes the
    # checker itself at exit. Leaving out a root can only add reports, never hide one.
    export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan-suppressions.txt:print_suppressions=0:use_tls=0"
fi

if [ "${TVX_SKIP_SANITIZERS:-0}" != 1 ]; then
    cmake --build build-sanitize -j "$jobs" --target TarnovexTests TarnovexHostTests TarnovexStressTests
    # The editor and Standalone tests (under Xvfb) are not built in this folder.
    ctest --test-dir build-sanitize -j "$jobs" --output-on-failure --timeout 900 \
          -E '^(GuiTests|StandaloneStartsAndQuits)$'
fi

if [ "${TVX_SKIP_TSAN:-0}" != 1 ]; then
    # Only the stress test is built in this folder: the product's library with JUCE,
    # and one test program. Any race report fails the test (exit status 66 and the
    # test's failure pattern). The address space is laid out without randomisation,
    # which the sanitizer's fixed memory map needs on kernels with wide ASLR.
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTVX_SANITIZE_THREAD=ON \
          -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    cmake --build build-tsan -j "$jobs" --target TarnovexStressTests
    fixed_layout=()
    if setarch "$(uname -m)" -R true 2>/dev/null; then
        fixed_layout=(setarch "$(uname -m)" -R)
    fi
    TSAN_OPTIONS="suppressions=$PWD/cmake/tsan-suppressions.txt:second_deadlock_stack=1:exitcode=66" \
        "${fixed_layout[@]}" \
        ctest --test-dir build-tsan -R '^ConcurrencyStress\.' --no-tests=error --output-on-failure --timeout 900
fi

if [ "${TVX_SKIP_FUZZ:-0}" != 1 ]; then
    cmake --build build-sanitize -j "$jobs" --target tvx_fuzzers
    bash tests/fuzz/run-fuzzers.sh build-sanitize
fi

if [ "${TVX_SKIP_BENCHMARK:-0}" != 1 ]; then
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    cmake --build build-release -j "$jobs" --target tvx_benchmark
    build-release/tools/benchmark/tvx_benchmark --runs 3 --seconds 4 --fail-on-alloc \
        --out build-release/benchmark-results.txt
fi
