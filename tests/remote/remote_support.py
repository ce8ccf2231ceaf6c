# SPDX-License-Identifier: MIT
"""What the remote-control tests share: a running board on a session bus of its own, its command line, and its bus
interface reached the way a script reaches it."""
import os
import subprocess
import sys

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
from harness import Capture, E2ETest, loud, run, wait_for  # noqa: E402,F401

SERVICE = "io.github.qinglan.sfx"
PATH = "/io/github/qinglan/sfx"
INTERFACE = "io.github.qinglan.sfx.Board"
INVALID_BUTTON = "io.github.qinglan.sfx.Error.InvalidButton"
LISTENED_SINK = "sink2"


def write_device(program, device):
    with open(program.settings, "wb") as f:
        f.write(f"[设置]\r\n通道={device}\r\n".encode("gbk"))


class BoardTest(E2ETest):
    """Starts one board that plays on sink2 and talks to it over its own session bus."""

    def setUp(self):
        super().setUp()
        self.board = self.program()
        write_device(self.board, 2)
        self.board.start()
        self.bus = dbus.bus.BusConnection(self.board.env["DBUS_SESSION_BUS_ADDRESS"])
        self.addCleanup(self.bus.close)
        self.proxy = self.bus.get_object(SERVICE, PATH, introspect=False)

    def call(self, method, *args, signature=None, timeout=10):
        return self.proxy.get_dbus_method(method, INTERFACE)(*args, signature=signature, timeout=timeout)

    def window_visible(self):
        return bool(self.proxy.Get(INTERFACE, "WindowVisible", dbus_interface=dbus.PROPERTIES_IFACE))

    def client(self, *args, env=None):
        """The program's command line, as a desktop shortcut runs it: returns (status, stdout, stderr)."""
        done = subprocess.run([self.board.exe, *args], capture_output=True, text=True, timeout=15,
                              env=env or self.board.env)
        return done.returncode, done.stdout, done.stderr

    def heard(self, action, seconds=0.6):
        """Runs action, then listens: whether sink2 carries sound afterwards."""
        action()
        return loud(Capture(LISTENED_SINK, seconds).rms())
