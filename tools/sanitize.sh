#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test suite under the sanitizers, on the test services that are already running (QL_SERVICES_READY=1 from
# `source tools/test-services.sh start`):
#   asan: AddressSanitizer, LeakSanitizer and UBSan build in build-asan, every test;
#   tsan: ThreadSanitizer build in build-tsan, the tests labelled "concurrency" (only their executables are built).
#   tools/sanitize.sh [asan] [tsan]     (both when none is named; extra ctest arguments in QL_CTEST_ARGS)
# Reports in tests/sanitizer-suppressions/ hide findings in system libraries only, never in the project's code.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
supp=$root/tests/sanitizer-suppressions
jobs=${QL_JOBS:-$(nproc)}

if [ "${QL_SERVICES_READY:-0}" != 1 ] && [ "${QL_NO_SERVICES:-0}" != 1 ]; then
    echo "sanitize: start the test services first: source tools/test-services.sh start; export QL_SERVICES_READY=1" >&2
    exit 2
fi

phases=("$@")
[ ${#phases[@]} -gt 0 ] || phases=(asan tsan)

# The executables of the tests labelled "concurrency".
tsan_targets=(board_tests audiolib_tests audiolib_sndfile_tests playback_tests hotkeys_tests traylinks_tests decor_test app_warm_up_tests soak)

configure() { # build-dir sanitizers bench
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQL_WERROR="${QL_WERROR:-OFF}" "-DQL_SANITIZE=$2" \
        -DQL_BENCH="$3" > "$1.configure.log" 2>&1 || { cat "$1.configure.log" >&2; return 1; }
}

run_asan() {
    configure build-asan "address;undefined" OFF
    cmake --build build-asan -j"$jobs"
    # Ten closes in flight instead of fifty: the sanitizers look for faults, the plain run for rare timing.
    # The sanitizer's dlopen() interceptor loses the program's run path, so the board library is named here. The clip
    # check loads the library into python, where the runtime could not come first; the plain run covers it.
    LD_LIBRARY_PATH="$root/build-asan${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    QL_SHUTDOWN_STARTS=${QL_SHUTDOWN_STARTS:-10} \
    ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1" \
    LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp" \
        ctest --test-dir build-asan --output-on-failure --timeout 600 -E '^assets_clip_attack$' ${QL_CTEST_ARGS:-}
}

run_tsan() {
    configure build-tsan thread ON
    local available=() target known
    # Read the list once: `grep -q` on a live pipe would end it early and, under pipefail, drop the target.
    known=$(cmake --build build-tsan --target help)
    for target in "${tsan_targets[@]}"; do
        # A folder that is not part of this checkout has no target; its tests are not registered either.
        if grep -qx "\.\.\. $target" <<< "$known"; then
            available+=("$target")
        fi
    done
    cmake --build build-tsan -j"$jobs" --target "${available[@]}"
    # The suite builds only part of the project here; tests of unbuilt executables are not labelled.
    # Qt's image and font plugins may start a thread in a forked child before it execs; that is not ours to judge here.
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:ignore_noninstrumented_modules=1:suppressions=$supp/tsan.supp" \
        ctest --test-dir build-tsan --output-on-failure --timeout 600 -L concurrency ${QL_CTEST_ARGS:-}
}

status=0
for phase in "${phases[@]}"; do
    case "$phase" in
        asan | tsan) ;;
        *) echo "sanitize: unknown phase $phase (asan or tsan)" >&2; exit 2 ;;
    esac
    start=$(date +%s)
    "run_$phase" || status=1
    echo "sanitize: $phase took $(($(date +%s) - start)) s"
done
exit $status
