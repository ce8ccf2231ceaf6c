#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Idle cost of the real program with nothing playing: its own CPU share and the sound server's extra (the pipewire
daemon's share above what it uses with no client of ours), with the native PipeWire output (the board's microphone on,
with a real microphone to pass through and nobody recording, and off) and with the SDL output, window shown and
hidden (F10), in one run.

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


def our_pipewire():
    """The pipewire daemon of this XDG_RUNTIME_DIR (other servers may run on the machine)."""
    want = os.environ.get("XDG_RUNTIME_DIR", "").encode()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() != "pipewire":
                    continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = dict(kv.split(b"=", 1) for kv in f.read().split(b"\0") if b"=" in kv)
        except OSError:
            continue
        if env.get(b"XDG_RUNTIME_DIR") == want:
            return int(pid)
    sys.exit("no pipewire daemon for this XDG_RUNTIME_DIR: start the test services")


def share(pids, seconds):
    """CPU % of each pid over the window."""
    before = [cpu_seconds(p) for p in pids]
    time.sleep(seconds)
    return [100.0 * (cpu_seconds(p) - b) / seconds for p, b in zip(pids, before)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    server = our_pipewire()
    (baseline,) = share([server], min(args.seconds, 20))
    print(f"pipewire daemon alone: {baseline:.2f} %   (windows of {args.seconds:.0f} s after the idle delay)")
    folder = tempfile.mkdtemp(prefix="qlsfx-idle-")
    microphone = FakeMicrophone("idle-real-mic", 440, folder)  # a real microphone the board could pass through
    print(f"{'output':<10} {'mic':<4} {'window':<7} {'program':>8} {'server +':>9} {'total':>7}")
    for output, mic in (("pipewire", "on"), ("pipewire", "off"), ("sdl", "-")):
        p = Program(env={"QLAUDIO_OUTPUT": output})
        p.env.pop("SDL_AUDIODRIVER", None)
        with open(p.settings, "wb") as f:
            f.write(f"[设置]\r\n通道=1\r\n[麦克风]\r\n开启={int(mic == 'on')}\r\n".encode("gbk"))
        p.start()
        time.sleep(IDLE_DELAY + SETTLE)
        for window in ("shown", "hidden"):
            if window == "hidden":
                key_press("F10")
                time.sleep(SETTLE)
            own, daemon = share([p.process.pid, server], args.seconds)
            extra = max(0.0, daemon - baseline)
            print(f"{output:<10} {mic:<4} {window:<7} {own:>7.2f}% {extra:>8.2f}% {own + extra:>6.2f}%", flush=True)
        p.process.terminate()
        p.process.wait(timeout=10)
        p.stop()
    microphone.unplug()


if __name__ == "__main__":
    main()
