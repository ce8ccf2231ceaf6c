#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The services the tests meet as a user's desktop would have them: an X server (Xvfb), a private session bus with
# PipeWire, WirePlumber and pipewire-pulse and three null sinks, and a tray host (trayer).
#
#   source tools/test-services.sh start   # starts what is not already there and exports its environment
#   tools/test-services.sh stop           # stops what start started
#
# Everything lives under QL_SERVICES_DIR (default /tmp/qlsfx-services), so it never touches a real session.

ql_services_dir=${QL_SERVICES_DIR:-/tmp/qlsfx-services}
ql_display=${QL_TEST_DISPLAY:-:91}

ql_wait_for() { # seconds command...
    local tries=$(($1 * 20)); shift
    while ! "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ $tries -gt 0 ] || return 1
        sleep 0.05
    done
}

ql_services_start() {
    mkdir -p "$ql_services_dir"
    if [ -f "$ql_services_dir/env" ] && (. "$ql_services_dir/env" && xdpyinfo >/dev/null 2>&1 && pactl info >/dev/null 2>&1); then
        . "$ql_services_dir/env"
        echo "test services: already running ($ql_services_dir)"
        return 0
    fi
    ql_services_stop >/dev/null 2>&1 || true
    mkdir -p "$ql_services_dir"/{run,cfg,state,home}
    chmod 700 "$ql_services_dir/run"
    local pids="$ql_services_dir/pids"
    : > "$pids"

    export DISPLAY=$ql_display
    Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp > "$ql_services_dir/xvfb.log" 2>&1 &
    local xvfb=$!
    echo $xvfb >> "$pids"
    ql_wait_for 10 xdpyinfo || { echo "test services: Xvfb did not start" >&2; return 1; }
    # Another X server already on that display answers xdpyinfo too; the tests must not press keys on it.
    sleep 0.2
    kill -0 $xvfb 2>/dev/null || { echo "test services: display $DISPLAY is taken (set QL_TEST_DISPLAY)" >&2; return 1; }

    export XDG_RUNTIME_DIR=$ql_services_dir/run XDG_CONFIG_HOME=$ql_services_dir/cfg
    export XDG_STATE_HOME=$ql_services_dir/state HOME=$ql_services_dir/home
    dbus-daemon --session --fork --address="unix:path=$XDG_RUNTIME_DIR/bus" --print-pid >> "$pids"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
    # WirePlumber needs the session bus; PipeWire must be up before either of the others.
    pipewire > "$ql_services_dir/pipewire.log" 2>&1 &
    echo $! >> "$pids"
    ql_wait_for 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" || { echo "test services: PipeWire did not start" >&2; return 1; }
    wireplumber > "$ql_services_dir/wireplumber.log" 2>&1 &
    echo $! >> "$pids"
    pipewire-pulse > "$ql_services_dir/pipewire-pulse.log" 2>&1 &
    echo $! >> "$pids"
    export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
    ql_wait_for 10 pactl info || { echo "test services: pipewire-pulse did not answer" >&2; return 1; }
    # pw-cli keeps a description whole; pactl's null-sink module would cut it at the first space.
    local i desc
    for i in 1 2 3; do
        case $i in
            1) desc="Speakers One" ;;
            2) desc="Headset (USB) [2]" ;;
            3) desc="Loopback Three" ;;
        esac
        pw-cli create-node adapter "{ factory.name=support.null-audio-sink node.name=sink$i node.description=\"$desc\" media.class=Audio/Sink object.linger=true audio.position=[FL FR] }" >/dev/null
    done
    ql_wait_for 10 sh -c 'pactl list short sinks | grep -q sink3' || { echo "test services: null sinks missing" >&2; return 1; }
    pactl set-default-sink sink1 || true

    # A tray host at the top right, as a desktop panel would have it.
    trayer --edge top --align right --widthtype request --height 32 --SetDockType true --transparent false \
        > "$ql_services_dir/trayer.log" 2>&1 &
    echo $! >> "$pids"

    cat > "$ql_services_dir/env" <<ENV
export DISPLAY=$DISPLAY XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR XDG_CONFIG_HOME=$XDG_CONFIG_HOME XDG_STATE_HOME=$XDG_STATE_HOME
export HOME=$HOME DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS PULSE_SERVER=$PULSE_SERVER
ENV
    echo "test services: started (X $DISPLAY, PipeWire in $XDG_RUNTIME_DIR, sinks: $(pactl list short sinks | cut -f2 | tr '\n' ' '))"
}

ql_services_stop() {
    local pids="$ql_services_dir/pids"
    if [ -f "$pids" ]; then
        tac "$pids" | while read -r pid; do kill "$pid" 2>/dev/null || true; done
        sleep 0.3
        tac "$pids" | while read -r pid; do kill -9 "$pid" 2>/dev/null || true; done
    fi
    rm -rf "$ql_services_dir"
}

case "${1:-}" in
    start) ql_services_start ;;
    stop) ql_services_stop ;;
    *) echo "usage: source tools/test-services.sh start | tools/test-services.sh stop" >&2 ;;
esac
