# SPDX-License-Identifier: MIT
"""The output-device list on a machine with three outputs, and on one with no sound server at all."""
import os
import time
import unittest

from harness import (read_bytes, E2ETest, Capture, create_null_sink, destroy_sink, loud, program_outputs,
                     restore_standard_sinks, sound_button_centre, wait_for_sinks, DEVICE_LIST, SINKS, run)


def pick_device(p, position):
    """Opens the drop-down list and confirms the item at `position` (from 1) with the keyboard, as a user may."""
    p.click(DEVICE_LIST)
    time.sleep(0.4)
    run("xdotool", "key", "Home")
    for _ in range(position - 1):
        run("xdotool", "key", "Down")
    run("xdotool", "key", "Return")
    time.sleep(0.4)


def confirm_selected_device(p):
    """Opens the list and confirms the item it shows as selected; the pick stores that item's number and name."""
    p.click(DEVICE_LIST)
    time.sleep(0.4)
    run("xdotool", "key", "Return")
    time.sleep(0.4)


def settings_text(number, name):
    """The settings file as the program writes it: GBK names and CR LF, the output's name in UTF-8."""
    return f"[设置]\r\n通道={number}\r\n".encode("gbk") + "通道名称=".encode("gbk") + f"{name}\r\n".encode()


def heard_on(p, sinks):
    """Which sinks carry the cheering clip when its button is clicked."""
    captures = {sink: Capture(sink, 1.2) for sink in sinks}
    p.click(sound_button_centre(1, 0))  # 按钮6, cheering
    return {sink: loud(c.rms()) for sink, c in captures.items()}


def tooltip_on_device_list(p):
    """Whether a tooltip window opens while the pointer rests on the device list."""
    def shown():
        out = run("xdotool", "search", "--pid", str(p.process.pid), "--onlyvisible", "--name", ".*").stdout.split()
        return {w for w in out if "Override Redirect State: yes" in run("xwininfo", "-id", w).stdout}
    x, y = p.origin()
    run("xdotool", "mousemove", str(x + 10), str(y + 470))  # off the list, so that resting on it starts afresh
    time.sleep(0.3)
    before = shown()
    run("xdotool", "mousemove", str(x + DEVICE_LIST[0]), str(y + DEVICE_LIST[1]))
    time.sleep(1.5)
    opened = shown() - before
    run("xdotool", "mousemove", str(x + 10), str(y + 470))
    time.sleep(0.3)
    return bool(opened)


class Devices(E2ETest):
    def test_pick_is_remembered_and_used_after_a_restart(self):
        p = self.program()
        p.start()
        self.assertFalse(os.path.exists(p.settings), "no settings file before the first pick")
        pick_device(p, 3)
        self.assertEqual(read_bytes(p.settings), settings_text(3, "Loopback Three"))
        self.assertEqual(p.close(), 0)

        p.start()
        self.assertEqual(heard_on(p, ("sink1", "sink2", "sink3")), {"sink1": False, "sink2": False, "sink3": True})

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


class RememberedOutput(E2ETest):
    """The picked output is found again by its name when outputs came and went while the program was closed."""

    EXTRA = {"extra1": "Extra One", "extra2": "Extra Two"}
    SINK_OF = {description: sink for sink, description in {**SINKS, **EXTRA}.items()}

    def setUp(self):
        super().setUp()
        self.addCleanup(restore_standard_sinks, tuple(self.EXTRA))

    def pick_third_and_close(self):
        p = self.program()
        p.start()
        pick_device(p, 3)
        self.assertEqual(p.close(), 0)
        self.assertEqual(read_bytes(p.settings), settings_text(3, "Loopback Three"))
        return p

    def test_named_sink_is_found_at_its_new_number(self):
        p = self.pick_third_and_close()
        # One sink removed and two created before it. (Not the default: WirePlumber 0.4.13 may crash later on when
        # the default sink is removed and created again.)
        destroy_sink("sink2")
        destroy_sink("sink3")
        for sink in ("extra1", "extra2"):
            create_null_sink(sink, self.EXTRA[sink])
        create_null_sink("sink3", SINKS["sink3"])
        wait_for_sinks(["sink1", "extra1", "extra2", "sink3"])
        outputs = program_outputs()
        number = outputs.index("Loopback Three") + 1
        third = self.SINK_OF[outputs[2]]
        self.assertNotEqual(number, 3, outputs)
        sinks = ("sink1", "extra1", "extra2", "sink3")
        stored = read_bytes(p.settings)

        p.start()
        self.assertEqual(heard_on(p, sinks), {sink: sink == "sink3" for sink in sinks})
        self.assertFalse(tooltip_on_device_list(p))
        self.assertEqual(read_bytes(p.settings), stored, "start-up writes nothing")
        confirm_selected_device(p)
        self.assertEqual(read_bytes(p.settings), settings_text(number, "Loopback Three"), "its item is selected")
        self.assertEqual(p.close(), 0)

        # A file with the number only goes by the number, as it always did.
        with open(p.settings, "wb") as f:
            f.write("[设置]\r\n通道=3\r\n".encode("gbk"))
        p.start()
        self.assertEqual(heard_on(p, sinks), {sink: sink == third for sink in sinks})

    def test_missing_named_sink_plays_on_the_default_and_says_so(self):
        p = self.pick_third_and_close()
        destroy_sink("sink3")
        create_null_sink("extra1", self.EXTRA["extra1"])  # takes number 3
        wait_for_sinks(["sink1", "sink2", "extra1"])
        default = run("pactl", "get-default-sink").stdout.strip()
        sinks = ("sink1", "sink2", "extra1")
        self.assertIn(default, sinks)
        self.assertNotEqual(default, self.SINK_OF[program_outputs()[2]], "the number names another output")
        stored = read_bytes(p.settings)

        p.start()
        self.assertEqual(heard_on(p, sinks), {sink: sink == default for sink in sinks})
        self.assertTrue(tooltip_on_device_list(p), "the list says the remembered output was not found")
        self.assertIsNone(p.process.poll(), "still running")
        self.assertEqual(read_bytes(p.settings), stored, "start-up writes nothing")

        # The default's item is the one selected; confirming it is a pick like any other and ends the note.
        confirm_selected_device(p)
        outputs = program_outputs()
        description = {**SINKS, **self.EXTRA}[default]
        self.assertEqual(read_bytes(p.settings), settings_text(outputs.index(description) + 1, description))
        self.assertFalse(tooltip_on_device_list(p))
        self.assertEqual(p.close(), 0)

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
