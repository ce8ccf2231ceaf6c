# SPDX-License-Identifier: MIT
"""The global shortcuts while another program has the keyboard focus: an xterm that records every key it receives."""
import os
import subprocess
import tempfile
import time
import unittest

from harness import E2ETest, Capture, loud, key_press, run
from test_spine import write_settings


class Shortcuts(E2ETest):
    def setUp(self):
        super().setUp()
        self.p = self.program()
        write_settings(self.p.settings, 2)
        self.p.start()
        self.typed = os.path.join(self.p.folder, "typed.txt")
        self.xterm = subprocess.Popen(["xterm", "-geometry", "60x10+0+0", "-title", "qlsfx-focus", "-e",
                                       f"stty raw -echo; exec cat -v > {self.typed}"], stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        wid = ""
        while not wid and time.time() < deadline:
            wid = run("xdotool", "search", "--pid", str(self.xterm.pid), check=False).stdout.split()
            time.sleep(0.1)
        self.assertTrue(wid, "xterm window")
        self.focus = wid[-1]
        time.sleep(0.5)
        run("xdotool", "windowfocus", "--sync", self.focus)

    def tearDown(self):
        self.xterm.kill()
        self.xterm.wait()
        super().tearDown()

    def assert_silent(self, seconds=0.8):
        self.assertFalse(loud(Capture("sink2", seconds).rms()))

    def test_f5_plays_and_still_reaches_the_focused_program(self):
        on_2 = Capture("sink2", 1.0)
        key_press("F5")
        self.assertTrue(loud(on_2.rms()))
        time.sleep(0.2)
        with open(self.typed) as f:
            self.assertIn("^[[15~", f.read(), "the focused program received F5 too")

    def test_f4_stops_but_alt_f4_does_not(self):
        key_press("F6")
        time.sleep(0.3)
        run("xdotool", "keydown", "alt", "keydown", "F4")
        time.sleep(0.05)
        run("xdotool", "keyup", "F4", "keyup", "alt")
        self.assertTrue(loud(Capture("sink2", 0.6).rms()), "Alt+F4 leaves the clip playing")
        key_press("F4")
        time.sleep(0.2)
        self.assert_silent()

    def test_modified_f5_plays_nothing(self):
        for modifier in ("shift", "ctrl"):
            run("xdotool", "keydown", modifier, "keydown", "F5")
            time.sleep(0.05)
            run("xdotool", "keyup", "F5", "keyup", modifier)
        self.assert_silent()

    def test_f10_hides_and_shows_the_window_and_f5_works_while_hidden(self):
        key_press("F10")
        time.sleep(0.3)
        self.assertFalse(self.p.is_viewable(self.p.window))
        on_2 = Capture("sink2", 1.0)
        key_press("F5")
        self.assertTrue(loud(on_2.rms()), "F5 plays while the window is hidden")
        key_press("F10")
        time.sleep(0.3)
        self.assertTrue(self.p.is_viewable(self.p.window))

    def envelope(self, hold):
        """The loudness of 1.5 s of clip 1 in 50 ms steps, F5 held for `hold` seconds."""
        capture = Capture("sink2", 1.8)
        key_press("F5", hold=hold)
        s = capture.samples()
        step = 48000 * 2 // 20
        env = [sum(abs(v) for v in s[i:i + step]) / step for i in range(0, len(s) - step, step)]
        first = next(i for i, v in enumerate(env) if v > 30)
        return env[first:first + 28]

    def test_f5_held_for_two_seconds_starts_the_clip_once(self):
        tapped = self.envelope(0.05)
        key_press("F4")
        held = self.envelope(2.0)
        # A clip restarted by every poll would sound like its first few milliseconds over and over.
        n = min(len(tapped), len(held))
        mean_t, mean_h = sum(tapped[:n]) / n, sum(held[:n]) / n
        cov = sum((a - mean_t) * (b - mean_h) for a, b in zip(tapped, held))
        var = (sum((a - mean_t) ** 2 for a in tapped[:n]) * sum((b - mean_h) ** 2 for b in held[:n])) ** 0.5
        self.assertGreater(cov / var, 0.8)

    def test_f6_during_clip_1_replaces_it(self):
        key_press("F5")
        time.sleep(0.3)
        key_press("F6")
        time.sleep(0.3)
        key_press("F4")
        time.sleep(0.2)
        self.assert_silent()  # one stop silences everything: nothing was left playing underneath


if __name__ == "__main__":
    unittest.main()
