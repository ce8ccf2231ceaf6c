#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the Windows program with mingw-w64 into build-windows/. libmpg123 (pinned version) and GoogleTest are
# built once from Debian's source packages into a cache outside the build tree (QL_WINDOWS_DEPS, default
# ~/.cache/qinglan-sfx/mingw-w64), so a rerun only builds what changed in the tree. The build also writes the release
# files beside the program: qinglan-sfx-<version>-win64.zip and the installer qinglan-sfx-<version>-setup.exe.
# Usage: tools/build-windows.sh [--test]   --test also runs the Windows tests under Wine (tools/wine-env.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
host=x86_64-w64-mingw32
mpg123_version=1.31.2
jobs=${QL_JOBS:-2}
export QL_WINDOWS_DEPS=${QL_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/qinglan-sfx/mingw-w64}
prefix=$QL_WINDOWS_DEPS
run_tests=0
for arg in "$@"; do
    case "$arg" in
        --test) run_tests=1 ;;
        *) echo "build-windows: unknown option $arg" >&2; exit 2 ;;
    esac
done

tools/install-deps.sh --windows
started=$SECONDS
mkdir -p "$prefix/src"

# libmpg123, the decoder of the audio library, linked statically into it.
if [ "$(cat "$prefix/mpg123.version" 2>/dev/null)" != "$mpg123_version" ]; then
    echo "== libmpg123 $mpg123_version from Debian's source package"
    work=$(mktemp -d "$prefix/src/mpg123.XXXXXX")
    (
        cd "$work"
        # apt checks each file against the signed index; the mirror may lack the upstream signature file (.asc),
        # which is all that fails then, and dpkg-source stops when anything it needs is missing.
        apt-get source --download-only -qq mpg123 || echo "build-windows: unpacking what apt fetched"
        dsc=$(ls mpg123_*.dsc)
        case "$dsc" in
            mpg123_"$mpg123_version"-*) ;;
            *) echo "build-windows: Debian serves $dsc, this build wants mpg123 $mpg123_version" >&2; exit 1 ;;
        esac
        dpkg-source --no-check -x "$dsc" src >/dev/null
        cd src
        ./configure -q --host=$host CC=$host-gcc-posix --prefix="$prefix" --enable-static --disable-shared >../build.log
        # The library alone, not the player programs and their output modules.
        make -s -j"$jobs" src/libmpg123/libmpg123.la >>../build.log 2>&1 || { tail -20 ../build.log >&2; exit 1; }
        make -s install-includeHEADERS install-nodist_includeHEADERS >>../build.log
        install -D -m 644 src/libmpg123/.libs/libmpg123.a "$prefix/lib/libmpg123.a"
    )
    rm -rf "$work"
    echo "$mpg123_version" > "$prefix/mpg123.version"
fi

# GoogleTest for the unit tests, from Debian's googletest sources.
if [ ! -e "$prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
    echo "== GoogleTest from /usr/src/googletest"
    cmake -S /usr/src/googletest -B "$prefix/src/googletest-build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF >/dev/null
    cmake --build "$prefix/src/googletest-build" -j"$jobs" >/dev/null
    cmake --install "$prefix/src/googletest-build" >/dev/null
    rm -rf "$prefix/src/googletest-build"
fi
echo "== dependencies ready ($((SECONDS - started)) s)"

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DQL_WERROR="${QL_WERROR:-OFF}" "${launcher[@]}" >/dev/null
cmake --build build-windows -j"$jobs"
echo "== built build-windows/ ($((SECONDS - started)) s)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
if [ -e build-windows/qinglan-sfx.exe ]; then
    ls -l build-windows/qinglan-sfx.exe "build-windows/qinglan-sfx-$version-win64.zip" "build-windows/qinglan-sfx-$version-setup.exe"
else
    echo "== no qinglan-sfx.exe in this tree: no zip or installer"
fi

if [ "$run_tests" = 1 ]; then
    source tools/wine-env.sh start
    trap 'tools/wine-env.sh stop' EXIT
    ctest --test-dir build-windows --output-on-failure
    echo "== Windows tests done ($((SECONDS - started)) s)"
fi
