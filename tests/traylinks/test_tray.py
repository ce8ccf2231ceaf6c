# SPDX-License-Identifier: MIT
"""The tray icon of the running program under a real tray host (trayer): it docks once with its tooltip, every
reported left click toggles the window's map state, the middle button does nothing, the right button opens the
context menu and leaves the window alone, and closing the window ends the program and takes the icon away."""
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
from harness import docked_icons, run, wait_for  # noqa: E402

PARKING = ("5", "795")  # where the pointer rests between clicks: over nothing of ours, so no tooltip shows


class MapEvents:
    """Counts the window's map-state changes (X MapNotify/UnmapNotify) while the block runs."""

    def __init__(self, window):
        self.window = window

    def __enter__(self):
        self.proc = subprocess.Popen(["xev", "-id", str(self.window), "-event", "structure"],
                                     stdout=subprocess.PIPE, text=True)
        time.sleep(0.3)  # xev has to select the events before the first click
        return self

    def __exit__(self, *exc):
        time.sleep(0.5)  # let the last toggle reach the server
        self.proc.terminate()
        out, _ = self.proc.communicate(timeout=5)
        self.changes = sum(1 for line in out.splitlines() if re.match(r"(Un)?[Mm]apNotify event", line))


class TrayIconTest(harness.E2ETest):
    def setUp(self):
        super().setUp()
        if "trayer" not in run("xwininfo", "-root", "-tree").stdout:
            if os.environ.get("QL_NO_SERVICES") == "1":
                self.skipTest("no tray host")
            self.fail("no tray host (trayer) on the X display; run through ./test.sh")
        self.assertEqual(docked_icons(), [], "another program's icon is still docked")
        self.app = self.program().start()
        self.assertTrue(wait_for(lambda: len(docked_icons()) == 1), f"icon not docked: {docked_icons()}")
        self.icon = docked_icons()[0]

    def click_icon(self, *click):
        run("xdotool", "mousemove", str(self.icon[0]), str(self.icon[1]), *click, "mousemove", *PARKING)

    def visible_windows(self):
        out = run("xdotool", "search", "--onlyvisible", "--pid", str(self.app.process.pid), check=False).stdout
        return set(out.split()) - {str(self.app.window)}

    def viewable(self):
        return harness.Program.is_viewable(self.app.window)

    def test_one_icon_stays_while_the_window_is_hidden(self):
        self.click_icon("click", "1")
        self.assertTrue(wait_for(lambda: not self.viewable()), "a click on the icon did not hide the window")
        time.sleep(0.6)
        self.assertEqual(len(docked_icons()), 1, "hiding the window changed the tray")
        self.click_icon("click", "1")
        self.assertTrue(wait_for(self.viewable), "the next click did not show the window again")
        time.sleep(0.6)
        self.assertEqual(len(docked_icons()), 1, "showing the window added or removed an icon")

    def test_each_reported_click_toggles_the_window(self):
        # One toggle per primary mouse event of the icon: a left click toggles once, the middle button never, a
        # double click (two releases and a double-click report) three times, so it leaves the window toggled; a
        # right click only opens the menu, with the window shown or hidden.
        cases = [
            ("left", ["click", "1"], 1, False),
            ("right", ["click", "3"], 0, True),
            ("middle", ["click", "2"], 0, False),
            ("double", ["click", "--repeat", "2", "--delay", "80", "1"], 3, False),
            ("double again", ["click", "--repeat", "2", "--delay", "80", "1"], 3, False),
            ("right again", ["click", "3"], 0, True),
        ]
        others_before = self.visible_windows()
        for name, click, toggles, menu in cases:
            with self.subTest(name):
                was_viewable = self.viewable()
                with MapEvents(self.app.window) as events:
                    self.click_icon(*click)
                    opened = wait_for(lambda: len(self.visible_windows() - others_before) == 1, timeout=0.8)
                self.assertEqual(events.changes, toggles, "map-state changes")
                self.assertEqual(self.viewable(), was_viewable != (toggles % 2 == 1))
                self.assertEqual(opened, menu, "a menu opened" if opened else "no menu opened")
                if opened:
                    run("xdotool", "key", "Escape")
                    self.assertTrue(wait_for(lambda: self.visible_windows() == others_before), "the menu stayed")
                time.sleep(0.5)  # past the double-click interval, so the next row starts afresh

    def test_closing_ends_the_program_and_removes_the_icon(self):
        self.click_icon("click", "1")
        self.assertTrue(wait_for(lambda: not self.viewable()))
        time.sleep(0.5)
        self.click_icon("click", "1")
        self.assertTrue(wait_for(self.viewable))
        self.assertEqual(self.app.close(timeout=10), 0)
        self.assertTrue(wait_for(lambda: docked_icons() == []), "the icon outlived the program")


class LateTrayHostTest(harness.E2ETest):
    """A tray host that starts after the program, on an X server of this test's own, as a panel that a login starts
    after its autostart programs."""

    def setUp(self):
        super().setUp()
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten",
                                      "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ":" + f.readline().strip()
        self.addCleanup(self.stop, self.xvfb)
        self.env = dict(os.environ, DISPLAY=self.display)

    @staticmethod
    def stop(process):
        process.terminate()
        process.wait(timeout=5)

    def xdo(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=10).stdout

    def test_icon_docks_when_the_tray_host_comes_later(self):
        app = self.program(env={"DISPLAY": self.display})
        app.start(wait_window=False)
        window = None
        deadline = time.time() + 10
        while not window and time.time() < deadline:
            window = next(iter(self.xdo("search", "--onlyvisible", "--pid", str(app.process.pid), "--name",
                                        harness.TITLE).split()), None)
            time.sleep(0.1)
        self.assertIsNotNone(window, app.stderr())
        time.sleep(0.5)
        self.assertEqual(docked_icons(self.display), [])

        trayer = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                   "--height", "32", "--SetDockType", "true", "--transparent", "false"],
                                  env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, trayer)
        self.assertTrue(wait_for(lambda: len(docked_icons(self.display)) == 1), "the icon did not dock")
        x, y = docked_icons(self.display)[0]

        def viewable():
            return "IsViewable" in subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True,
                                                  text=True).stdout

        self.xdo("mousemove", str(x), str(y), "click", "1", "mousemove", *PARKING)
        self.assertTrue(wait_for(lambda: not viewable()), "a click on the late icon did not hide the window")


if __name__ == "__main__":
    unittest.main()
