# SPDX-License-Identifier: MIT
"""Global shortcuts in a Wayland session: the real program against the real xdg-desktop-portal frontend, with a
desktop backend of our own behind it (portal_backend.py), all on a session bus of the test's own, so the other
tests' bus never has a portal on it. The window still goes to the X server of the test services."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import dbus

import test_microphone
import test_own_shortcuts
from harness import E2ETest, Capture, STOP_BUTTON, loud, key_press, run, sound_button_centre, wait_for

FRONTEND = "/usr/libexec/xdg-desktop-portal"
BACKEND_NAME = "org.freedesktop.impl.portal.desktop.qlsfxtest"
DESKTOP = "qlsfxtest"

# What the board binds: id, description, preferred trigger, in its order.
SEVEN = [
    ["toggle-window", "隐藏/显示窗口", "F10"],
    ["play-clip-1", "播放 段子笑声", "F5"],
    ["play-clip-2", "播放 宝宝笑声", "F6"],
    ["play-clip-3", "播放 多人笑声", "F7"],
    ["play-clip-4", "播放 群众笑声", "F8"],
    ["play-clip-5", "播放 暴笑声", "F9"],
    ["stop", "停止播放", "F4"],
]


class Desktop:
    """A private session bus; with portal=True also the real portal frontend and our backend answering `answer`."""

    def __init__(self, portal=True, answer="accept"):
        self.folder = tempfile.mkdtemp(prefix="qlsfx-portal-")
        self.address = f"unix:path={self.folder}/bus"
        self.processes = []
        with open(os.path.join(self.folder, "bus.conf"), "w") as f:
            # No service folders: nothing is started on demand, so a missing portal stays missing.
            f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>{self.address}</listen>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
""")
        out = run("dbus-daemon", f"--config-file={self.folder}/bus.conf", "--fork", "--print-pid").stdout
        self.bus_pid = int(out.split()[0])
        self.env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address)
        self.bus = dbus.bus.BusConnection(self.address)
        if portal:
            self.start_portal(answer)

    def start_portal(self, answer):
        backend = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "portal_backend.py"),
                                    BACKEND_NAME, answer], env=self.env, stdout=subprocess.PIPE)
        self.processes.append(backend)
        self.assert_true(backend.stdout.readline().strip() == b"ready", "the test backend started")
        os.makedirs(os.path.join(self.folder, "portals"))
        with open(os.path.join(self.folder, "portals", f"{DESKTOP}.portal"), "w") as f:
            f.write(f"[portal]\nDBusName={BACKEND_NAME}\nInterfaces=org.freedesktop.impl.portal.GlobalShortcuts\n"
                    f"UseIn={DESKTOP}\n")
        self.frontend_log = open(os.path.join(self.folder, "frontend.log"), "w")
        self.frontend = subprocess.Popen(
            [FRONTEND, "-r"], stdout=self.frontend_log, stderr=subprocess.STDOUT,
            env=dict(self.env, XDG_DESKTOP_PORTAL_DIR=os.path.join(self.folder, "portals"),
                     XDG_CURRENT_DESKTOP=DESKTOP))
        self.processes.append(self.frontend)
        deadline = time.time() + 10
        while time.time() < deadline:
            try:
                portal = self.bus.get_object("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop")
                if portal.Get("org.freedesktop.portal.GlobalShortcuts", "version",
                              dbus_interface="org.freedesktop.DBus.Properties") >= 1:
                    return
            except dbus.DBusException:
                time.sleep(0.05)
        raise AssertionError("the portal frontend did not offer global shortcuts")

    @staticmethod
    def assert_true(value, what):
        if not value:
            raise AssertionError(what)

    def backend(self):
        return self.bus.get_object(BACKEND_NAME, "/org/freedesktop/portal/desktop")

    def record(self):
        return json.loads(self.backend().Record(dbus_interface="io.github.qinglan.sfx.PortalTest"))

    def wait_for_binds(self, count=1, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            record = self.record()
            if len(record["binds"]) >= count:
                return record
            time.sleep(0.05)
        raise AssertionError(f"the board bound nothing: {self.record()}")

    def press(self, shortcut_id):
        self.backend().Press(shortcut_id, dbus_interface="io.github.qinglan.sfx.PortalTest")

    def stop_frontend(self):
        self.frontend.send_signal(signal.SIGTERM)
        self.frontend.wait(timeout=5)

    def close(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.kill()
            p.wait()
            if p.stdout:
                p.stdout.close()
        if hasattr(self, "frontend_log"):
            self.frontend_log.close()
        self.bus.close()
        os.kill(self.bus_pid, signal.SIGTERM)
        shutil.rmtree(self.folder, ignore_errors=True)


class WaylandBoard(E2ETest):
    """The board in a Wayland session; its window on the X server all the same (XWayland stands in for it)."""

    def start_board(self, desktop, *args, settings=None):
        # No device in the settings: the board plays on the sound server's default output, sink1.
        self.p = self.program(env={"DBUS_SESSION_BUS_ADDRESS": desktop.address, "XDG_SESSION_TYPE": "wayland",
                                   "WAYLAND_DISPLAY": "qlsfx-no-compositor", "QT_QPA_PLATFORM": "xcb"})
        if settings:
            with open(self.p.settings, "wb") as f:
                f.write(settings)
        return self.p.start(args=args)

    def desktop(self, **kw):
        d = Desktop(**kw)
        self.addCleanup(d.close)
        return d

    def assert_runs_on(self, line_part):
        """The board is up, its window shown and a click still plays; the shortcuts said exactly one thing."""
        time.sleep(0.5)
        self.assertIsNone(self.p.process.poll(), self.p.stderr())
        self.assertTrue(self.p.is_viewable(self.p.window))
        sound = Capture("sink1", 1.0)
        self.p.click(sound_button_centre(0, 0))
        self.assertTrue(loud(sound.rms()), "a click plays")
        self.p.click(STOP_BUTTON)
        time.sleep(0.2)
        lines = self.p.stderr().splitlines()
        self.assertEqual(len(lines), 1, self.p.stderr())
        self.assertIn(line_part, lines[0])

    def listed_keys(self):
        """The fourth column of --list: the key the desktop gave each sound button's shortcut, by button."""
        out = subprocess.run([self.p.exe, "--list"], env=self.p.env, capture_output=True, text=True,
                             timeout=10).stdout
        return {int(fields[0]): fields[3] for fields in (line.split("\t") for line in out.splitlines())
                if len(fields) == 4}


class WaylandSession(WaylandBoard):

    def test_binds_seven_shortcuts_that_play_stop_and_toggle_the_window(self):
        desktop = self.desktop()
        self.start_board(desktop)
        record = desktop.wait_for_binds()
        self.assertEqual(record["binds"], [SEVEN])
        self.assertEqual(record["offered"], [SEVEN], "the session is made with the shortcuts too")
        self.assertEqual(len(record["sessions"]), 1)
        self.assertTrue(wait_for(lambda: self.listed_keys() == {1: "F5", 2: "F6", 3: "F7", 4: "F8", 5: "F9"}),
                        self.listed_keys())

        sound = Capture("sink1", 1.0)
        desktop.press("play-clip-1")
        self.assertTrue(loud(sound.rms()), "play-clip-1 plays on the default output")
        desktop.press("play-clip-2")
        time.sleep(0.3)
        desktop.press("stop")
        time.sleep(0.2)
        self.assertFalse(loud(Capture("sink1", 0.8).rms()), "stop silences the board")

        desktop.press("toggle-window")
        time.sleep(0.3)
        self.assertFalse(self.p.is_viewable(self.p.window))
        desktop.press("toggle-window")
        time.sleep(0.3)
        self.assertTrue(self.p.is_viewable(self.p.window))
        self.assertEqual(self.p.stderr(), "")

    def test_own_shortcuts_join_the_seven_and_every_change_binds_the_list_again(self):
        desktop = self.desktop()
        self.start_board(desktop, settings="[快捷键]\r\n按钮7=Ctrl+Alt+K\r\n麦克风静音=Ctrl+Alt+M\r\n".encode("gbk"))
        own_7 = ["play-button-7", "播放 按钮7 激烈掌声", "CTRL+ALT+k"]
        mute = ["mute-microphone", "麦克风静音/取消静音", "CTRL+ALT+m"]
        self.assertEqual(desktop.wait_for_binds()["binds"], [SEVEN + [own_7, mute]])
        sound = Capture("sink1", 1.0)
        desktop.press("play-button-7")
        self.assertTrue(loud(sound.rms()), "the stored shortcut plays its button")
        self.p.click(STOP_BUTTON)
        desktop.press("mute-microphone")
        self.assertTrue(wait_for(lambda: test_microphone.bus_get(self.p, "Muted")), "the mute shortcut did not mute")
        keys = subprocess.run(["dbus-send", "--print-reply", "--dest=io.github.qinglan.sfx", "/io/github/qinglan/sfx",
                               "io.github.qinglan.sfx.Board.ShortcutKeys"], env=self.p.env, capture_output=True,
                              text=True, timeout=10).stdout
        self.assertIn('"mute-microphone"', keys)

        # Set and cleared through the menu, each change is one more bind of the whole list in the same session.
        self.assertIsNone(test_own_shortcuts.set_shortcut(self.p, sound_button_centre(1, 2), "shift", "F3"))
        own_8 = ["play-button-8", "播放 按钮8 轻微掌声", "SHIFT+F3"]
        self.assertEqual(desktop.wait_for_binds(2)["binds"][1], SEVEN + [own_7, own_8, mute])
        test_own_shortcuts.menu_item(self.p, sound_button_centre(1, 1), test_own_shortcuts.CLEAR_SHORTCUT)
        record = desktop.wait_for_binds(3)
        self.assertEqual(record["binds"][2], SEVEN + [own_8, mute])
        self.assertEqual(len(record["sessions"]), 1)

    def test_declined_shortcuts_leave_a_running_board(self):
        desktop = self.desktop(answer="decline")
        self.start_board(desktop)
        desktop.wait_for_binds()
        self.assert_runs_on("declined")

    def test_a_desktop_that_binds_none_leaves_the_xwayland_way(self):
        # A frontend that drops CreateSession's shortcuts in front of a desktop that reads only those: it answers
        # the bind with an empty list.
        desktop = self.desktop(answer="empty")
        self.start_board(desktop)
        desktop.wait_for_binds()
        self.assert_runs_on("only while an X11 program has the focus (the desktop bound none of them)")
        sound = Capture("sink1", 1.0)
        key_press("F5")
        self.assertTrue(loud(sound.rms()), "F5 reaches the board through X11")

    def test_a_shortcut_the_desktop_left_out_is_named_and_has_no_key(self):
        desktop = self.desktop(answer="drop:play-clip-3")
        self.start_board(desktop)
        desktop.wait_for_binds()
        self.assert_runs_on("did not bind these global shortcuts: play-clip-3 (播放 多人笑声)")
        self.assertEqual(self.listed_keys(), {1: "F5", 2: "F6", 3: "none", 4: "F8", 5: "F9"})
        sound = Capture("sink1", 1.0)
        desktop.press("play-clip-2")
        self.assertTrue(loud(sound.rms()), "the bound ones play")

    def test_portal_leaving_the_bus_leaves_a_running_board(self):
        desktop = self.desktop()
        self.start_board(desktop)
        desktop.wait_for_binds()
        desktop.stop_frontend()
        self.assert_runs_on("went away")

    def test_without_a_portal_x11_keys_go_on_through_xwayland(self):
        self.start_board(self.desktop(portal=False))
        self.assert_runs_on("only while an X11 program has the focus")
        sound = Capture("sink1", 1.0)
        key_press("F5")
        self.assertTrue(loud(sound.rms()), "F5 reaches the board through X11")

    def test_without_a_portal_forced_portal_means_no_shortcuts(self):
        self.start_board(self.desktop(portal=False), "--shortcuts=portal")
        self.assert_runs_on("does not answer")
        sound = Capture("sink1", 1.0)
        key_press("F5")
        self.assertFalse(loud(sound.rms()), "no key poll runs")

    def test_bad_shortcuts_value_exits_2_with_usage(self):
        for value in ("wayland", ""):
            result = run(self.program().exe, f"--shortcuts={value}", check=False)
            self.assertEqual(result.returncode, 2)
            self.assertIn("--shortcuts=auto|x11|portal|none", result.stderr)


if __name__ == "__main__":
    unittest.main()
