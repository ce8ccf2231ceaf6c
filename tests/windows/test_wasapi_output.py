#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The audio library as a Windows DLL under Wine, on the test services' PipeWire: its output list (every sink by its
description, the default first: Wine's own "PulseAudio" endpoint, which follows the server's default) and sound heard
on the sink that was picked, captured from that sink's monitor while the other sinks stay silent. A sound file cut
short on disk while it plays (its disk gone) plays on to its end.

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


def loud_seconds(raw):
    """The time from the first to the last loud sample of a raw s16le stereo 48 kHz capture."""
    samples = array.array("h")
    samples.frombytes(raw[: len(raw) // 4 * 4])
    loud = [i for i in range(0, len(samples), 2) if abs(samples[i]) > 1000]
    return (loud[-1] - loud[0]) / 2 / 48000 if loud else 0.0


def heard_on(play_exe, device, clip, sinks, how, while_playing=None):
    """The peak heard on each sink, and the captures; while_playing runs once play_clip says its stream runs."""
    captures = {sink: {} for sink in sinks}
    threads = [threading.Thread(target=capture, args=(f"{sink}.monitor", 4, captures[sink])) for sink in sinks]
    for t in threads:
        t.start()
    with subprocess.Popen(["wine", play_exe, str(device), clip, *how], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE) as played:
        if while_playing and played.stdout.readline().startswith(b"playing"):
            while_playing()
        try:
            _, err = played.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            played.kill()  # what it started may keep its pipes open: no reading them after
            err = b"timed out"
    for t in threads:
        t.join()
    if played.returncode != 0:
        raise AssertionError(f"play_clip {device} {clip} failed ({played.returncode}): {err.decode(errors='replace')}")
    return {sink: peak(captures[sink]["data"]) for sink in sinks}, {sink: captures[sink]["data"] for sink in sinks}


def square_wave(path, seconds):
    """A 440 Hz square wave at half scale, 16-bit stereo 44.1 kHz."""
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(44100)
        frames = array.array("h")
        for i in range(int(44100 * seconds)):
            v = 16000 if (i // 50) % 2 else -16000
            frames.extend((v, v))
        w.writeframes(frames.tobytes())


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
        square_wave(tone, 0.5)
        cut = os.path.join(tmp, "cut.wav")
        square_wave(cut, 1.5)
        mp3 = os.path.join(fixtures, "mpeg1_stereo_44k.mp3")
        mp3_file = os.path.join(tmp, "笑声 一.mp3")  # a name the ANSI code page may not hold: the path goes as UTF-8
        shutil.copyfile(mp3, mp3_file)
        # (what, output, file, the sink that must hear it, play_clip's way in, what happens to the file while it
        # plays, how many seconds must be heard). A picked output goes by its description: Wine may number its
        # outputs in another order in the next process. Wine maps a file onto the Unix one, so cutting the Unix file
        # short is what a pulled disk does to a mapping of it: the next read of a page past the end faults.
        picked = SINKS["sink2"] if number_of(SINKS["sink2"]) else None
        cases = [("mp3 clip from memory on the picked output", picked, mp3, "sink2", [], None, 0),
                 ("wav file on the picked output", picked, tone, "sink2", [], None, 0),
                 ("mp3 file from disk on the picked output", picked, mp3_file, "sink2", ["disk"], None, 0),
                 ("wav file cut short on disk while it plays", picked, cut, "sink2", [], lambda: os.truncate(cut, 0),
                  1.4),
                 ("mp3 clip on output 1, the default", 1, mp3, "sink1", [], None, 0)]
        for label, number, clip, sink, how, while_playing, seconds in cases:
            if number is None:
                continue
            try:
                peaks, captured = heard_on(play_exe, number, clip, list(SINKS), how, while_playing)
            except AssertionError as e:
                failures.append(f"{label}: {e}")
                continue
            print(f"{label}: peaks {peaks}")
            if peaks[sink] < 1000:
                failures.append(f"{label}: not heard on {sink} (peak {peaks[sink]})")
            if loud_seconds(captured[sink]) < seconds:
                failures.append(f"{label}: heard for {loud_seconds(captured[sink]):.2f} s, not to its end")
            if any(peaks[other] > 100 for other in SINKS if other != sink):
                failures.append(f"{label}: heard on another output too ({peaks})")

    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
