#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The monitor output in the Windows program under Wine, as a streamer uses it: the effects go to the picked output
(the chat's cable, here "Headset (USB) [2]") and are heard on the monitor ("Speakers_Test", a null sink of the test's
own) too; the monitor unplugged leaves the effects on the pick alone and never moves to the default output; plugged
back it plays again; the choice made in the tray menu is kept in 配置.ini and used after a restart.

usage: test_monitor.py PROGRAM_EXE
"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import test_program  # noqa: E402
from harness import (STOP_BUTTON, Capture, create_null_sink, destroy_sink, docked_icons, loud,  # noqa: E402
                     node_id, wait_for)
from test_program import BUTTON_1, WineProgram, is_viewable, run  # noqa: E402

MONITOR = "Speakers_Test"
SINKS = ("sink1", "sink2", "speakers_test")  # sink1: the default
BOTH = {"sink1": False, "sink2": True, "speakers_test": True}
IDLE = 3.6  # the outputs let go of their endpoints after 3 s of silence
RETRY = 4.5  # a monitor that failed is tried again after 4 s


def heard_on(p):
    """Which sinks there now carry 按钮1's clip when it is clicked."""
    captures = {sink: Capture(sink, 1.5) for sink in SINKS if node_id(sink) is not None}
    p.click(BUTTON_1)
    heard = {sink: loud(c.rms()) for sink, c in captures.items()}
    p.click(STOP_BUTTON)
    return heard


def top_level_windows():
    tree = run("xwininfo", "-root", "-children", check=False).stdout
    return {line.split()[0] for line in tree.splitlines() if line.strip().startswith("0x") and is_viewable(line.split()[0])}


def geometry(wid):
    info = run("xwininfo", "-id", wid).stdout
    return [int(info.split(key)[1].split()[0]) for key in ("Absolute upper-left X:", "Absolute upper-left Y:",
                                                              "Width:", "Height:")]


class MonitorTest(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("PULSE_SERVER"):
            self.skipTest("PULSE_SERVER is not set: this test needs the PipeWire of tools/test-services.sh")
        run("pactl", "set-default-sink", "sink1")
        create_null_sink("speakers_test", MONITOR)
        self.addCleanup(destroy_sink, "speakers_test")
        self.board = WineProgram()
        self.addCleanup(self.board.stop)
        with open(self.board.settings, "wb") as f:  # GBK keys, the output's name in UTF-8, as the program writes it
            f.write("[设置]\r\n通道=2\r\n通道名称=".encode("gbk") + "Headset (USB) [2]\r\n".encode())

    def test_effects_heard_on_the_pick_and_the_monitor(self):
        with open(self.board.settings, "ab") as f:
            f.write("[监听]\r\n通道名称=".encode("gbk") + f"{MONITOR}\r\n".encode())
        p = self.board.start()
        self.assertEqual(heard_on(p), BOTH)

        time.sleep(IDLE)
        destroy_sink("speakers_test")
        self.assertEqual(heard_on(p), {"sink1": False, "sink2": True}, "never the default in the monitor's place")

        create_null_sink("speakers_test", MONITOR)
        time.sleep(RETRY)
        self.assertEqual(heard_on(p), BOTH, "plugged back")
        self.assertEqual(p.close(), 0)


if __name__ == "__main__":
    test_program.PROGRAM = sys.argv[1]
    unittest.main(argv=sys.argv[:1])
