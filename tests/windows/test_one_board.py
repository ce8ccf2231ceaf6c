#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""One board per session and the command line, under Wine as a user meets them: a board running from a folder of its
own, then qinglan-sfx.exe started again (the Start-menu entry, a stream deck button) with and without an action, its
exit status and what it prints, the sound heard on the test services' default sink, and the windows left.

usage: test_one_board.py PROGRAM_EXE
"""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import test_program  # noqa: E402
from harness import Capture, wait_for  # noqa: E402
from test_program import WineProgram, focus_by_click, run, windows_titled  # noqa: E402

NO_BOARD = "no sound board is running in this session"
# A capture runs from before the command to past its sound: under Wine on a busy machine a start alone takes seconds.
HEARD_WITHIN = 10


def shown(wid):
    return "IsViewable" in run("xwininfo", "-id", wid, check=False).stdout


def focused_window():
    return run("xdotool", "getwindowfocus", check=False).stdout.strip()


class OneBoardTest(unittest.TestCase):
    def setUp(self):
        run("pactl", "set-default-sink", "sink1")
        self.board = WineProgram()
        self.addCleanup(self.board.stop)

    def command(self, *args, timeout=30):
        """qinglan-sfx.exe started with args as a stream deck or a script starts it: its status, stdout, stderr."""
        started = time.time()
        done = subprocess.run(["wine", self.board.exe, *args], cwd=self.board.folder, capture_output=True,
                              timeout=timeout)
        self.seconds = time.time() - started
        return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")

    def test_without_a_board_actions_say_so(self):
        for args in (["--play", "1"], ["--stop"], ["--list"], ["--show"]):
            with self.subTest(args=args):
                status, out, err = self.command(*args)
                self.assertEqual((status, out), (1, ""), err)
                self.assertIn(NO_BOARD, err)
        self.assertFalse(windows_titled(), "an action starts no board")
        status, out, err = self.command("--help")
        self.assertEqual(status, 0, err)
        self.assertIn("--play N|CAPTION", out)
        self.assertNotIn("--mic", out, "the usage names only what the Windows board does")

    def test_actions_reach_the_running_board(self):
        self.board.start()
        capture = Capture("sink1", HEARD_WITHIN)
        status, out, err = self.command("--play", "1")
        self.assertEqual((status, out, err), (0, "", ""))
        self.assertLess(self.seconds, 10)
        self.assertGreater(capture.peak(), 1000, "--play 1 is heard on the default output")

        status, _, err = self.command("--stop")
        self.assertEqual(status, 0, err)
        time.sleep(0.2)
        self.assertLess(Capture("sink1", 1).peak(), 100, "--stop silences it")

        capture = Capture("sink1", HEARD_WITHIN)
        status, _, err = self.command("--play", "段子笑声")
        self.assertEqual(status, 0, err)
        self.assertGreater(capture.peak(), 1000, "a caption without its key plays its button")
        self.command("--stop")

        status, out, err = self.command("--list")
        self.assertEqual(status, 0, err)
        lines = out.splitlines()
        self.assertEqual(len(lines), 90, out)
        self.assertEqual(lines[0], "1\t段子笑声F5", "UTF-8 on a redirected output, whatever the code page")
        self.assertEqual([int(line.split("\t")[0]) for line in lines], list(range(1, 91)))

        # (arguments, status, a piece of stderr): bad input is refused by this process, or by the board for a caption
        for args, expected, says in ((["--play", "99"], 2, "There is no sound button 99"),
                                     (["--play", "没有这个按钮"], 2, "No sound button has the caption"),
                                     (["--play"], 2, "Missing value"),
                                     (["--bogus"], 2, "Unknown option 'bogus'"),
                                     (["--mic=on"], 2, "Linux board")):
            with self.subTest(args=args):
                status, out, err = self.command(*args)
                self.assertEqual((status, out), (expected, ""), err)
                self.assertIn(says, err)
                self.assertIn("Usage:", err)
        self.assertEqual(len(windows_titled()), 1, "the actions started no second board")
        self.assertEqual(self.board.close(), 0)

    def test_second_start_shows_and_raises_the_running_board(self):
        self.board.start()
        wid = self.board.window[0]
        notepad = subprocess.Popen(["wine", "notepad.exe"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (notepad.kill(), notepad.wait()))
        pads = []
        self.assertTrue(wait_for(lambda: pads.extend(run("xdotool", "search", "--name", "Notepad|记事本",
                                                         check=False).stdout.split()) or pads, 30))

        # (how the board was left, how to leave it so, whether Wine shows it taking the keyboard): hidden by --toggle,
        # minimised, and behind another program that has the keyboard. Wine moves the X focus to a window that is
        # restored, not to one that only asks for the foreground: that is for a real Windows to show (README).
        def hide():
            self.assertEqual(self.command("--toggle")[0], 0)
            self.assertTrue(wait_for(lambda: not shown(wid)), "--toggle hides the window")

        def minimise():
            # The minimise box of the caption, which Wine draws itself without a window manager.
            info = run("xwininfo", "-id", wid).stdout
            x = int(info.split("Absolute upper-left X:")[1].split()[0])
            y = int(info.split("Absolute upper-left Y:")[1].split()[0])
            run("xdotool", "mousemove", str(x + self.window_size(wid)[0] - 47), str(y + 11), "click", "1")
            self.assertTrue(wait_for(lambda: self.window_size(wid)[1] < 100), "not minimised")

        def behind():
            time.sleep(0.5)
            focus_by_click(pads[-1])

        for case, leave, focused in (("hidden", hide, False), ("minimised", minimise, True),
                                     ("behind notepad", behind, False)):
            with self.subTest(case=case):
                leave()
                focus_by_click(pads[-1])
                second = subprocess.run(["wine", self.board.exe], cwd=self.board.folder, capture_output=True,
                                        timeout=30)
                self.assertEqual(second.returncode, 0, second.stderr.decode("utf-8", "replace"))
                self.assertTrue(wait_for(lambda: shown(wid) and self.window_size(wid)[1] > 400), "shown, full size")
                if focused:
                    self.assertTrue(wait_for(lambda: focused_window() == str(int(wid, 0))), "the board has the keyboard")
                self.assertEqual(len(windows_titled()), 1, "one window stays")
        self.assertIsNone(self.board.process.poll(), "the first board still runs")
        self.assertEqual(self.board.close(), 0)

    def test_two_starts_at_once_leave_one_board(self):
        starts = [subprocess.Popen(["wine", self.board.exe], cwd=self.board.folder, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL) for _ in range(2)]
        self.addCleanup(lambda: [p.kill() or p.wait() for p in starts])
        self.assertTrue(wait_for(lambda: any(p.poll() is not None for p in starts), 40), "neither start ended")
        ended = next(p for p in starts if p.poll() is not None)
        self.assertEqual(ended.returncode, 0, "the later start handed over and ended")
        board = next(p for p in starts if p is not ended)
        time.sleep(1)
        self.assertIsNone(board.poll(), "the board runs on")
        self.assertEqual(len(windows_titled()), 1, "one window")
        self.board.process = board
        self.board.log = open(os.devnull, "wb")
        self.board.window = self.board.wait_window()
        self.assertEqual(self.board.close(), 0)

    @staticmethod
    def window_size(wid):
        info = run("xwininfo", "-id", wid, check=False).stdout
        if "Width:" not in info:
            return 0, 0
        return int(info.split("Width:")[1].split()[0]), int(info.split("Height:")[1].split()[0])


def main():
    test_program.PROGRAM = sys.argv[1]
    return test_program.run_cases()


if __name__ == "__main__":
    sys.exit(main())
