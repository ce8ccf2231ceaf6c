#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Wine for the Windows tests: a 64-bit prefix of their own made once per run, the zh_CN.UTF-8 locale (code page 936,
# as the program's users have it) compiled into a private LOCPATH, and one persistent wineserver so that each test
# starts in about half a second. Sound goes to the test services' PipeWire when PULSE_SERVER is set.
#
#   source tools/wine-env.sh start   # makes the prefix if needed, exports WINEPREFIX, LOCPATH, LANG, LC_ALL, ...
#   tools/wine-env.sh stop           # stops the wineserver of that prefix
#
# Everything lives under QL_WINE_DIR (default $QL_SERVICES_DIR/wine, else /tmp/qlsfx-wine).

ql_wine_dir=${QL_WINE_DIR:-${QL_SERVICES_DIR:+$QL_SERVICES_DIR/wine}}
ql_wine_dir=${ql_wine_dir:-/tmp/qlsfx-wine}

ql_wine_exports() {
    export WINEPREFIX=$ql_wine_dir/prefix WINEARCH=win64 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
    export LOCPATH=$ql_wine_dir/locale
    # bash itself cannot load a locale from LOCPATH and would say so; the programs it starts can.
    [ -e "$LOCPATH/zh_CN.UTF-8/LC_CTYPE" ] && { export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8; } 2>/dev/null
    return 0
}

ql_wine_start() {
    local started=$SECONDS
    mkdir -p "$ql_wine_dir"
    ql_wine_exports
    if [ ! -e "$LOCPATH/zh_CN.UTF-8/LC_CTYPE" ]; then
        mkdir -p "$LOCPATH"
        localedef -i zh_CN -f UTF-8 "$LOCPATH/zh_CN.UTF-8" || { echo "wine-env: localedef failed" >&2; return 1; }
        ql_wine_exports
    fi
    # A prefix made under another home keeps its shell folders (Documents, Desktop) there: once that home is gone,
    # Wine's file dialog opens in nothing and takes no path. Such a prefix is made afresh.
    if [ -e "$WINEPREFIX/system.reg" ] &&
        [ "$(readlink "$WINEPREFIX/drive_c/users/$(id -un)/Documents")" != "$HOME" ]; then
        wineserver -k 2>/dev/null || true
        rm -rf "$WINEPREFIX"
    fi
    if [ ! -e "$WINEPREFIX/system.reg" ]; then
        wineboot -i >"$ql_wine_dir/wineboot.log" 2>&1
        wineserver -w
        # Without a window manager every hide would wait 2 s for one.
        printf '\n[Software\\\\Wine\\\\X11 Driver]\n"Managed"="N"\n' >>"$WINEPREFIX/user.reg"
        cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
        [ -e "$WINEPREFIX/system.reg" ] || { echo "wine-env: the prefix was not made (see $ql_wine_dir/wineboot.log)" >&2; return 1; }
    fi
    # A persistent server, its output detached.
    wineserver -p </dev/null >/dev/null 2>&1 || true # one may run already
    # Wine's own services (services.exe, winedevice, plugplay, ...) start with the first program and inherit its
    # output; with a persistent server they never end. Started here, with their output detached, they cannot keep a
    # test's output pipe open, which made ctest wait for the first Wine test until its timeout after it had passed.
    wine wineboot </dev/null >/dev/null 2>&1 || { echo "wine-env: Wine did not start in $WINEPREFIX" >&2; return 1; }
    echo "wine-env: prefix ready in $((SECONDS - started)) s ($WINEPREFIX)"
}

ql_wine_stop() {
    ql_wine_exports
    [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
    return 0
}

case "${1:-}" in
    start) ql_wine_start ;;
    stop) ql_wine_stop ;;
    *) echo "usage: source tools/wine-env.sh start | tools/wine-env.sh stop" >&2; return 2 2>/dev/null || exit 2 ;;
esac
