#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The program's files under Wine, as a Windows user meets them: the audio library left by an older build rewritten
and another maker's kept; a folder that takes no new file (Program Files; here a folder mounted read-only on the Linux
side, which Wine shows the program as write-protected) ending start-up with a box that names it; 配置.ini held by
another Windows program without sharing, for a moment (the pick is written once it lets go) and for good (one box,
nothing lost); and a forced crash leaving a minidump and a line in qinglan-sfx.log.

usage: test_files.py PROGRAM_EXE LIBRARY_DLL FOREIGN_DLL HOLD_EXE
"""
import glob
import os
import subprocess
import sys
import tempfile
import time
import unittest

import test_program
from test_program import CLIENT_H, CLIENT_W, OUTPUT_LIST, WineProgram, dropped_list_shown, run, windows_titled
from harness import key_press, wait_for

LIBRARY = FOREIGN = HOLD = ""


def read(path):
    with open(path, "rb") as f:
        return f.read()


def message_boxes():
    """Windows with the program's title smaller than its main window: its message boxes."""
    return [w for w in windows_titled() if w[1] < CLIENT_W or w[2] < CLIENT_H]


def answer(box):
    """Clicks the box's button 确定, at the middle of its bottom row."""
    wid, width, height = box
    info = run("xwininfo", "-id", wid).stdout
    x = int(info.split("Absolute upper-left X:")[1].split()[0])
    y = int(info.split("Absolute upper-left Y:")[1].split()[0])
    run("xdotool", "mousemove", str(x + width // 2), str(y + height - 27), "click", "1")


class Program(WineProgram):
    """WineProgram with its stderr kept outside its folder (which a test may make read-only) and an environment of
    its own."""

    def __init__(self):
        super().__init__()
        self.outside = tempfile.mkdtemp(prefix="qlsfx-win-out-")
        self.env = dict(os.environ)

    def start(self, wait_window=True):
        if not wait_for(lambda: not windows_titled(), 10):
            raise AssertionError("a window of an earlier run is still there")
        self.log = open(os.path.join(self.outside, "stderr.log"), "wb")
        self.process = subprocess.Popen(["wine", self.exe], cwd=self.outside, env=self.env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        if wait_window:
            self.window = self.wait_window()
        return self

    def stderr(self):
        return read(os.path.join(self.outside, "stderr.log")).decode("utf-8", "replace")

    def wait_main_window(self, timeout=40):
        """The main window, without waiting for the output list to fill."""
        if not wait_for(lambda: [w for w in windows_titled() if w[1] >= CLIENT_W and w[2] >= CLIENT_H], timeout):
            raise AssertionError(f"no window: {self.stderr()}")
        self.window = [w for w in windows_titled() if w[1] >= CLIENT_W and w[2] >= CLIENT_H][0]
        return self.window

    def board_log(self):
        path = os.path.join(self.folder, "qinglan-sfx.log")
        return read(path).decode("utf-8", "replace") if os.path.exists(path) else ""

    def pick_next_output(self):
        """Drops the output list and takes the item below the selected one, as a user does with the keyboard."""
        # While another program holds 配置.ini the list's note reads it with the writes' retries: the list drops
        # down once they have given up, about 4 s later.
        for _ in range(3):
            self.click(OUTPUT_LIST)
            if wait_for(dropped_list_shown, 6.0):
                break
        else:
            raise AssertionError("the output list did not drop down")
        key_press("Down", 0.02)
        key_press("Return", 0.02)


class Holder:
    """hold_file.exe holding a file without sharing it (or the board's mutex) for the given seconds."""

    def __init__(self, kind, name, seconds, cwd):
        self.process = subprocess.Popen(["wine", HOLD, kind, name, str(seconds)], cwd=cwd, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        if self.process.stdout.readline().strip() != b"held":
            raise AssertionError("hold_file did not get hold of " + name)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


class FilesTest(unittest.TestCase):
    def program(self):
        p = Program()
        self.addCleanup(p.stop)
        return p

    def test_older_library_of_ours_is_rewritten_and_another_makers_kept(self):
        for case, old, rewritten in (("ours, older", read(LIBRARY) + b"older build", True),
                                     ("another maker's", read(FOREIGN), False)):
            with self.subTest(case):
                p = self.program()
                with open(p.library, "wb") as f:
                    f.write(old)
                p.start(wait_window=False)
                p.wait_main_window()
                want = read(LIBRARY) if rewritten else old
                self.assertTrue(wait_for(lambda: os.path.exists(p.library) and read(p.library) == want, 20))
                self.assertEqual(p.close(), 0)

    def test_folder_that_takes_no_file_ends_start_up_with_a_box_naming_it(self):
        p = self.program()
        subprocess.run(["mount", "--bind", p.folder, p.folder], check=True)
        self.addCleanup(subprocess.run, ["umount", p.folder])
        subprocess.run(["mount", "-o", "remount,bind,ro", p.folder], check=True)
        p.start(wait_window=False)
        self.assertTrue(wait_for(lambda: message_boxes() or p.process.poll() is not None, 40), "no box")
        self.assertIsNone(p.process.poll(), f"ended before a box: {p.stderr()}")
        shots = os.environ.get("QL_SCREENSHOTS")
        if shots:
            run("/usr/bin/import", "-window", "root", os.path.join(shots, "folder-not-writable.png"))
        self.assertIn("cannot write the audio library into the folder", p.stderr())
        self.assertIn(os.path.basename(p.folder), p.stderr(), "names the folder")
        self.assertNotIn("BASS_", p.stderr(), "not the missing-function box")
        for _ in range(3):
            answer(message_boxes()[0])
            if wait_for(lambda: p.process.poll() is not None, 5):
                break
        self.assertEqual(p.process.wait(timeout=20), 1, "a failed start")
        self.assertFalse(os.path.exists(p.library))

    def test_settings_held_by_another_program(self):
        p = self.program()
        old = "; 我的设置\r\n[设置]\r\n通道=1\r\n".encode("gbk")
        with open(p.settings, "wb") as f:
            f.write(old)
        p.start()

        # Held for a moment, as a scanner holds a file it reads: the pick waits and is written once it lets go.
        holder = Holder("file", "配置.ini", 1, p.folder)
        self.addCleanup(holder.stop)
        p.pick_next_output()
        self.assertTrue(wait_for(lambda: read(p.settings) != old, 10), "the pick was not written after the hold")
        self.assertTrue(read(p.settings).startswith("; 我的设置\r\n".encode("gbk")), "the rest of the file is kept")
        self.assertFalse(message_boxes(), "no box when the write got through")
        holder.stop()

        # Held for good: one box after the tries, the file as it was, and no second box for the next pick.
        before = read(p.settings)
        holder = Holder("file", "配置.ini", 120, p.folder)
        self.addCleanup(holder.stop)
        p.pick_next_output()
        self.assertTrue(wait_for(lambda: message_boxes(), 10), "no box for a pick that could not be saved")
        shots = os.environ.get("QL_SCREENSHOTS")
        if shots:
            run("/usr/bin/import", "-window", "root", os.path.join(shots, "settings-held.png"))
        answer(message_boxes()[0])
        self.assertTrue(wait_for(lambda: not message_boxes(), 5), "the box did not go")
        p.pick_next_output()
        time.sleep(4)
        self.assertFalse(message_boxes(), "told once only")
        self.assertEqual(read(p.settings), before, "nothing lost")
        self.assertIn("cannot write", p.board_log(), "the failure is in qinglan-sfx.log")
        holder.stop()
        self.assertEqual(p.close(), 0)

    @unittest.skip("under Wine 8 the forced crash neither ends the program nor reaches the exception filter yet")
    def test_crash_leaves_a_minidump_and_a_log_line(self):
        local = run("wine", "cmd", "/c", "echo %LOCALAPPDATA%", timeout=60).stdout.strip()
        crashes = os.path.join(run("winepath", "-u", local, timeout=60).stdout.strip(), "qinglan-sfx", "crashes")
        before = set(glob.glob(os.path.join(crashes, "*.dmp")))
        p = self.program()
        p.env["QL_CRASH_FOR_TEST"] = "1"
        p.start(wait_window=False)
        status = p.process.wait(timeout=60)
        self.assertNotEqual(status, 0)
        dumps = sorted(set(glob.glob(os.path.join(crashes, "*.dmp"))) - before)
        self.assertEqual(len(dumps), 1, f"one minidump in {crashes}")
        self.assertEqual(read(dumps[0])[:4], b"MDMP")
        log = p.board_log()
        self.assertIn("crashed (exception 0xC0000005", log)
        self.assertIn(os.path.basename(dumps[0]), log, "the line names the minidump")
        for dump in dumps:
            os.unlink(dump)


def main():
    global LIBRARY, FOREIGN, HOLD
    test_program.PROGRAM, LIBRARY, FOREIGN, HOLD = sys.argv[1:5]
    test_program.LIBRARY = LIBRARY
    return test_program.run_cases()


if __name__ == "__main__":
    sys.exit(main())
