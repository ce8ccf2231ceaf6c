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
        """The loudness of clip 1 in 20 ms steps from its onset, F5 held for `hold` seconds."""
        capture = Capture("sink2", 2.0)
        key_press("F5", hold=hold)
        s = capture.samples()
        step = 48000 * 2 // 50
        env = [sum(abs(v) for v in s[i:i + step]) / step for i in range(0, len(s) - step, step)]
        first = next(i for i, v in enumerate(env) if v > 30)
        return env[first:first + 60]

    @staticmethod
    def best_correlation(a, b, lags=5):
        """Pearson correlation of two envelopes at the best small shift (onsets are found to within a step)."""
        best = -1.0
        for lag in range(-lags, lags + 1):
            x, y = (a[lag:], b) if lag >= 0 else (a, b[-lag:])
            n = min(len(x), len(y))
            x, y = x[:n], y[:n]
            mx, my = sum(x) / n, sum(y) / n
            cov = sum((p - mx) * (q - my) for p, q in zip(x, y))
            var = (sum((p - mx) ** 2 for p in x) * sum((q - my) ** 2 for q in y)) ** 0.5
            best = max(best, cov / var if var else 0.0)
        return best

    def test_f5_held_for_two_seconds_starts_the_clip_once(self):
        tapped = self.envelope(0.05)
        key_press("F4")
        held = self.envelope(2.0)
        # A clip restarted by every poll would sound like its first few milliseconds over and over.
        self.assertGreater(self.best_correlation(tapped, held), 0.8)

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
