#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the program alone (no tests, no benchmarks: ./test.sh builds those) in a Release
# build in build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQL_BENCH=OFF > /dev/null
cmake --build build --target qinglan-sfx -j"$(nproc)"
exec build/qinglan-sfx "$@"
