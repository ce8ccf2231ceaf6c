# SPDX-License-Identifier: MIT
"""Global shortcuts on KDE Plasma's own parts, as Debian 12 ships them: kglobalaccel5, xdg-desktop-portal-kde and
the xdg-desktop-portal frontend on a session bus of the test's own, kglobalaccel grabbing real keys on the test X
server. The board runs as in a Wayland session (its window on the X server all the same)."""
import os
import subprocess
import time
import unittest

import dbus

from harness import Capture, STOP_BUTTON, key_press, loud, wait_for
from test_portal import Desktop, WaylandBoard

KGLOBALACCEL = "/usr/bin/kglobalaccel5"
KDE_BACKEND = "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde"
FRONTEND = "/usr/libexec/xdg-desktop-portal"
SEVEN_IDS = ["play-clip-1", "play-clip-2", "play-clip-3", "play-clip-4", "play-clip-5", "stop", "toggle-window"]
QT_KEY_F11 = 0x0100003A
COMPONENT = "/component/qinglan_sfx"  # named after the board's session token (no app id outside a systemd scope)


class KdeDesktop(Desktop):
    """The private bus with kglobalaccel, KDE's portal backend and the portal frontend; kglobalshortcutsrc, when
    given, is what kglobalaccel finds stored from earlier sessions."""

    def __init__(self, kglobalshortcutsrc=None):
        super().__init__(portal=False)
        config = os.path.join(self.folder, "config")
        bin_folder = os.path.join(self.folder, "bin")
        os.makedirs(config)
        os.makedirs(bin_folder)
        if kglobalshortcutsrc:
            with open(os.path.join(config, "kglobalshortcutsrc"), "w") as f:
                f.write(kglobalshortcutsrc)
        # The backend "opens" the System Settings page through xdg-open: nothing opens here.
        with open(os.path.join(bin_folder, "xdg-open"), "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(os.path.join(bin_folder, "xdg-open"), 0o755)
        self.kde_env = dict(self.env, XDG_CURRENT_DESKTOP="KDE", XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="xcb",
                            PATH=bin_folder + os.pathsep + os.environ["PATH"])
        self.log = open(os.path.join(self.folder, "kde.log"), "w")
        self.spawn(KGLOBALACCEL)
        self.wait_answer("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel", "allComponents")
        self.spawn(KDE_BACKEND)
        # The backend owns its name before its object is there: wait for the object.
        self.wait_answer("org.freedesktop.impl.portal.desktop.kde", "/org/freedesktop/portal/desktop",
                         dbus.PROPERTIES_IFACE, "Get", "org.freedesktop.impl.portal.GlobalShortcuts", "version")
        self.spawn(FRONTEND, "-r")
        self.wait_answer("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                         dbus.PROPERTIES_IFACE, "Get", "org.freedesktop.portal.GlobalShortcuts", "version")

    def spawn(self, *command):
        self.processes.append(subprocess.Popen(command, env=self.kde_env, stdout=self.log, stderr=subprocess.STDOUT))

    def wait_answer(self, service, path, interface, method, *args, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                return self.bus.get_object(service, path, introspect=False).get_dbus_method(method, interface)(*args)
            except dbus.DBusException:
                time.sleep(0.05)
        raise AssertionError(f"{service} did not answer {method}")

    def component(self):
        return self.bus.get_object("org.kde.kglobalaccel", COMPONENT, introspect=False)

    def shortcut_names(self):
        try:
            return sorted(str(name) for name in self.component().shortcutNames(
                dbus_interface="org.kde.kglobalaccel.Component"))
        except dbus.DBusException:
            return []

    def invoke(self, name):
        self.component().invokeShortcut(name, "default", dbus_interface="org.kde.kglobalaccel.Component")

    def close(self):
        super().close()
        self.log.close()


class KdeSession(WaylandBoard):
    def kde(self, **kw):
        for program in (KGLOBALACCEL, KDE_BACKEND, FRONTEND):
            self.assertTrue(os.access(program, os.X_OK), f"{program} is missing: tools/install-deps.sh --test")
        desktop = KdeDesktop(**kw)
        self.addCleanup(desktop.close)
        return desktop

    def test_seven_shortcuts_in_kglobalaccel_answer_real_keys(self):
        desktop = self.kde()
        self.start_board(desktop)
        self.assertTrue(wait_for(lambda: desktop.shortcut_names() == SEVEN_IDS, timeout=10),
                        f"kglobalaccel has {desktop.shortcut_names()}; {self.p.stderr()}")
        self.assertTrue(wait_for(lambda: self.listed_keys() == {1: "F5", 2: "F6", 3: "F7", 4: "F8", 5: "F9"}),
                        self.listed_keys())

        # The user gives play-clip-3 another key in the desktop's settings: the board shows it.
        accel = desktop.bus.get_object("org.kde.kglobalaccel", "/kglobalaccel", introspect=False)
        accel.setForeignShortcut(["qinglan_sfx", "play-clip-3", "", ""], dbus.Array([QT_KEY_F11], signature="i"),
                                 dbus_interface="org.kde.KGlobalAccel")
        self.assertTrue(wait_for(lambda: self.listed_keys().get(3) == "F11"), self.listed_keys())

        sound = Capture("sink1", 1.0)
        key_press("F5")
        self.assertTrue(loud(sound.rms()), "F5, grabbed by kglobalaccel, plays")
        key_press("F4")
        time.sleep(0.2)
        self.assertFalse(loud(Capture("sink1", 0.8).rms()), "F4 stops")
        sound = Capture("sink1", 1.0)
        desktop.invoke("play-clip-2")  # a press without a release
        self.assertTrue(loud(sound.rms()), "play-clip-2 invoked in kglobalaccel plays")
        self.p.click(STOP_BUTTON)
        key_press("F10")
        self.assertTrue(wait_for(lambda: not self.p.is_viewable(self.p.window)), "F10 hides the window")
        self.assertEqual(self.p.stderr(), "")

    def test_a_key_another_program_holds_is_reported_missing(self):
        desktop = self.kde(kglobalshortcutsrc="[other-program]\n_k_friendly_name=Other Program\n"
                                              "do-something=F5,F5,Do something\n")
        self.start_board(desktop)
        self.assertTrue(wait_for(lambda: desktop.shortcut_names() == SEVEN_IDS, timeout=10), self.p.stderr())
        expected = {1: "none", 2: "F6", 3: "F7", 4: "F8", 5: "F9"}
        self.assertTrue(wait_for(lambda: self.listed_keys() == expected), self.listed_keys())
        board = desktop.bus.get_object("io.github.qinglan.sfx", "/io/github/qinglan/sfx", introspect=False)
        keys = {str(i): str(k) for _, i, k in board.ShortcutKeys(dbus_interface="io.github.qinglan.sfx.Board")}
        self.assertEqual(keys, {"play-clip-1": "", "play-clip-2": "F6", "play-clip-3": "F7", "play-clip-4": "F8",
                                "play-clip-5": "F9", "stop": "F4", "toggle-window": "F10"})
        sound = Capture("sink1", 1.0)
        key_press("F6")
        self.assertTrue(loud(sound.rms()), "the keys it did give still play")


if __name__ == "__main__":
    unittest.main()
