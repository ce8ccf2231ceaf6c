#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang (plus AddressSanitizer and UBSan) and runs each for SECONDS (default 30)
# from its seed corpus:  tools/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
tools/install-deps.sh --fuzz
build=${QL_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQL_FUZZ=ON -DQL_BENCH=OFF \
    "-DQL_SANITIZE=address;undefined" > /dev/null
targets=$(sed -n 's/^ql_add_fuzzer(\([a-z_]*\) .*/\1/p' tests/fuzz/CMakeLists.txt)
cmake --build "$build" -j"$(nproc)" --target $targets

corpus_of() {
    case "$1" in
        fuzz_settings_file) echo tests/fuzz/settings-corpus ;;
        fuzz_clip_stream) echo assets/clips ;;
    esac
}
for target in $targets; do
    work=$(mktemp -d)
    echo "== $target for ${seconds}s"
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -detect_leaks=1 \
        "$work" "$(corpus_of "$target")" 2>&1 | grep -E 'stat::number_of_executed_units|stat::peak_rss|ERROR|SUMMARY|Done' || true
    status=${PIPESTATUS[0]}
    rm -rf "$work"
    [ "$status" -eq 0 ] || { echo "$target found a fault (exit $status)"; exit 1; }
done
