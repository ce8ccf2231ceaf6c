#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The audio library as a Windows DLL under Wine, on the test services' PipeWire: its output list (every sink by its
description, the default first: Wine's own "PulseAudio" endpoint, which follows the server's default) and sound heard
on the sink that was picked, captured from that sink's monitor while the other sinks stay silent.

usage: test_wasapi_output.py LIST_DEVICES_EXE PLAY_CLIP_EXE FIXTURE_DIR
"""
import array
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import wave

SINKS = {"sink1": "Speakers One", "sink2": "Headset (USB) [2]", "sink3": "Loopback Three"}  # sink1: the default


def wine(*args, **kwargs):
    return subprocess.run(["wine", *args], capture_output=True, timeout=60, **kwargs)


def list_outputs(exe):
    out = wine(exe)
    lines = out.stdout.decode("utf-8", "replace").splitlines()
    rows = [line.split("\t") for line in lines if line.strip()]
    return [(int(r[0]), r[1] == "default", r[2]) for r in rows]


def capture(monitor, seconds, into):
    """Raw s16le stereo 48 kHz from monitor; parec is ended by head -c so that nothing it buffered is lost."""
    size = 48000 * 4 * seconds
    cmd = f"parec --latency-msec=10 -d {monitor} --format=s16le --rate=48000 --channels=2 --raw | head -c {size}"
    into["data"] = subprocess.run(["sh", "-c", cmd], capture_output=True, timeout=seconds + 30).stdout


def peak(raw):
    samples = array.array("h")
    samples.frombytes(raw[: len(raw) // 2 * 2])
    return max((abs(s) for s in samples), default=0)


def heard_on(play_exe, device, clip, sinks, how):
    captures = {sink: {} for sink in sinks}
    threads = [threading.Thread(target=capture, args=(f"{sink}.monitor", 4, captures[sink])) for sink in sinks]
    for t in threads:
        t.start()
    played = wine(play_exe, str(device), clip, *how)
    for t in threads:
        t.join()
    if played.returncode != 0:
        raise AssertionError(f"play_clip {device} {clip} failed: {played.stderr.decode(errors='replace')}")
    return {sink: peak(captures[sink]["data"]) for sink in sinks}


def main():
    list_exe, play_exe, fixtures = sys.argv[1:4]
    if not os.environ.get("PULSE_SERVER"):
        print("PULSE_SERVER is not set: this test needs the PipeWire of tools/test-services.sh", file=sys.stderr)
        return 1
    failures = []
    subprocess.run(["pactl", "set-default-sink", "sink1"], check=True)

    outputs = list_outputs(list_exe)
    print("outputs:", outputs)
    names = [name for _, _, name in outputs]
    for description in SINKS.values():
        if names.count(description) != 1:
            failures.append(f"{description!r} listed {names.count(description)} times in {names}")
    if not outputs or not outputs[0][1] or any(d for _, d, _ in outputs[1:]):
        failures.append("the default output is not first, or not the only default")

    def number_of(description):
        return next((number for number, _, name in outputs if name == description), None)

    with tempfile.TemporaryDirectory() as tmp:
        tone = os.path.join(tmp, "tone.wav")
        with wave.open(tone, "wb") as w:  # 0.5 s of a 440 Hz square wave at half scale, 16-bit stereo 44.1 kHz
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(44100)
            frames = array.array("h")
            for i in range(22050):
                v = 16000 if (i // 50) % 2 else -16000
                frames.extend((v, v))
            w.writeframes(frames.tobytes())
        mp3 = os.path.join(fixtures, "mpeg1_stereo_44k.mp3")
        mp3_file = os.path.join(tmp, "笑声 一.mp3")  # a name the ANSI code page may not hold: the path goes as UTF-8
        shutil.copyfile(mp3, mp3_file)
        # (what, output, file, the sink that must hear it, play_clip's way in). A picked output goes by its
        # description: Wine may number its outputs in another order in the next process.
        picked = SINKS["sink2"] if number_of(SINKS["sink2"]) else None
        cases = [("mp3 clip from memory on the picked output", picked, mp3, "sink2", []),
                 ("wav file on the picked output", picked, tone, "sink2", []),
                 ("mp3 file from disk on the picked output", picked, mp3_file, "sink2", ["disk"]),
                 ("mp3 clip on output 1, the default", 1, mp3, "sink1", [])]
        for label, number, clip, sink, how in cases:
            if number is None:
                continue
            peaks = heard_on(play_exe, number, clip, list(SINKS), how)
            print(f"{label}: peaks {peaks}")
            if peaks[sink] < 1000:
                failures.append(f"{label}: not heard on {sink} (peak {peaks[sink]})")
            if any(peaks[other] > 100 for other in SINKS if other != sink):
                failures.append(f"{label}: heard on another output too ({peaks})")

    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
