# SPDX-License-Identifier: MIT
"""The monitor output: the effects heard on the picked output and on the monitor, with either output library; the
monitor unplugged and plugged back while the board runs."""
import subprocess
import time
import unittest

from harness import (E2ETest, Capture, create_null_sink, loud, node_id, read_bytes, restore_standard_sinks,
                     sound_button_centre, wait_for)

SINKS = ("sink1", "sink2", "sink3")
CHEERING = sound_button_centre(1, 0)


def heard_on(p):
    """Which of the three sinks carry the clip when its button is clicked."""
    captures = {sink: Capture(sink, 1.2) for sink in SINKS}
    p.click(CHEERING)
    return {sink: loud(c.rms()) for sink, c in captures.items()}


def settings_bytes():
    """Output 2 (Headset) picked, Loopback Three as the monitor: GBK names and CR LF, the outputs' names in UTF-8."""
    return ("[设置]\r\n通道=2\r\n".encode("gbk") + "通道名称=".encode("gbk") + "Headset (USB) [2]\r\n".encode() +
            "[监听]\r\n通道名称=".encode("gbk") + "Loopback Three\r\n".encode())


def recordings_gone():
    return not subprocess.run(["pactl", "list", "short", "source-outputs"], capture_output=True,
                              text=True).stdout.strip()


class Monitor(E2ETest):
    def setUp(self):
        super().setUp()
        self.addCleanup(restore_standard_sinks)

    def check_output(self, output):
        p = self.program(env={"QLAUDIO_OUTPUT": output})
        with open(p.settings, "wb") as f:
            f.write(settings_bytes())
        stored = read_bytes(p.settings)
        p.start()
        time.sleep(1.0)
        self.assertEqual(heard_on(p), {"sink1": False, "sink2": True, "sink3": True})

        # Unplugged while a clip plays (WirePlumber 0.4.13 may crash when a sink goes while a recording of it is
        # being taken down, or some seconds after the streams on it went idle).
        self.assertTrue(wait_for(recordings_gone))
        p.click(CHEERING)
        time.sleep(0.2)
        subprocess.run(["pw-cli", "destroy", str(node_id("sink3"))], check=True, capture_output=True, timeout=10)
        self.assertTrue(wait_for(lambda: node_id("sink3") is None))
        time.sleep(0.5)
        heard = heard_on(p)
        self.assertEqual((heard["sink1"], heard["sink2"]), (False, True), "never the default in the monitor's place")

        create_null_sink("sink3", "Loopback Three")
        time.sleep(0.5)
        p.click(CHEERING)  # where the output library tells of no outputs coming back, a play looks for it
        time.sleep(1.5)
        self.assertEqual(heard_on(p), {"sink1": False, "sink2": True, "sink3": True}, "plugged back")
        self.assertEqual(p.close(), 0)
        self.assertEqual(read_bytes(p.settings), stored, "the pick stays as it was")

    def test_with_the_pipewire_output(self):
        self.check_output("pipewire")

    def test_with_the_sdl_output(self):
        self.check_output("sdl")


if __name__ == "__main__":
    unittest.main()
