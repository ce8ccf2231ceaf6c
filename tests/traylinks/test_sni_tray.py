# SPDX-License-Identifier: MIT
"""The tray icon under a real Wayland panel: sway (headless) with waybar's tray, a StatusNotifierItem host. The board
starts first and the panel 3 s later, as at a login where autostarted programs race the panel: the icon must still
dock, on native Wayland and on XWayland. Its activation toggles the window, the icon is drawn in the bar, and a
restarted panel gets it back. Driven over the bus as the panel drives it (waybar sends Activate on a click, and reads
the context menu over DBusMenu when it opens it): the menu lists the microphone's items and they act on the board's
microphone as a recorder hears it."""
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
from harness import wait_for  # noqa: E402
from test_microphone import MIC, OTHER_VOICE_HZ, VOICE_HZ, FakeMicrophone, level_db, record  # noqa: E402

SERVICE, PATH, INTERFACE = "io.github.qinglan.sfx", "/io/github/qinglan/sfx", "io.github.qinglan.sfx.Board"
WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
DBUSMENU = "com.canonical.dbusmenu"
TOOLTIP = "青岚音效大师，按F10键打开/关闭"
NOBODY = 65534
PR_SET_CHILD_SUBREAPER = 36
BAR_HEIGHT = 30
BAR_BACKGROUND = (0x20, 0x20, 0x20)
PANEL_DELAY = 3.0  # the panel comes this long after the board

WAYBAR_CONFIG = ('{"layer": "top", "position": "top", "height": %d, "modules-right": ["tray"],'
                 ' "tray": {"icon-size": 22, "spacing": 4}}' % BAR_HEIGHT)
WAYBAR_STYLE = "* { font-size: 12px; } window#waybar { background: #202020; }"


