# SPDX-License-Identifier: MIT
"""Closing the window while everything is in flight: shortcut threads, a bounce run of the contact label and a
playing clip. Every close ends the process within a second, with status 0."""
import os
import time
import unittest

from faults_support import E2ETest, close_quickly, run, settings_bytes
from harness import sound_button_centre

STARTS = int(os.environ.get("QL_SHUTDOWN_STARTS", "50"))
FIRST_TICK = 2.5  # the decoration timer's period: its first tick starts the first bounce run, which lasts ~1 s


def shortcut_burst():
    """F5, F6, F4 and F10 twice, each held long enough for the 10 ms poll, in one quick chain."""
    chain = []
    for key in ("F5", "F6", "F4", "F10", "F7", "F10"):
        chain += ["keydown", key, "sleep", "0.025", "keyup", key]
    run("xdotool", *chain)


class Shutdown(E2ETest):
    def test_close_with_everything_in_flight(self):
        p = self.program()
        with open(p.settings, "wb") as f:
            f.write(settings_bytes(2))
        times = []
        for start in range(STARTS):
            with self.subTest(start=start):
                started = time.time()
                p.start()
                p.click(sound_button_centre(0, 0))  # a 17-second clip
                # Into the first bounce run, then shortcut threads, then close while they run.
                time.sleep(max(0.0, started + FIRST_TICK + 0.3 - time.time()))
                shortcut_burst()
                times.append(close_quickly(self, p))
                self.assertFalse([n for n in os.listdir(p.folder) if n.startswith("core")])
        times.sort()
        print(f"{len(times)} closes: median {times[len(times) // 2] * 1000:.0f} ms, slowest {times[-1] * 1000:.0f} ms")


if __name__ == "__main__":
    unittest.main()
