# SPDX-License-Identifier: MIT
"""One board per session: a second start shows the running board and ends without a window, tray icon or sound;
starts at the same instant leave exactly one board; without a session bus the board runs as before; SIGTERM ends it
as a close does."""
import os
import signal
import subprocess
import time
import unittest

from remote_support import BoardTest, harness, wait_for


def board_windows(pids):
    """The shown board windows of these processes (the docked tray icon is a window of theirs too)."""
    found = []
    for pid in pids:
        out = harness.run("xdotool", "search", "--pid", str(pid), check=False).stdout
        for wid in out.split():
            info = harness.run("xwininfo", "-id", wid, check=False).stdout
            if f'"{harness.TITLE}"' in info and "IsViewable" in info:
                found.append(wid)
    return found


class SecondStartTest(BoardTest):
    def test_second_start_shows_the_running_board_and_ends(self):
        self.call("ToggleWindow")
        self.assertTrue(wait_for(lambda: not harness.Program.is_viewable(self.board.window)))
        second = harness.Program(bus=self.board_bus())
        self.programs.append(second)
        started = time.time()
        second.start(wait_window=False)
        self.assertEqual(second.process.wait(timeout=10), 0, second.stderr())
        self.assertLess(time.time() - started, 3.0)
        self.assertTrue(wait_for(lambda: harness.Program.is_viewable(self.board.window)), "the board was not shown")
        self.assertTrue(self.window_visible())
        # It never opened the sound system: no library written beside it, no settings file.
        self.assertEqual(sorted(os.listdir(second.folder)), ["qinglan-sfx", "stderr.log"])
        self.assertEqual(second.stderr(), "")

    def board_bus(self):
        return self.board.own_bus


class RaceTest(harness.E2ETest):
    def test_starts_at_the_same_instant_leave_one_board(self):
        bus = harness.SessionBus()
        self.addCleanup(bus.close)
        programs = [self.program(bus=bus) for _ in range(3)]
        for p in programs:
            p.log = open(os.path.join(p.folder, "stderr.log"), "w")
        processes = [subprocess.Popen([p.exe], env=p.env, stdout=p.log, stderr=subprocess.STDOUT) for p in programs]
        for p, process in zip(programs, processes):
            p.process = process
        self.assertTrue(wait_for(lambda: sum(proc.poll() is None for proc in processes) == 1, timeout=10),
                        [proc.poll() for proc in processes])
        time.sleep(1.0)
        running = [proc for proc in processes if proc.poll() is None]
        self.assertEqual(len(running), 1)
        self.assertEqual([proc.returncode for proc in processes if proc is not running[0]], [0, 0])
        self.assertEqual(len(board_windows([running[0].pid])), 1)
        self.assertEqual(board_windows([proc.pid for proc in processes if proc is not running[0]]), [])


class WithoutSessionBusTest(harness.E2ETest):
    def test_runs_without_remote_control_and_says_so_once(self):
        p = self.program(env={"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"})
        p.start()
        lines = [line for line in p.stderr().splitlines() if "session bus" in line]
        self.assertEqual(len(lines), 1, p.stderr())
        self.assertEqual(p.close(), 0)


class TerminateTest(BoardTest):
    def test_sigterm_ends_the_board_like_a_close(self):
        self.call("Play", 1)
        self.board.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.board.process.wait(timeout=3), 0)
        # The name is free again: the next start becomes the board.
        self.assertFalse(self.bus.name_has_owner("io.github.qinglan.sfx"))


if __name__ == "__main__":
    unittest.main()
