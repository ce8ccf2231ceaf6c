#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Idle cost of the real program with nothing playing: its own CPU share and the sound server's extra (what pipewire,
wireplumber and pipewire-pulse use together above what they use with no client of ours), with the native PipeWire
output (the board's microphone on, with a real microphone to pass through and nobody recording, and off) and with the
SDL output, window shown and hidden (F10), in one run. The real microphone sleeps until somebody records it, as a
real one does, so that anything which wakes it or the graph shows in the server's extra.

Usage (on the test services of tools/test-services.sh: DISPLAY, PipeWire, trayer):
    QL_PROGRAM=build/app/qinglan-sfx bench/idle_cost/idle_cost.py [--seconds 60]
Each window is measured after the output's idle delay; figures are % of one core."""
import argparse
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from harness import Program, key_press  # noqa: E402
from test_microphone import FakeMicrophone  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")
IDLE_DELAY = 3  # seconds the native output keeps running after the last sound
SETTLE = 2


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime + stime


SERVER = ("pipewire", "wireplumber", "pipewire-pulse")


def sound_server():
    """The pids of the sound server's daemons of this XDG_RUNTIME_DIR (other servers may run on the machine)."""
    want = os.environ.get("XDG_RUNTIME_DIR", "").encode()
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
            if name not in SERVER:
                continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = dict(kv.split(b"=", 1) for kv in f.read().split(b"\0") if b"=" in kv)
        except OSError:
            continue
        if env.get(b"XDG_RUNTIME_DIR") == want:
            found[name] = int(pid)
    missing = [name for name in SERVER if name not in found]
    if missing:
        sys.exit(f"no {', '.join(missing)} for this XDG_RUNTIME_DIR: start the test services")
    return [found[name] for name in SERVER]


def share(pids, seconds):
    """CPU % of each pid over the window."""
    before = [cpu_seconds(p) for p in pids]
    time.sleep(seconds)
    return [100.0 * (cpu_seconds(p) - b) / seconds for p, b in zip(pids, before)]


def measure(output, mic, windows, seconds, server, baseline):
    """Starts the board with that output and microphone switch; yields (window, program %, server's extra %) for
    each of windows ("shown", "hidden"), in that order."""
    p = Program(env={"QLAUDIO_OUTPUT": output})
    p.env.pop("SDL_AUDIODRIVER", None)
    with open(p.settings, "wb") as f:
        f.write(f"[设置]\r\n通道=1\r\n[麦克风]\r\n开启={int(mic == 'on')}\r\n".encode("gbk"))
    try:
        p.start()
        time.sleep(IDLE_DELAY + SETTLE)
        for window in windows:
            if window == "hidden":
                key_press("F10")
                time.sleep(SETTLE)
            own, *daemons = share([p.process.pid, *server], seconds)
            yield window, own, max(0.0, sum(daemons) - baseline)
        p.process.terminate()
        p.process.wait(timeout=10)
    finally:
        p.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    server = sound_server()
    folder = tempfile.mkdtemp(prefix="qlsfx-idle-")
    microphone = FakeMicrophone("idle-real-mic", None, folder)  # a real microphone the board could pass through
    baseline = sum(share(server, min(args.seconds, 20)))
    print(f"sound server alone ({' + '.join(SERVER)}): {baseline:.2f} %   "
          f"(windows of {args.seconds:.0f} s after the idle delay)")
    print(f"{'output':<10} {'mic':<4} {'window':<7} {'program':>8} {'server +':>9} {'total':>7}")
    for output, mic in (("pipewire", "on"), ("pipewire", "off"), ("sdl", "-")):
        for window, own, extra in measure(output, mic, ("shown", "hidden"), args.seconds, server, baseline):
            print(f"{output:<10} {mic:<4} {window:<7} {own:>7.2f}% {extra:>8.2f}% {own + extra:>6.2f}%", flush=True)
    microphone.unplug()


if __name__ == "__main__":
    main()
