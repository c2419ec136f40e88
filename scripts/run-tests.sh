#!/usr/bin/env bash
# Builds everything in Debug (so assertions are live) and runs every test; then
# runs the unit and hosting tests again built with AddressSanitizer and
# UndefinedBehaviorSanitizer, the concurrency stress test built with
# ThreadSanitizer, the fuzz targets of the readers for a bounded number of inputs,
# the installation (staged from the Debug build with DESTDIR, its Standalone and
# plug-ins started from the stage, and the Debian package made, installed into a
# private root, removed and checked by lintian), and the benchmark of a Release
# build without link-time optimisation (build-release-nolto), which fails the run
# only when the plug-in allocates on the rendering thread or a workload plays
# nothing (its timings are kept in build-release-nolto/benchmark-results.txt,
# never judged; the figures of record come from the optimised build-release).
# TVX_SKIP_SANITIZERS=1, TVX_SKIP_TSAN=1, TVX_SKIP_FUZZ=1, TVX_SKIP_INSTALL=1 or
# TVX_SKIP_BENCHMARK=1 leave a stage out. Every stage prints its wall time and the
# processor time it took (user + system, of all its processes), and the run ends
# with a table of both; processor time over the number of cores is roughly what a
# stage needs on a smaller machine. Builds and test runs use every core (TVX_JOBS=N uses N).
set -euo pipefail
cd "$(dirname "$0")/.."

