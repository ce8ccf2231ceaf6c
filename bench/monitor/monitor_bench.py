#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The monitor output: how far apart the same effect starts on the picked output and on the monitor, for the board
with either output library, and for the Windows board under Wine (two WASAPI streams, --wine), beside what a user
would do without it: a loopback from the picked output's monitor into the headphones (pw-loopback, the sound server's
"listen to this device"). The two sides are the two channels of one recording stream, each linked to one sink's
monitor port: both are filled in the same graph cycles, so their sample positions compare directly.

Usage (on the test services of tools/test-services.sh; for --wine, after `source tools/wine-env.sh start`):
    QL_PROGRAM=build/qinglan-sfx bench/monitor/monitor_bench.py [--plays 20] [--wine build-windows/qinglan-sfx.exe]"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "microphone"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "windows"))
from harness import Program, run, wait_for  # noqa: E402
from microphone_bench import QUANTUM, RATE, TwoPortRecorder, onsets, pairs, summary, write_wav  # noqa: E402

PICKED, MONITOR = "sink2", "sink3"


def settings(effect, monitor, picked="通道=2"):
    text = f"[设置]\r\n{picked}\r\n[音效]\r\n按钮1={effect}\r\n"
    if monitor:
        text += "[监听]\r\n通道名称=Loopback Three\r\n"
    return text.encode("gbk")


def skew(p, plays, rng, folder, play=None):
    """Plays the effect `plays` times (by default `--play 1` to the running board) and returns the monitor's onsets
    minus the picked output's."""
    def ask_board():
        subprocess.run([p.exe, "--play", "1"], env=p.env, check=True, capture_output=True, timeout=30)

    play = play or ask_board

    play()  # the output runs from here on
    recorder = TwoPortRecorder(f"{PICKED}:monitor_FL", f"{MONITOR}:monitor_FL", folder)
    for _ in range(plays):
        time.sleep(0.4 + rng.random() * 0.02)
        play()
    time.sleep(0.5)
    picked, monitor = recorder.result()
    return summary(*pairs(onsets(picked), onsets(monitor)))


def wine_row(exe, effect, plays, rng, folder):
    """The Windows board under Wine: WASAPI streams on the same two sinks (through Wine's PulseAudio driver)."""
    import test_program  # noqa: E402 (the Windows tests' program driver)
    test_program.PROGRAM = exe
    p = test_program.WineProgram()
    try:
        # The pick by name, as the Windows list names the sink; the effect on Wine's drive Z:.
        with open(p.settings, "wb") as f:
            f.write(settings("Z:" + effect.replace("/", "\\"), True, "通道名称=Headset (USB) [2]"))
        p.start()
        time.sleep(1.0)
        def ask_board():
            subprocess.run(["wine", p.exe, "--play", "1"], check=True, capture_output=True, timeout=30)

        print(f"{'board under Wine, monitor output (two WASAPI streams)':60s} " +
              skew(p, plays, rng, folder, ask_board), flush=True)
    finally:
        p.stop()

    # The peer beside the program: one thread writing both endpoints in the same pass.
    peer = subprocess.Popen(["wine", os.path.join(os.path.dirname(exe), "wasapi_two_outputs.exe"), "Headset (USB) [2]",
                             "Loopback Three"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        assert peer.stdout.readline().startswith("ready"), "wasapi_two_outputs did not start"

        def ask_peer():
            peer.stdin.write("p\n")
            peer.stdin.flush()
            peer.stdout.readline()

        print(f"{'(peer) under Wine, one thread writing both endpoints':60s} " +
              skew(None, plays, rng, folder, ask_peer), flush=True)
    finally:
        peer.stdin.close()
        peer.wait(timeout=30)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--plays", type=int, default=20)
    parser.add_argument("--wine", help="the Windows build's qinglan-sfx.exe, run under Wine on the same sinks")
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="qlsfx-monitor-bench-")
    rng = random.Random(31)
    effect = os.path.join(folder, "effect.wav")
    t = numpy.arange(RATE // 5) / RATE
    write_wav(effect, 2, numpy.repeat(0.25 * numpy.cos(2 * numpy.pi * 1000 * t), 2))

    run("pw-metadata", "-n", "settings", "0", "clock.force-quantum", str(QUANTUM))
    print(f"PipeWire graph at {RATE} Hz, quantum {QUANTUM} frames; the monitor's onset − the picked output's, in "
          f"samples")
    print(f"{'':60s} {'min':>5s} {'median':>7s} {'max':>5s}")
    try:
        for output in ("pipewire", "sdl"):
            p = Program(env={"QLAUDIO_OUTPUT": output})
            p.env.pop("SDL_AUDIODRIVER", None)
            try:
                with open(p.settings, "wb") as f:
                    f.write(settings(effect, True))
                p.start()
                time.sleep(1.0)
                print(f"{'board, monitor output (' + output + ' output)':60s} " + skew(p, args.plays, rng, folder),
                      flush=True)
            finally:
                p.stop()

        if args.wine:
            wine_row(args.wine, effect, args.plays, rng, folder)

        p = Program(env={"QLAUDIO_OUTPUT": "pipewire"})
        loopback = subprocess.Popen(["pw-loopback", "--capture-props", f"stream.capture.sink=true target.object={PICKED}",
                                     "--playback-props", f"target.object={MONITOR}", "-l", "5"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            with open(p.settings, "wb") as f:
                f.write(settings(effect, False))
            p.start()
            assert wait_for(lambda: "pw-loopback" in run("pw-link", "-l").stdout), "the loopback is not linked"
            time.sleep(1.0)
            print(f"{'(peer) no monitor, a loopback of the picked output':60s} " + skew(p, args.plays, rng, folder))
        finally:
            p.stop()
            loopback.terminate()
            loopback.wait(timeout=10)
    finally:
        run("pw-metadata", "-n", "settings", "0", "clock.force-quantum", "0")


if __name__ == "__main__":
    main()
