#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, starts the test services (X server, PipeWire with three null sinks, a tray
# host) and runs every test. Extra arguments go to ctest (e.g. ./test.sh -R audiolib).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh --test
build=${QL_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQL_WERROR="${QL_WERROR:-OFF}" ${QL_CMAKE_ARGS:-} > /dev/null
cmake --build "$build" -j"$(nproc)"

started_services=0
if [ "${QL_SERVICES_READY:-0}" != 1 ]; then
    source tools/test-services.sh start
    started_services=1
fi
cleanup() { if [ $started_services = 1 ]; then tools/test-services.sh stop; fi; }
trap cleanup EXIT
export QL_SERVICES_READY=1
ctest --test-dir "$build" --output-on-failure --timeout 300 "$@"