stage_report=()
times_file=$(mktemp)
# User + system time of this shell's finished child processes so far, into cpu_now
# (`times` must run in this shell, not in a subshell, to see them).
cpu_seconds() {
    times > "$times_file"
    cpu_now=$(tail -n 1 "$times_file" |
              awk '{ n = 0; for (i = 1; i <= NF; ++i) { split($i, p, "m"); n += p[1] * 60 + p[2] } printf "%.0f", n }')
}
print_stage_report() {
    [ ${#stage_report[@]} -gt 0 ] || return 0
    echo "== stage times (wall, processor) =="
    printf '%s\n' "${stage_report[@]}"
}
trap 'print_stage_report; rm -f "$times_file"' EXIT
# stage NAME COMMAND...: runs one stage and records its times.
stage() {
    local name=$1
    shift
    local start cpu_start status=0 line
    start=$(date +%s)
    cpu_seconds
    cpu_start=$cpu_now
    "$@" || status=$?
    cpu_seconds
    line=$(printf '%-18s %5d s wall %6d s cpu%s' "$name" $(( $(date +%s) - start )) \
                  $(( cpu_now - cpu_start )) "$([ $status -eq 0 ] || echo "  FAILED ($status)")")
    echo "== $line"
    stage_report+=("$line")
    return $status
}

# A run started again below, with the installed plug-in hidden, has its packages
# already: the first start checked them.
[ "${TVX_LV2_FOLDERS_HIDDEN:-0}" = 1 ] || stage deps bash scripts/install-deps.sh

# JUCE's LV2 host reads the system's LV2 folders whatever it is told, and takes an
# installed copy of the plug-in in place of the bundle a test names: the LV2 tests
# would measure the installed plug-in, not this build. After scripts/render-demo.sh
# (which installs it) the run hides those folders behind empty ones in a mount
# namespace of its own, so the installed plug-in stays in place for the desktop;
# where that cannot be done (not root, no unshare) it says how to remove the copy.
installed_lv2=()
for folder in "${HOME:-/root}/.lv2" /usr/local/lib/lv2 /usr/lib/lv2; do
    [ -e "$folder/Tarnovex3.lv2" ] && installed_lv2+=("$folder")
done
if [ ${#installed_lv2[@]} -gt 0 ]; then
    if [ "${TVX_LV2_FOLDERS_HIDDEN:-0}" != 1 ] && [ "$(id -u)" -eq 0 ] &&
       unshare --mount --propagation private true 2>/dev/null; then
        echo "Tarnovex3 is installed in ${installed_lv2[*]}: the tests run with those folders hidden from them."
        exec unshare --mount --propagation private env TVX_LV2_FOLDERS_HIDDEN=1 bash -c \
            'for f in "${@:2}"; do mount -t tmpfs tvx-hidden "$f" || exit 1; done; exec bash "$1"' \
            _ "$0" "${installed_lv2[@]}"
    fi
    echo "Tarnovex3 is installed in ${installed_lv2[*]}, which hides the build's LV2 bundle from the tests."
    echo "Remove it first: bash scripts/uninstall.sh (after scripts/render-demo.sh) or apt remove tarnovex3."
    exit 1
fi

jobs=${TVX_JOBS:-$(nproc)}
# On a machine with fewer than four cores the heavy stages scale down instead of
# running the same work twice: the concurrency stress test runs only in its
# ThreadSanitizer stage (not again under AddressSanitizer), and the benchmark
# renders each case once instead of taking the median of three runs.
small_machine=0
[ "$(nproc)" -lt 4 ] && small_machine=1
# The factory bank's renders and their contact sheet run in the debug stage only
# (the sanitizers would play the same audio at several times the cost); loading
# every factory patch through the library runs under them as well. The LV2 instance
# tests (lilv driving the bundle, an idle instance's processor share) run in the debug
# stage only: the sanitizers' own cost would be measured as the instance's.
sanitizer_targets=(TarnovexEngineTests TarnovexTests TarnovexHostTests TarnovexStressTests TarnovexFactoryBankTests)
# The layer probes only compile a file against each layer's include paths: the
# debug stage proves them, and there is nothing for a sanitizer to watch.
sanitizer_skip=('GuiTests\..*' StandaloneStartsAndQuits 'HostedEditor\..*' 'HostedTableEditor\..*'
                TarnovexArtworkTests_NOT_BUILT TarnovexLv2InstanceTests_NOT_BUILT
                'FactoryBank\.Render\..*' 'FactoryBank\.Sheet' 'Layers\..*')
# The longest sweeps (every note's pitch, every filter type's response and
# resonance peak, a note's pitch through the processor: 1,070 of the 3,760 seconds
# the sanitizer stage's tests took, added up, on 8 cores) play over and over the
# DSP that the kernel-form, lane and hosting tests run under the sanitizers too;
# they check pitch and shape, which the debug stage checks, so they run there only.
sanitizer_skip+=('VoicePitch\.EveryNoteFrom24To108WithinOneCent' 'FilterResponse\.ResonancePeaksAtTheTableFrequency'
                 'FilterResponseThroughThePlugin\.EveryTypeHasItsShapeAtTheTableCorner'
                 'SynthRender\.ANoteSoundsAtItsPitchThroughTheProcessor')
# The bank's control and chord checks compare spectra, which the debug stage checks.
sanitizer_skip+=('FactoryBank\.Controls\..*' 'FactoryBank\.Chords')
benchmark_runs=3
if [ $small_machine = 1 ]; then
    benchmark_runs=1
    if [ "${TVX_SKIP_TSAN:-0}" != 1 ]; then
        sanitizer_targets=(TarnovexEngineTests TarnovexTests TarnovexHostTests TarnovexFactoryBankTests)
        sanitizer_skip+=('ConcurrencyStress\..*' TarnovexStressTests_NOT_BUILT)
    fi
    # The same render after prepare and beside another instance, for every setting,
    # runs in the debug stage only here.
    sanitizer_skip+=('RepeatableRender\..*')
fi
sanitizer_exclude="^($(IFS='|'; echo "${sanitizer_skip[*]}"))\$"
# (A stage that is a function runs with errexit off: its steps chain with &&.)
build_debug() { cmake -S . -B build-debug -G Ninja -DCMAKE_BUILD_TYPE=Debug && cmake --build build-debug -j "$jobs"; }
stage "debug build" build_debug
stage "debug tests" ctest --test-dir build-debug -j "$jobs" --output-on-failure --timeout 600 -LE '^install$'
if [ "${TVX_SKIP_INSTALL:-0}" != 1 ]; then
    stage install ctest --test-dir build-debug -j "$jobs" --output-on-failure --timeout 600 -L '^install$' --no-tests=error
fi

if [ "${TVX_SKIP_SANITIZERS:-0}" != 1 ] || [ "${TVX_SKIP_FUZZ:-0}" != 1 ]; then
    stage "sanitizer config" cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTVX_SANITIZE=ON \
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
    stage "sanitizer build" cmake --build build-sanitize -j "$jobs" --target "${sanitizer_targets[@]}"
    # The editor, hosted-editor and Standalone tests (under Xvfb) and the artwork tests
    # (which draw the whole archive) are not built in this folder.
    stage "sanitizer tests" ctest --test-dir build-sanitize -j "$jobs" --output-on-failure --timeout 900 \
          -E "$sanitizer_exclude"
fi

if [ "${TVX_SKIP_TSAN:-0}" != 1 ]; then
    # Only the stress test is built in this folder: the product's library with JUCE,
    # and one test program. Any race report fails the test (exit status 66 and the
    # test's failure pattern). The address space is laid out without randomisation,
    # which the sanitizer's fixed memory map needs on kernels with wide ASLR.
    build_tsan() {
        cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTVX_SANITIZE_THREAD=ON \
              -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ &&
            cmake --build build-tsan -j "$jobs" --target TarnovexStressTests
    }
    stage "tsan build" build_tsan
    fixed_layout=()
    if setarch "$(uname -m)" -R true 2>/dev/null; then
        fixed_layout=(setarch "$(uname -m)" -R)
    fi
    stage "tsan tests" env TSAN_OPTIONS="suppressions=$PWD/cmake/tsan-suppressions.txt:second_deadlock_stack=1:exitcode=66" \
        "${fixed_layout[@]}" \
        ctest --test-dir build-tsan -R '^ConcurrencyStress\.' --no-tests=error --output-on-failure --timeout 900
fi

if [ "${TVX_SKIP_FUZZ:-0}" != 1 ]; then
    stage "fuzz build" cmake --build build-sanitize -j "$jobs" --target tvx_fuzzers
    stage "fuzz" bash tests/fuzz/run-fuzzers.sh build-sanitize
fi

if [ "${TVX_SKIP_BENCHMARK:-0}" != 1 ]; then
    # Optimised as shipped but without link-time optimisation, whose code generation
    # at every link the compiler cache cannot keep (about 300 s on 8 cores, each
    # run): this stage reads allocations and whether each workload plays, not
    # speed. A folder of its own, so the installed and measured build-release keeps
    # its link-time optimisation.
    build_release() {
        cmake -S . -B build-release-nolto -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTVX_LTO=OFF &&
            cmake --build build-release-nolto -j "$jobs" --target tvx_benchmark
    }
    stage "release build" build_release
    stage benchmark build-release-nolto/tools/benchmark/tvx_benchmark --runs "$benchmark_runs" --seconds 4 --fail-on-alloc \
        --out build-release-nolto/benchmark-results.txt
    # The LV2 build allocates no more than the VST3 one; only the plug-in's own
    # allocations count, not those of the hosting classes around it. (Its storm's
    # timing targets are not comparable: JUCE's LV2 hosting moves other values.)
    stage "benchmark lv2" build-release-nolto/tools/benchmark/tvx_benchmark --plugin build-release-nolto/Tarnovex3_artefacts/Release/LV2/Tarnovex3.lv2 \
        --only poly-128 --only wavetable-128 --only automation-storm --runs 1 --seconds 2 --no-fit --fail-on-alloc \
        --out build-release-nolto/benchmark-results-lv2.txt
fi
