# SPDX-License-Identifier: MIT
"""The board on a real Wayland compositor (weston, headless) with Qt's Wayland platform and no X server: it starts,
its window is shown, Play sounds on a null sink, and SIGTERM ends it with status 0. Driven over the bus, as weston
injects no input."""
import os
import signal
import subprocess
import unittest

import dbus

from remote_support import INTERFACE, PATH, SERVICE, Capture, harness, loud, wait_for, write_device


class WaylandTest(harness.E2ETest):
    def setUp(self):
        super().setUp()
        self.socket = f"qlsfx-wl-{os.getpid()}"
        runtime = os.environ["XDG_RUNTIME_DIR"]
        self.weston = subprocess.Popen(["weston", "--backend=headless-backend.so", f"--socket={self.socket}",
                                        "--idle-time=0", "--width=1280", "--height=800"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop_weston)
        self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(runtime, self.socket))), "weston did not start")

    def stop_weston(self):
        self.weston.terminate()
        try:
            self.weston.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.weston.kill()
            self.weston.wait()

    def test_board_under_weston(self):
        env = {"WAYLAND_DISPLAY": self.socket, "QT_QPA_PLATFORM": "wayland"}
        if "ASAN_OPTIONS" in os.environ:
            # Mesa's EGL driver keeps an allocation that only the driver module refers to, and the module is unloaded
            # before the leak check: the full stack lets the suppression name the driver.
            env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":fast_unwind_on_malloc=0"
        p = self.program(env=env)
        p.env.pop("DISPLAY", None)
        write_device(p, 2)
        p.start(wait_window=False)
        bus = dbus.bus.BusConnection(p.env["DBUS_SESSION_BUS_ADDRESS"])
        self.addCleanup(bus.close)
        self.assertTrue(wait_for(lambda: p.process.poll() is not None or bus.name_has_owner(SERVICE), timeout=10))
        board = bus.get_object(SERVICE, PATH, introspect=False)

        def visible():
            try:
                return bool(board.Get(INTERFACE, "WindowVisible", dbus_interface=dbus.PROPERTIES_IFACE))
            except dbus.DBusException:  # published once start-up is over
                return False

        self.assertTrue(wait_for(visible, timeout=10), p.stderr())
        board.Play(1, dbus_interface=INTERFACE)
        self.assertTrue(loud(Capture("sink2", 0.6).rms()), "Play was not heard")
        # Hidden and shown again with a launcher's activation token (weston grants none: the window only shows).
        board.ToggleWindow(dbus_interface=INTERFACE)
        self.assertTrue(wait_for(lambda: not visible()))
        board.ShowWindowWithToken("weston-knows-no-token", dbus_interface=INTERFACE)
        self.assertTrue(wait_for(visible), p.stderr())
        p.process.send_signal(signal.SIGTERM)
        self.assertEqual(p.process.wait(timeout=5), 0, p.stderr())


if __name__ == "__main__":
    unittest.main()
