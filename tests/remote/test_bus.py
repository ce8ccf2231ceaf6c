# SPDX-License-Identifier: MIT
"""The bus interface of the real board: each method and the property, bad input (wrong types, numbers out of range)
answered with an error and no sound, and a flood of Play calls from four clients at once."""
import json
import os
import subprocess
import sys
import time
import unittest

import dbus

from remote_support import INVALID_BUTTON, BoardTest, harness, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))


class BusTest(BoardTest):
    def test_methods_and_property(self):
        self.assertTrue(self.window_visible())
        buttons = self.call("Buttons")
        self.assertEqual(len(buttons), 90)
        self.assertEqual((int(buttons[6][0]), str(buttons[6][1])), (7, "激烈掌声"))
        self.assertTrue(self.heard(lambda: self.call("Play", 7)))
        self.assertFalse(self.heard(lambda: self.call("Stop")))
        # (method, arguments, visible afterwards); a token that the compositor does not know shows the window all
        # the same (the X server here has none to check).
        for method, args, visible in [("ToggleWindow", (), False), ("ShowWindow", (), True), ("ShowWindow", (), True),
                                      ("ToggleWindow", (), False), ("ShowWindowWithToken", ("no-such-token",), True),
                                      ("ToggleWindow", (), False), ("ToggleWindow", (), True)]:
            with self.subTest(method, visible=visible):
                self.call(method, *args)
                self.assertEqual(self.window_visible(), visible)
                self.assertTrue(wait_for(lambda: harness.Program.is_viewable(self.board.window) == visible))

    def test_bad_input_is_answered_with_an_error_and_plays_nothing(self):
        # (what, method, arguments, signature, the D-Bus error expected)
        cases = [
            ("zero", "Play", (0,), "i", INVALID_BUTTON),
            ("ninety-one", "Play", (91,), "i", INVALID_BUTTON),
            ("lowest int", "Play", (-2147483648,), "i", INVALID_BUTTON),
            ("highest int", "Play", (2147483647,), "i", INVALID_BUTTON),
            ("a string", "Play", ("1",), "s", "org.freedesktop.DBus.Error.UnknownMethod"),
            ("a 64-bit number", "Play", (1,), "x", "org.freedesktop.DBus.Error.UnknownMethod"),
            ("an unsigned number", "Play", (1,), "u", "org.freedesktop.DBus.Error.UnknownMethod"),
            ("no argument", "Play", (), "", "org.freedesktop.DBus.Error.UnknownMethod"),
            ("two arguments", "Play", (1, 2), "ii", "org.freedesktop.DBus.Error.UnknownMethod"),
            ("Stop with an argument", "Stop", (1,), "i", "org.freedesktop.DBus.Error.UnknownMethod"),
            ("no such method", "Explode", (), "", "org.freedesktop.DBus.Error.UnknownMethod"),
        ]
        for what, method, args, signature, error in cases:
            with self.subTest(what):
                caught = []

                def bad_call():
                    try:
                        self.call(method, *args, signature=signature)
                    except dbus.DBusException as e:
                        caught.append(e)

                self.assertFalse(self.heard(bad_call), "a bad call played something")
                self.assertEqual(len(caught), 1, "no error came back")
                self.assertEqual(caught[0].get_dbus_name(), error)
                if error == INVALID_BUTTON:
                    self.assertIn("1 to 90", caught[0].get_dbus_message())
        with self.assertRaises(dbus.DBusException) as raised:
            self.proxy.Set("io.github.qinglan.sfx.Board", "WindowVisible", False, dbus_interface=dbus.PROPERTIES_IFACE)
        self.assertIn("org.freedesktop.DBus.Error", raised.exception.get_dbus_name())
        self.assertTrue(self.window_visible(), "the read-only property changed")
        self.assertTrue(self.heard(lambda: self.call("Play", 1)), "the board stopped playing after bad input")

    def test_flood_from_four_clients(self):
        clients = [subprocess.Popen([sys.executable, os.path.join(HERE, "flood_client.py"),
                                     self.board.env["DBUS_SESSION_BUS_ADDRESS"], "2500", str(seed)],
                                    stdout=subprocess.PIPE, text=True) for seed in range(4)]
        # The window and the shortcuts keep answering while the calls pour in: F10 hides the window.
        time.sleep(0.3)
        harness.key_press("F10")
        self.assertTrue(wait_for(lambda: not harness.Program.is_viewable(self.board.window), timeout=5),
                        "F10 did not hide the window during the flood")
        self.assertTrue(self.window_visible() is False, "the bus did not answer during the flood")
        tallies = [json.loads(c.communicate(timeout=180)[0]) for c in clients]
        for seed, tally in enumerate(tallies):
            with self.subTest(client=seed):
                self.assertEqual(tally["other_errors"], [])
                self.assertEqual(tally["replies"], tally["sent_valid"])
                self.assertEqual(tally["invalid_errors"], tally["sent_invalid"])
        # Exactly one clip plays at the end: one is heard, and Stop leaves nothing playing beside it.
        self.assertTrue(self.heard(lambda: None, seconds=0.5), "no clip plays after the flood")
        self.assertFalse(self.heard(lambda: self.call("Stop"), seconds=0.8), "a clip plays on after Stop")
        harness.key_press("F10")
        self.assertTrue(wait_for(lambda: harness.Program.is_viewable(self.board.window)), "F10 after the flood")
        self.assertEqual(self.board.process.poll(), None)


if __name__ == "__main__":
    unittest.main()
