#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Keys pressed by another Windows program as stream decks and macro pads press them (down and up in one SendInput
call, so the key is down for no time at all), while Notepad has the keyboard: every F5 tap is heard from the real
program under Wine, every F4 tap silences it, and Notepad still gets each key (its F5 writes the time into the text).

usage: test_key_taps.py PROGRAM_EXE SEND_TAPS_EXE
"""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_program  # noqa: E402
from test_program import Capture, focus_by_click, run, wait_for  # noqa: E402

SEND_TAPS = ""
TAPS = 10


def tap(key):
    run("wine", SEND_TAPS, key)


def notepad_text_length():
    return int(run("wine", SEND_TAPS, "--text-length").stdout.split()[-1])


class KeyTapsTest(unittest.TestCase):
    def test_every_tap_heard_while_notepad_still_gets_the_key(self):
        run("pactl", "set-default-sink", "sink1")
        board = test_program.WineProgram()
        self.addCleanup(board.stop)
        board.start()

        notepad = subprocess.Popen(["wine", "notepad.exe"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (notepad.kill(), notepad.wait()))
        pads = []
        self.assertTrue(wait_for(lambda: pads.extend(
            run("xdotool", "search", "--name", "Notepad|记事本", check=False).stdout.split()) or pads, 30),
            "notepad did not start")
        time.sleep(0.5)
        focus_by_click(pads[-1])
        length = notepad_text_length()
        self.assertGreaterEqual(length, 0, "no Notepad edit control found")

        for n in range(1, TAPS + 1):
            with self.subTest(tap=n):
                tap("F4")
                capture = Capture("sink1", 0.6)
                self.assertLess(capture.peak(), 100, "an F4 tap silences the board")
                # Starting send_taps under Wine takes a while on a busy machine: the recording runs long enough.
                capture = Capture("sink1", 3)
                tap("F5")
                self.assertGreater(capture.peak(), 1000, "an F5 tap is heard")
                grown = notepad_text_length()
                self.assertGreater(grown, length, "Notepad got the F5 tap too")
                length = grown
        tap("F4")
        self.assertEqual(board.close(), 0)


def main():
    global SEND_TAPS
    test_program.PROGRAM, SEND_TAPS = sys.argv[1:3]
    return test_program.run_cases()


if __name__ == "__main__":
    sys.exit(main())