class Sway:
    """A headless sway of its own, with XWayland, as an unprivileged user (sway refuses to run as root). Its socket is
    linked into the test's runtime folder, so the test's programs reach it as a user's programs would."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="qlsfx-sway-")
        os.chmod(self.folder, 0o755)
        self.runtime = os.path.join(self.folder, "run")
        os.mkdir(self.runtime, 0o700)
        as_user = []
        if os.getuid() == 0:
            os.chown(self.runtime, NOBODY, NOBODY)
            as_user = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
        config = os.path.join(self.folder, "config")
        with open(config, "w") as f:
            # Root's X clients (the board on XWayland) need the X server's leave.
            f.write("xwayland force\n"
                    "exec sh -c 'xhost +si:localuser:root >/dev/null; echo $DISPLAY > $XDG_RUNTIME_DIR/display'\n")
        os.chmod(config, 0o644)
        env = {"PATH": "/usr/bin:/bin", "HOME": self.folder, "XDG_RUNTIME_DIR": self.runtime,
               "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        self.log = open(os.path.join(self.folder, "sway.log"), "w")
        self.proc = subprocess.Popen([*as_user, "sway", "-c", config], env=env, stdout=self.log,
                                     stderr=subprocess.STDOUT)
        self.socket = self.display = None
        deadline = time.time() + 15
        while time.time() < deadline and self.proc.poll() is None and not (self.socket and self.display):
            names = os.listdir(self.runtime)
            self.socket = next((n for n in names if n.startswith("wayland-") and not n.endswith(".lock")), None)
            if "display" in names:
                with open(os.path.join(self.runtime, "display")) as f:
                    self.display = f.read().strip() or None
            time.sleep(0.05)
        self.link = f"qlsfx-sway-{os.getpid()}"
        if self.socket:
            os.symlink(os.path.join(self.runtime, self.socket),
                       os.path.join(os.environ["XDG_RUNTIME_DIR"], self.link))

    def failure(self, what):
        with open(os.path.join(self.folder, "sway.log")) as f:
            return f"{what} did not start: {f.read()[-2000:]}"

    def close(self):
        # sway's own children (XWayland, the exec'd shell) outlive it for a moment; PID 1 here reaps no orphans, so
        # this process takes them over and reaps them itself.
        ctypes.CDLL(None).prctl(PR_SET_CHILD_SUBREAPER, 1)
        with open(f"/proc/{self.proc.pid}/task/{self.proc.pid}/children") as f:
            orphans = [int(pid) for pid in f.read().split()]
        self.proc.terminate()
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        for pid in orphans:
            try:
                os.kill(pid, signal.SIGTERM)
                os.waitpid(pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        self.log.close()
        link = os.path.join(os.environ["XDG_RUNTIME_DIR"], self.link)
        if os.path.islink(link):
            os.unlink(link)
        shutil.rmtree(self.folder, ignore_errors=True)


class SniTrayTest(harness.E2ETest):
    @classmethod
    def setUpClass(cls):
        missing = [tool for tool in ("sway", "waybar", "grim", "Xwayland", "xhost") if not shutil.which(tool)]
        if missing or not os.environ.get("XDG_RUNTIME_DIR") or not harness.PROGRAM:
            if os.environ.get("QL_NO_SERVICES") == "1":
                raise unittest.SkipTest("no test services")
            raise AssertionError(f"missing {missing or 'test services'}: run through ./test.sh "
                                 "(tools/install-deps.sh --test installs the tools)")
        cls.sway = Sway()
        if not cls.sway.socket:
            reason = cls.sway.failure("sway")
            cls.sway.close()
            raise unittest.SkipTest(reason)

    @classmethod
    def tearDownClass(cls):
        cls.sway.close()

    def setUp(self):
        super().setUp()
        self.bus = harness.SessionBus()
        self.addCleanup(self.bus.close)
        self.client = dbus.bus.BusConnection(self.bus.address)
        self.addCleanup(self.client.close)
        self.wayland = {"WAYLAND_DISPLAY": self.sway.link, "XDG_SESSION_TYPE": "wayland",
                        "DBUS_SESSION_BUS_ADDRESS": self.bus.address}
        self.panel = None

    # The panel.
    def start_panel(self):
        folder = tempfile.mkdtemp(prefix="qlsfx-waybar-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        for name, text in (("config", WAYBAR_CONFIG), ("style.css", WAYBAR_STYLE)):
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        env.update(self.wayland)
        self.panel_log = os.path.join(folder, "waybar.log")
        with open(self.panel_log, "w") as log:
            self.panel = subprocess.Popen(["waybar", "-c", f"{folder}/config", "-s", f"{folder}/style.css"], env=env,
                                          stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(self.stop_panel)

    def stop_panel(self):
        if self.panel and self.panel.poll() is None:
            self.panel.send_signal(signal.SIGTERM)
            try:
                self.panel.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.panel.kill()
                self.panel.wait()

    def watcher(self, name):
        try:
            obj = self.client.get_object(WATCHER, "/StatusNotifierWatcher", introspect=False)
            return obj.Get(WATCHER, name, dbus_interface=dbus.PROPERTIES_IFACE)
        except dbus.DBusException:
            return None

    def items(self):
        return list(self.watcher("RegisteredStatusNotifierItems") or [])

    def wait_item(self, what):
        self.assertTrue(wait_for(lambda: len(self.items()) == 1, timeout=15),
                        f"{what}: items {self.items()}, host registered {self.watcher('IsStatusNotifierHostRegistered')}"
                        f"\nboard: {self.board.stderr()}")
        entry = str(self.items()[0])
        service, _, path = entry.partition("/")
        return self.client.get_object(service, "/" + path if path else "/StatusNotifierItem", introspect=False)

    # The board.
    def start_board(self, env, settings=b""):
        if "ASAN_OPTIONS" in os.environ:
            # As in the weston test: the full stack lets the suppression name Mesa's EGL driver.
            env = dict(env, ASAN_OPTIONS=os.environ["ASAN_OPTIONS"] + ":fast_unwind_on_malloc=0")
        self.board = self.program(env=env, bus=self.bus)
        if "DISPLAY" not in env:
            self.board.env.pop("DISPLAY", None)
        if settings:
            with open(self.board.settings, "wb") as f:
                f.write(settings)
        self.board.start(wait_window=False)
        self.assertTrue(wait_for(lambda: self.visible() is not None, timeout=15), self.board.stderr())
        self.assertTrue(self.visible(), "the window is not shown")

    def visible(self):
        try:
            obj = self.client.get_object(SERVICE, PATH, introspect=False)
            return bool(obj.Get(INTERFACE, "WindowVisible", dbus_interface=dbus.PROPERTIES_IFACE))
        except dbus.DBusException:  # published once start-up is over
            return None

    def board_property(self, name):
        obj = self.client.get_object(SERVICE, PATH, introspect=False)
        return bool(obj.Get(INTERFACE, name, dbus_interface=dbus.PROPERTIES_IFACE))

    def menu(self, item):
        """The item's menu as the panel reads it when it opens it: label -> {id, enabled, checked, items}."""
        path = item.Get(ITEM, "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
        self.assertNotEqual(str(path), "/NO_DBUSMENU", "the icon has no menu")
        menu = self.client.get_object(item.bus_name, path, introspect=False)
        menu.AboutToShow(dbus.Int32(0), dbus_interface=DBUSMENU)
        _, layout = menu.GetLayout(dbus.Int32(0), dbus.Int32(-1), dbus.Array([], signature="s"),
                                   dbus_interface=DBUSMENU)

        def entries(children):
            found = {}
            for node_id, props, grandchildren in children:
                if not props.get("visible", True):  # a host leaves hidden items out
                    continue
                found[str(props.get("label", "-"))] = {
                    "id": int(node_id), "enabled": bool(props.get("enabled", True)),
                    "checked": int(props.get("toggle-state", 0)) == 1, "items": entries(grandchildren)}
            return found

        def click(node_id):
            menu.Event(dbus.Int32(node_id), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                       dbus_interface=DBUSMENU)

        return entries(layout[2]), click

    def activate_toggles(self, item):
        for expected in (False, True):
            item.Activate(dbus.Int32(10), dbus.Int32(10), dbus_interface=ITEM)
            self.assertTrue(wait_for(lambda: self.visible() == expected), f"Activate did not make it {expected}")

    def icon_pixels(self):
        """Pixels in the right end of the bar, where the tray sits, that differ from the bar's background."""
        env = dict(os.environ, WAYLAND_DISPLAY=self.sway.link)
        shot = subprocess.run(["grim", "-t", "ppm", "-g", f"1080,0 200x{BAR_HEIGHT}", "-"], env=env,
                              capture_output=True, check=True, timeout=10).stdout
        _, size, _, rgb = shot.split(b"\n", 3)  # binary PPM as grim writes it: "P6\n<w> <h>\n255\n" then RGB
        width, height = map(int, size.split())
        pixels = (rgb[i:i + 3] for i in range(0, width * height * 3, 3))
        return sum(1 for p in pixels if max(abs(a - b) for a, b in zip(p, BAR_BACKGROUND)) > 24)

    def late_panel(self, board_env):
        self.start_board(board_env)
        time.sleep(PANEL_DELAY)
        self.assertEqual(self.items(), [], "a panel was already there")
        self.start_panel()
        return self.wait_item("the icon did not register with a panel that came after the board")

    def test_native_wayland_board_docks_in_a_panel_that_starts_later(self):
        item = self.late_panel(dict(self.wayland, QT_QPA_PLATFORM="wayland"))
        self.assertEqual(str(item.Get(ITEM, "ToolTip", dbus_interface=dbus.PROPERTIES_IFACE)[2]), TOOLTIP)
        self.activate_toggles(item)
        self.assertTrue(wait_for(lambda: self.icon_pixels() > 100, timeout=5),
                        f"no icon drawn in the bar ({self.icon_pixels()} pixels)")

        self.stop_panel()
        self.start_panel()
        item = self.wait_item("the icon did not come back after the panel restarted")
        self.activate_toggles(item)
        self.assertTrue(wait_for(lambda: self.icon_pixels() > 100, timeout=5), "no icon drawn after the restart")

        # What was drawn there is the board's icon: it goes with the board.
        self.board.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.board.process.wait(timeout=5), 0)
        self.assertTrue(wait_for(lambda: self.icon_pixels() == 0, timeout=5), "the tray area still shows an icon")

    def test_xwayland_board_docks_in_a_panel_that_starts_later(self):
        if not self.sway.display:
            self.skipTest(self.sway.failure("sway's XWayland"))
        item = self.late_panel(dict(self.wayland, QT_QPA_PLATFORM="xcb", DISPLAY=self.sway.display))
        self.activate_toggles(item)
        self.assertTrue(wait_for(lambda: self.icon_pixels() > 100, timeout=5), "no icon drawn in the bar")

    def test_board_docks_in_a_panel_that_runs_already(self):
        self.start_panel()
        self.assertTrue(wait_for(lambda: self.watcher("IsStatusNotifierHostRegistered"), timeout=15),
                        "waybar registered no host")
        self.start_board(dict(self.wayland, QT_QPA_PLATFORM="wayland"))
        self.activate_toggles(self.wait_item("the icon did not register with a running panel"))

    def test_context_menu_drives_the_microphone(self):
        if not os.environ.get("PULSE_SERVER"):
            self.fail("no sound server: run through ./test.sh")
        folder = tempfile.mkdtemp(prefix="qlsfx-sni-mic-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        voice = FakeMicrophone("sni-mic", VOICE_HZ, folder)
        self.addCleanup(voice.unplug)
        other = FakeMicrophone("sni-mic2", OTHER_VOICE_HZ, folder, priority=100)
        self.addCleanup(other.unplug)
        harness.run("pactl", "set-default-source", "sni-mic")
        self.start_panel()
        self.assertTrue(wait_for(lambda: self.watcher("IsStatusNotifierHostRegistered"), timeout=15))

        self.start_board(dict(self.wayland, QT_QPA_PLATFORM="wayland"))
        items, click = self.menu(self.wait_item("the icon did not register"))
        self.assertTrue(items["青岚音效 麦克风"]["checked"] and items["青岚音效 麦克风"]["enabled"])
        sources = items["混入的真实麦克风"]["items"]
        self.assertTrue(sources["默认麦克风"]["checked"])
        self.assertIn("Fake sni-mic2", sources)
        self.assertIn("不混入麦克风", sources)
        self.assertNotIn("青岚音效 麦克风", sources, "the board's own source is offered as a real one")
        self.assertIn("麦克风音量…", items)
        self.assertIn("静音快捷键…", items)

        # Mute from the menu: the recorder hears no voice; the menu shows it checked.
        self.assertFalse(items["麦克风静音"]["checked"])
        self.assertGreater(level_db(record(MIC, 1.0).result(), VOICE_HZ), -26)
        click(items["麦克风静音"]["id"])
        self.assertTrue(wait_for(lambda: self.board_property("Muted")), "the menu did not mute")
        time.sleep(0.2)
        self.assertLess(level_db(record(MIC, 1.0).result(), VOICE_HZ), -80)
        items, click = self.menu(self.wait_item("the icon went"))
        self.assertTrue(items["麦克风静音"]["checked"])
        click(items["麦克风静音"]["id"])
        self.assertTrue(wait_for(lambda: not self.board_property("Muted")), "the menu did not unmute")

        # Another real microphone picked in the submenu: passed through instead, and kept by name.
        items, click = self.menu(self.wait_item("the icon went"))
        click(items["混入的真实麦克风"]["items"]["Fake sni-mic2"]["id"])
        self.assertTrue(wait_for(lambda: "真实麦克风=sni-mic2" in harness.read_bytes(self.board.settings).decode("gbk")))
        # The last second: the links may still change while the first part plays. Against each other, as a loaded
        # machine's dropouts in the recording spread a little of every tone over the spectrum.
        heard = record(MIC, 1.5).result()[-48000:]
        self.assertGreater(level_db(heard, OTHER_VOICE_HZ), -30)
        self.assertLess(level_db(heard, VOICE_HZ), level_db(heard, OTHER_VOICE_HZ) - 20)
        items, _ = self.menu(self.wait_item("the icon went"))
        self.assertTrue(items["混入的真实麦克风"]["items"]["Fake sni-mic2"]["checked"])

        # The submenu follows the microphones there are each time it opens: one unplugged goes, and comes back.
        def sources():
            return self.menu(self.wait_item("the icon went"))[0]["混入的真实麦克风"]["items"]
        voice.unplug()
        self.assertTrue(wait_for(lambda: "Fake sni-mic" not in sources()), sources())
        self.assertTrue(sources()["Fake sni-mic2"]["checked"])
        voice.plug()
        self.assertTrue(wait_for(lambda: "Fake sni-mic" in sources()), sources())
        self.board.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.board.process.wait(timeout=5), 0)

        # Without PipeWire (the SDL output) the item is there, greyed.
        self.assertTrue(wait_for(lambda: self.items() == [], timeout=5))
        self.start_board(dict(self.wayland, QT_QPA_PLATFORM="wayland", QLAUDIO_OUTPUT="sdl"))
        item = self.wait_item("the icon did not register")
        self.assertTrue(wait_for(lambda: "microphone is not available" in self.board.stderr()), self.board.stderr())
        items, _ = self.menu(item)
        self.assertFalse(items["青岚音效 麦克风"]["enabled"])
        self.assertFalse(items["麦克风静音"]["enabled"])


if __name__ == "__main__":
    unittest.main()
