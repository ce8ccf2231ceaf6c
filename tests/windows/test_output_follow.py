#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Windows audio library under Wine when the picked output is unplugged and plugged back, as USB and Bluetooth
headsets are every day: the PipeWire null sink "Headset (USB) [2]" of the test services removed and made again with
pw-cli while a process holds it open, idle and while playing. The next play is heard on the default output while the
pick is away, and on the pick again once it is back, under the number it had.

usage: test_output_follow.py PLAY_REQUESTS_EXE
"""
import array
import os
import subprocess
import sys
import tempfile
import time
import unittest
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import (SINKS, Capture, create_null_sink, destroy_sink, loud, node_id,  # noqa: E402
                     sink_names, wait_for, wait_for_sinks)

PICK = SINKS["sink2"]
IDLE = 3.6  # the library stops its stream after 3 s of silence


def square_wave(path, seconds):
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(44100)
        frames = array.array("h")
        for i in range(int(44100 * seconds)):
            v = 12000 if (i // 50) % 2 else -12000
            frames.extend((v, v))
        w.writeframes(frames.tobytes())


class Player:
    """play_requests under Wine with the pick open: requests on its standard input, answers on its output."""

    def __init__(self, exe, output, sound):
        self.proc = subprocess.Popen(["wine", exe, output, sound], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, encoding="utf-8")
        self.ready = self.proc.stdout.readline()

    def ask(self, what, until):
        self.proc.stdin.write(what + "\n")
        self.proc.stdin.flush()
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line or line.strip() in until:
                return lines, line.strip()
            lines.append(line.rstrip("\n"))

    def outputs(self):
        lines, _ = self.ask("l", ("listed",))
        return {line.split("\t")[1]: int(line.split("\t")[0]) for line in lines if "\t" in line}

    def heard_on(self, seconds=2.0):
        """Plays and tells which sinks carry the sound."""
        captures = captures_for(seconds)
        _, answer = self.ask("p", ("played", "refused"))
        heard = loud_sinks(captures)
        self.stop()
        return answer, heard

    def stop(self):
        self.proc.stdin.write("s\n")
        self.proc.stdin.flush()

    def close(self):
        self.proc.stdin.close()
        try:
            return self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            return None


def present(sink):
    try:
        return node_id(sink) is not None
    except ValueError:  # pw-dump caught objects while they changed
        return True


def unplug(sink):
    """Removes the sink at once, as a headset pulled out, also while a stream plays on it."""
    subprocess.run(["pw-cli", "destroy", str(node_id(sink))], check=True, capture_output=True, timeout=10)
    if not wait_for(lambda: not present(sink), 10):
        raise AssertionError(f"{sink} did not go")


def revive_wireplumber():
    """WirePlumber 0.4.13 ends when a sink goes away under a stream, as a headset pulled out while it plays does: the
    test services get one again (its pid added to theirs, so that stopping them stops it)."""
    services = os.environ.get("QL_SERVICES_DIR")
    if not services:
        return
    with open(os.path.join(services, "pids")) as pids:
        for pid in pids.read().split():
            try:
                with open(f"/proc/{pid}/comm") as comm:
                    if comm.read().strip() == "wireplumber":
                        return
            except OSError:
                pass
    with open(os.path.join(services, "wireplumber.log"), "ab") as log:
        revived = subprocess.Popen(["wireplumber"], stdout=log, stderr=log, start_new_session=True)
    with open(os.path.join(services, "pids"), "a") as pids:
        pids.write(f"{revived.pid}\n")
    wait_for(lambda: subprocess.run(["pactl", "set-default-sink", "sink1"], capture_output=True).returncode == 0, 10)


def restore_sinks():
    """The shared sinks back in the order the test services made them, sink1 the default."""
    revive_wireplumber()
    if not present("sink2"):
        create_null_sink("sink2", PICK)
    if sink_names() != list(SINKS):
        destroy_sink("sink3")
        create_null_sink("sink3", SINKS["sink3"])
        wait_for_sinks(list(SINKS))
    subprocess.run(["pactl", "set-default-sink", "sink1"], check=True)


def captures_for(seconds):
    """Recordings of every sink there now (parec would record another one for a sink that is not there)."""
    return {sink: Capture(sink, seconds) for sink in SINKS if present(sink)}


def loud_sinks(captures):
    return {sink for sink, capture in captures.items() if loud(capture.rms())}


class OutputFollow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.environ.get("PULSE_SERVER"):
            raise unittest.SkipTest("PULSE_SERVER is not set: this test needs the PipeWire of tools/test-services.sh")
        subprocess.run(["pactl", "set-default-sink", "sink1"], check=True)
        cls.tmp = tempfile.TemporaryDirectory()
        cls.sound = os.path.join(cls.tmp.name, "tone.wav")
        square_wave(cls.sound, 8.0)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        self.player = Player(sys.argv[1], PICK, self.sound)
        self.addCleanup(restore_sinks)
        self.addCleanup(self.player.close)
        self.assertTrue(self.player.ready.startswith("ready"), self.player.ready)
        outputs = self.player.outputs()
        self.assertIn(PICK, outputs, "the library did not list the test services' sinks (is Wine that slow?)")
        self.number = outputs[PICK]
        self.assertEqual(self.player.heard_on(), ("played", {"sink2"}))

    def test_unplugged_while_idle_then_back(self):
        time.sleep(IDLE)
        destroy_sink("sink2")  # suspended first, as an idle headset is: WirePlumber then stays up
        self.assertEqual(self.player.heard_on(), ("played", {"sink1"}), "heard on the default meanwhile")
        # Wine 8 neither tells a process of endpoints that come and go nor enumerates them afresh in it, so the list
        # keeps the pick here (the numbering rule is unit-tested; Windows is in the README's list before a release).
        create_null_sink("sink2", PICK)
        time.sleep(IDLE)
        self.assertEqual(self.player.outputs().get(PICK), self.number, "listed under its number")
        self.assertEqual(self.player.heard_on(), ("played", {"sink2"}), "heard on the pick again")
        self.assertEqual(self.player.close(), 0)

    def test_unplugged_while_playing_then_back(self):
        self.player.ask("p", ("played",))
        time.sleep(0.5)
        unplug("sink2")
        time.sleep(0.3)
        self.assertEqual(loud_sinks(captures_for(1.5)), {"sink1"},
                         "the rest of the sound goes on on the default")
        self.player.stop()

        create_null_sink("sink2", PICK)
        time.sleep(IDLE)
        self.assertEqual(self.player.heard_on(), ("played", {"sink2"}), "heard on the pick again")
        self.assertEqual(self.player.close(), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
