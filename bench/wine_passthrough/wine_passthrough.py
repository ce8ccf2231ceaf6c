#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The real microphone passed through into the picked output on Windows, under Wine, each figure beside its peer in
one run:
- a click said into the real microphone, heard on the picked output: the board vs a minimal WASAPI capture-to-render
  loop (bench/wine_passthrough/capture_loop_reference.cpp) on the same endpoints;
- the idle cost with nothing playing, window shown: the board without a microphone passed through (as it starts until
  one is picked), with one passed through, with it muted, and the minimal loop; the Windows process, the wineserver
  and the sound server's extra over the server alone, in % of one core.
The two sides of the delay are the two channels of one PipeWire recording stream, one linked to the real microphone's
port and one to the picked output's monitor port: both are filled in the same graph cycles.

Usage (on the test services of tools/test-services.sh and tools/wine-env.sh, after tools/build-windows.sh):
    bench/wine_passthrough/wine_passthrough.py [--seconds 20] [--program build-windows/qinglan-sfx.exe]
                                               [--reference build-windows/capture_loop_reference.exe]"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "bench", "microphone"))
sys.path.insert(0, os.path.join(ROOT, "bench", "idle_cost"))
sys.path.insert(0, os.path.join(ROOT, "bench", "wine_idle"))
from harness import SINKS, run, wait_for  # noqa: E402
from idle_cost import share, sound_server  # noqa: E402
from microphone_bench import RATE, TwoPortRecorder, onsets, pairs, write_wav  # noqa: E402
from test_microphone import FakeMicrophone  # noqa: E402
from wine_idle import cpu_seconds, prefix_pids  # noqa: E402

CABLE = "sink2"
SETTLE = 6  # start-up ended, the output idle or running steadily


def ms(samples):
    return 1000.0 * samples / RATE


def delay_row(name, delays, missed):
    if not delays:
        return f"{name:44s} none seen ({missed} missed)"
    d = sorted(delays)
    text = f"{name:44s} {ms(d[0]):6.1f} {ms(d[len(d) // 2]):7.1f} {ms(d[-1]):6.1f}   n={len(d)}"
    return text + (f", {missed} missed" if missed else "")


class Board:
    """The board from a folder of its own, on the cable, with `section` as its [麦克风] lines."""

    def __init__(self, exe, folder, section):
        self.folder = tempfile.mkdtemp(dir=folder)
        self.exe = os.path.join(self.folder, "qinglan-sfx.exe")
        shutil.copy2(exe, self.exe)
        with open(os.path.join(self.folder, "配置.ini"), "wb") as f:
            f.write(f"[设置]\r\n通道=99\r\n通道名称={SINKS[CABLE]}\r\n[麦克风]\r\n{section}".encode("gbk"))
        self.process = subprocess.Popen(["wine", self.exe], cwd=self.folder, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        assert wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "YY主持"],
                                               capture_output=True).returncode == 0, 60), "no board window"
        self.pid = prefix_pids("qinglan-sfx.exe")[0]

    def stop(self):
        self.process.kill()
        self.process.wait()
        time.sleep(2)  # its window and streams gone before the next one


class Reference:
    def __init__(self, exe):
        self.process = subprocess.Popen(["wine", exe, SINKS[CABLE]], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        assert self.process.stdout.readline().strip() == "ready", "the reference loop did not start"
        self.pid = prefix_pids("capture_loop_reference")[0]

    def stop(self):
        self.process.kill()
        self.process.wait()
        time.sleep(1)


def idle_cost(pid, seconds, server, baseline):
    """% of one core: the Windows process, the wineserver, and the sound server above its own baseline."""
    wineserver = prefix_pids("wineserver")[0]
    before = (cpu_seconds(pid), cpu_seconds(wineserver))
    sound = sum(share(server, seconds))
    after = (cpu_seconds(pid), cpu_seconds(wineserver))
    own, wine = (100 * (b - a) / seconds for a, b in zip(before, after))
    return own, wine, sound - baseline


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=20, help="each idle window")
    parser.add_argument("--program", default=os.path.join(ROOT, "build-windows", "qinglan-sfx.exe"))
    parser.add_argument("--reference", default=os.path.join(ROOT, "build-windows", "capture_loop_reference.exe"))
    args = parser.parse_args()
    if not os.environ.get("WINEPREFIX") or not os.environ.get("PULSE_SERVER"):
        print("wine_passthrough: run under tools/test-services.sh and tools/wine-env.sh", file=sys.stderr)
        return 1
    folder = tempfile.mkdtemp(prefix="qlsfx-passthrough-bench-")
    rng = random.Random(31)
    clicks = os.path.join(folder, "clicks.wav")
    feed = numpy.zeros(RATE * 120)
    for second in range(1, 120):
        feed[second * RATE + rng.randrange(RATE // 2)] = 0.5
    write_wav(clicks, 1, feed)
    run("pactl", "set-default-sink", "sink1")
    microphone = FakeMicrophone("bench-real-mic", None, folder, sound=clicks)
    run("pactl", "set-default-source", microphone.name)
    server = sound_server()
    try:
        print(f"a click said into the real microphone, heard on the picked output ({SINKS[CABLE]}), ms")
        print(f"{'':44s} {'min':>6s} {'median':>7s} {'max':>6s}")
        for name, make in (("board, passed through", lambda: Board(args.program, folder, "混入真实麦克风=1\r\n")),
                           ("(peer) minimal WASAPI capture-to-render loop", lambda: Reference(args.reference))):
            peer = make()
            try:
                time.sleep(3)
                recorder = TwoPortRecorder(f"{microphone.name}:capture_FL", f"{CABLE}:monitor_FL", folder)
                time.sleep(16)
                said, heard = recorder.result()
                print(delay_row(name, *pairs(onsets(said), onsets(heard))), flush=True)
            finally:
                peer.stop()

        baseline = sum(share(server, min(args.seconds, 10)))
        print(f"\nidle, nothing playing, window shown, {args.seconds:g} s each: % of one core "
              f"(sound server alone: {baseline:.2f} %)")
        print(f"{'':44s} {'program':>8s} {'wineserver':>11s} {'server +':>9s} {'total':>7s}")
        rows = (("board, no microphone passed through", lambda: Board(args.program, folder, "")),
                ("board, microphone passed through", lambda: Board(args.program, folder, "混入真实麦克风=1\r\n")),
                ("board, passed through and muted",
                 lambda: Board(args.program, folder, "混入真实麦克风=1\r\n静音=1\r\n")),
                ("(peer) minimal capture-to-render loop", lambda: Reference(args.reference)))
        for name, make in rows:
            peer = make()
            try:
                time.sleep(SETTLE)
                own, wine, sound = idle_cost(peer.pid, args.seconds, server, baseline)
                print(f"{name:44s} {own:8.2f} {wine:11.2f} {sound:9.2f} {own + wine + sound:7.2f}", flush=True)
            finally:
                peer.stop()
    finally:
        microphone.unplug()
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
