# SPDX-License-Identifier: MIT
"""The output-device list on a machine with three outputs, and on one with no sound server at all."""
import os
import time
import unittest

from harness import read_bytes, E2ETest, Capture, loud, sound_button_centre, DEVICE_LIST, run


def pick_device(p, position):
    """Opens the drop-down list and confirms the item at `position` (from 1) with the keyboard, as a user may."""
    p.click(DEVICE_LIST)
    time.sleep(0.4)
    run("xdotool", "key", "Home")
    for _ in range(position - 1):
        run("xdotool", "key", "Down")
    run("xdotool", "key", "Return")
    time.sleep(0.4)


class Devices(E2ETest):
    def test_pick_is_remembered_and_used_after_a_restart(self):
        p = self.program()
        p.start()
        self.assertFalse(os.path.exists(p.settings), "no settings file before the first pick")
        pick_device(p, 3)
        self.assertEqual(read_bytes(p.settings).decode("gbk"), "[设置]\r\n通道=3\r\n")
        self.assertEqual(p.close(), 0)

        p.start()
        captures = {sink: Capture(sink, 1.2) for sink in ("sink1", "sink2", "sink3")}
        p.click(sound_button_centre(1, 0))  # 按钮6, cheering
        heard = {sink: loud(c.rms()) for sink, c in captures.items()}
        self.assertEqual(heard, {"sink1": False, "sink2": False, "sink3": True})

    def test_picking_the_selected_device_again_stops_the_clip(self):
        p = self.program()
        p.start()
        pick_device(p, 2)
        p.click(sound_button_centre(0, 0))  # 按钮1, 17 seconds long
        time.sleep(0.4)
        self.assertTrue(loud(Capture("sink2", 0.6).rms()))
        pick_device(p, 2)
        self.assertFalse(loud(Capture("sink2", 0.8).rms()))
        p.click(sound_button_centre(0, 1))
        self.assertTrue(loud(Capture("sink2", 0.8).rms()), "the next click plays on the reopened device")


class NoSoundServer(E2ETest):
    def test_runs_silently_without_a_sound_server(self):
        nowhere = os.path.join(os.environ.get("TMPDIR", "/tmp"), "qlsfx-no-sound-server")
        os.makedirs(nowhere, exist_ok=True)
        p = self.program(env={"PULSE_SERVER": "unix:" + nowhere + "/none", "XDG_RUNTIME_DIR": nowhere,
                              "PIPEWIRE_RUNTIME_DIR": nowhere})
        p.start()
        for column in range(5):
            p.click(sound_button_centre(0, column))
        time.sleep(0.5)
        self.assertIsNone(p.process.poll(), "still running")
        self.assertFalse(os.path.exists(p.settings))
        self.assertEqual(p.close(), 0)


if __name__ == "__main__":
    unittest.main()
