#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The monitor output in the Windows program under Wine, as a streamer uses it: the effects go to the picked output
(the chat's cable, here "Headset (USB) [2]") and are heard on the monitor ("Speakers_Test", a null sink of the test's
own) too; the monitor unplugged leaves the effects on the pick alone and never moves to the default output; plugged
back it plays again; the choice made in the tray menu is kept in 配置.ini and used after a restart; the library tells
the monitor's state as the menu asks it.

usage: test_monitor.py PROGRAM_EXE LIST_DEVICES_EXE PLAY_REQUESTS_EXE
"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import test_program  # noqa: E402
from harness import (STOP_BUTTON, Capture, create_null_sink, destroy_sink, docked_icons, loud,  # noqa: E402
                     node_id, read_bytes, wait_for)
from test_look import choose_in_tray_menu  # noqa: E402
from test_output_follow import Player, square_wave  # noqa: E402
from test_program import BUTTON_1, WineProgram, run  # noqa: E402

LIST_DEVICES = PLAY_REQUESTS = ""
STATES = ("monitor 0", "monitor 1", "monitor 2")  # QLAUDIO_MONITOR_NONE, _PLAYING, _MISSING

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


class MonitorTest(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("PULSE_SERVER"):
            self.skipTest("PULSE_SERVER is not set: this test needs the PipeWire of tools/test-services.sh")
        run("pactl", "set-default-sink", "sink1")
        if node_id("speakers_test") is None:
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

    def test_tray_menu_pick_kept_after_a_restart(self):
        outputs = [line.split("\t") for line in run("wine", LIST_DEVICES).stdout.splitlines()]
        p = self.board.start()
        self.assertEqual(heard_on(p), {"sink1": False, "sink2": True, "speakers_test": False}, "no monitor yet")
        self.pick_in_tray_menu([name for _, _, name, _ in outputs].index(MONITOR))
        self.assertEqual(heard_on(p), BOTH, "picked in the tray menu")
        self.assertEqual(p.close(), 0)
        stored = read_bytes(self.board.settings)
        endpoint = next(driver for _, _, name, driver in outputs if name == MONITOR).strip()
        self.assertIn("[监听]\r\n通道名称=".encode("gbk") + f"{MONITOR}\r\n".encode(), stored)
        self.assertIn("通道ID=".encode("gbk") + f"{endpoint}\r\n".encode(), stored)

        p.start()
        self.assertEqual(heard_on(p), BOTH, "after a restart")
        self.assertEqual(p.close(), 0)
        self.assertEqual(read_bytes(self.board.settings), stored)

    def test_library_tells_the_monitor_state(self):
        sound = os.path.join(self.board.folder, "tone.wav")
        square_wave(sound, 8.0)
        player = Player(PLAY_REQUESTS, "Headset (USB) [2]", sound)
        self.addCleanup(player.close)
        self.assertTrue(player.ready.startswith("ready"), player.ready)

        def state_while_playing(request="q"):
            player.ask("p", ("played",))
            time.sleep(0.8)  # an endpoint that takes nothing is let go of after 250 ms
            state = player.ask(request, STATES)[1]
            player.stop()
            return state

        self.assertEqual(player.ask(f"m {MONITOR}", STATES)[1], "monitor 1")
        self.assertEqual(state_while_playing(), "monitor 1")
        time.sleep(IDLE)
        destroy_sink("speakers_test")
        self.assertEqual(state_while_playing(), "monitor 2", "unplugged")
        create_null_sink("speakers_test", MONITOR)
        time.sleep(RETRY)
        self.assertEqual(state_while_playing(), "monitor 1", "plugged back")
        self.assertEqual(player.ask("m Headset (USB) [2]", STATES)[1], "monitor 1", "the pick itself: it plays there")
        self.assertEqual(player.ask("m", STATES)[1], "monitor 0")

    def pick_in_tray_menu(self, position):
        """Right click on the tray icon, 监听输出 ▸ (the fourth item from the menu's end, after the microphone's), then
        the output listed at position (after 不监听), as a user picks them with the keyboard."""
        icons = []
        self.assertTrue(wait_for(lambda: icons.extend(docked_icons(marker='("explorer.exe"')) or icons, 15),
                        "no icon docked in trayer")
        choose_in_tray_menu(self, icons[0], ["Up"] * 4 + ["Right"] + ["Down"] * (position + 1))

if __name__ == "__main__":
    test_program.PROGRAM, LIST_DEVICES, PLAY_REQUESTS = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:])
