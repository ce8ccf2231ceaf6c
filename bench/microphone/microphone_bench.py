#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The board's microphone, each figure beside its peer in one run:
- an effect's onset in the board's microphone vs in the listening output: the samples between them;
- an impulse into the real microphone seen in the board's microphone vs in the real microphone itself;
- the idle CPU of the board and the sound server (pipewire, wireplumber, pipewire-pulse), the microphone on with
  nobody recording vs off.
The two sides of each delay are the two channels of one recording stream, each channel linked to one port: both are
filled in the same graph cycles, so their sample positions compare directly, whatever the recorder's own latency.

Usage (on the test services of tools/test-services.sh):
    QL_PROGRAM=build/qinglan-sfx bench/microphone/microphone_bench.py [--plays 20] [--seconds 30]"""
import argparse
import os
import random
import signal
import struct
import subprocess
import sys
import tempfile
import time
import wave

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "idle_cost"))
from harness import Program, run, wait_for  # noqa: E402
from idle_cost import SERVER, measure, share, sound_server  # noqa: E402
from test_microphone import MIC, FakeMicrophone  # noqa: E402

RATE = 48000
QUANTUM = 256
ONSET = 0.01  # −40 dBFS
GAP = RATE // 20  # an onset follows at least 50 ms of silence


class TwoPortRecorder:
    """One pw-record stream whose left channel records `left` and right channel `right` (ports "node:port")."""

    def __init__(self, left, right, folder):
        self.path = os.path.join(folder, "two-ports.wav")
        name = "ql-bench-recorder"
        self.proc = subprocess.Popen(["pw-record", "--target", "0", "--latency", str(QUANTUM), "--rate", str(RATE),
                                      "--format", "f32", "--channels", "2", "--channel-map", "FL,FR", "-P",
                                      f"{{ node.name={name} node.autoconnect=false }}", self.path],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        assert wait_for(lambda: f"{name}:input_FR" in run("pw-link", "-i").stdout), "the recorder has no ports"
        run("pw-link", left, f"{name}:input_FL")
        run("pw-link", right, f"{name}:input_FR")
        time.sleep(0.5)  # linked and running before anything is measured

    def result(self):
        """Both channels as float arrays."""
        self.proc.send_signal(signal.SIGINT)
        self.proc.wait(timeout=10)
        with open(self.path, "rb") as f:
            data = f.read()
        # A float WAV (which the wave module does not read): find the data chunk.
        at = 12
        while data[at:at + 4] != b"data":
            at += 8 + struct.unpack_from("<I", data, at + 4)[0]
        samples = numpy.frombuffer(data[at + 8:], dtype=numpy.float32)
        samples = samples[:len(samples) // 2 * 2].reshape(-1, 2)
        return samples[:, 0], samples[:, 1]


def onsets(samples):
    """Sample positions where the signal passes ONSET after at least GAP quiet samples, from the recording's second
    half-second on (while it starts, the board links the real microphone to the recorded source)."""
    loud = numpy.flatnonzero(numpy.abs(samples) > ONSET)
    loud = loud[loud > RATE // 2]
    if len(loud) == 0:
        return []
    return [int(loud[0])] + [int(b) for a, b in zip(loud, loud[1:]) if b - a > GAP]


def pairs(reference, measured):
    """For each onset of the reference, the measured one that follows it within half a second: the delays in samples,
    and how many reference onsets had none."""
    delays, missed = [], 0
    for r in reference:
        near = [m - r for m in measured if -GAP < m - r < RATE // 2]
        if near:
            delays.append(min(near, key=abs))
        else:
            missed += 1
    return delays, missed


def summary(delays, missed):
    if not delays:
        return f"none seen ({missed} missed)"
    d = sorted(delays)
    text = f"{d[0]:5d} {d[len(d) // 2]:7d} {d[-1]:5d}   n={len(d)}"
    return text + (f", {missed} missed" if missed else "")


def write_wav(path, channels, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes((numpy.clip(frames, -1, 1) * 32767).astype("<i2").tobytes())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--plays", type=int, default=20, help="plays of the effect while the output runs")
    parser.add_argument("--seconds", type=float, default=30, help="each idle window")
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="qlsfx-mic-bench-")
    rng = random.Random(22)

    # An effect that is loud from its first sample, and a real microphone that says one-sample clicks at random
    # places within the graph's cycles.
    effect = os.path.join(folder, "effect.wav")
    t = numpy.arange(RATE // 5) / RATE
    write_wav(effect, 2, numpy.repeat(0.25 * numpy.cos(2 * numpy.pi * 1000 * t), 2))
    clicks = os.path.join(folder, "clicks.wav")
    feed = numpy.zeros(RATE * 120)
    for second in range(1, 120):
        feed[second * RATE + rng.randrange(RATE // 2)] = 0.5
    write_wav(clicks, 1, feed)

    run("pw-metadata", "-n", "settings", "0", "clock.force-quantum", str(QUANTUM))
    microphone = FakeMicrophone("bench-real-mic", None, folder, sound=clicks)
    p = Program(env={"QLAUDIO_OUTPUT": "pipewire"})
    p.env.pop("SDL_AUDIODRIVER", None)
    try:
        with open(p.settings, "wb") as f:
            f.write(f"[音效]\r\n按钮1={effect}\r\n[麦克风]\r\n真实麦克风={microphone.name}\r\n".encode("gbk"))
        p.start()
        assert wait_for(lambda: run("pw-link", "-o").stdout.count(f"{MIC}:capture_") == 2), "no board's microphone"
        output = run("pactl", "get-default-sink").stdout.strip()

        def cli(*words):
            subprocess.run([p.exe, *words], env=p.env, check=True, capture_output=True, timeout=10)

        print(f"PipeWire graph at {RATE} Hz, quantum {QUANTUM} frames (one cycle = {QUANTUM} samples, "
              f"{1000 * QUANTUM / RATE:.2f} ms); delays in samples, min / median / max")
        print(f"{'':72s} {'min':>5s} {'median':>7s} {'max':>5s}")

        recorder = TwoPortRecorder(f"{microphone.name}:capture_FL", f"{MIC}:capture_FL", folder)
        time.sleep(11)
        real, board = recorder.result()
        print(f"{'click: in the board microphone − in the real microphone':72s} "
              + summary(*pairs(onsets(real), onsets(board))))

        cli("--mute")  # the effect alone in the board's microphone from here on
        rows = (("in the output (its sink's monitor)", f"{output}:monitor_FL", args.plays, 0.4),
                ("at the board's output stream", "qinglan-sfx:output_FL", args.plays, 0.4),
                ("in the output, first play after idle", f"{output}:monitor_FL", 5, 4.0))
        for name, port, plays, pause in rows:
            cli("--play", "1")  # the output runs from here on, or idles again during the first pause
            recorder = TwoPortRecorder(port, f"{MIC}:capture_FL", folder)
            for _ in range(plays):
                time.sleep(pause + rng.random() * 0.02)
                cli("--play", "1")
            time.sleep(0.5)
            heard, board = recorder.result()
            print(f"{'effect: in the board microphone − ' + name:72s} "
                  + summary(*pairs(onsets(heard), onsets(board))))
        p.process.terminate()
        p.process.wait(timeout=10)
    finally:
        p.stop()
        microphone.unplug()
        run("pw-metadata", "-n", "settings", "0", "clock.force-quantum", "0")

    # Idle: a real microphone that sleeps until recorded, as a real one does.
    server = sound_server()
    sleeping = FakeMicrophone("bench-idle-mic", None, folder)
    try:
        baseline = sum(share(server, min(args.seconds, 20)))
        print(f"\nidle CPU, % of a core over {args.seconds:.0f} s, window hidden, nothing playing "
              f"(sound server alone: {baseline:.2f} %)")
        print(f"{'':34s} {'board':>7s} {'server +':>9s} {'total':>7s}")
        for mic, name in (("on", "microphone on, nobody recording"), ("off", "  (peer) microphone off")):
            for _, own, extra in measure("pipewire", mic, ("hidden",), args.seconds, server, baseline):
                print(f"{name:34s} {own:6.2f}% {extra:8.2f}% {own + extra:6.2f}%", flush=True)
    finally:
        sleeping.unplug()
    print(f"(server: {' + '.join(SERVER)})")


if __name__ == "__main__":
    main()
