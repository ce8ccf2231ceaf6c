# SPDX-License-Identifier: MIT
"""GNOME before its global-shortcuts portal: the board's shortcuts as GNOME custom shortcuts, pressed on a real
headless GNOME Shell 43 (keys through mutter's remote-desktop interface, commands run by gsd-media-keys) while a
Wayland window of another program has the focus. The board's own window is on the X test display, like an X11
program under XWayland."""
import os
import subprocess
import time
import unittest

from gnome_session import GnomeSession, as_user, available
from harness import E2ETest, Capture, loud, key_press, run
from test_own_shortcuts import BUTTON_7, CLEAR_SHORTCUT, menu_item, set_shortcut, wait_window
from test_spine import write_settings

FOLDER = "/org/gnome/settings-daemon/plugins/media-keys/"
OURS = FOLDER + "custom-keybindings/qinglan-sfx-"


class GnomeShortcuts(E2ETest):
    @classmethod
    def setUpClass(cls):
        why = available()
        if why:
            if os.environ.get("QL_NO_SERVICES") == "1":
                raise unittest.SkipTest(why)
            raise AssertionError(why)
        cls.gnome = GnomeSession()
        # Another program's Wayland window takes the focus, as the chat or the game would.
        env = dict(cls.gnome.env, GDK_BACKEND="wayland")
        cls.focus = subprocess.Popen(["zenity", "--info", "--text=focus"], env=env, preexec_fn=as_user,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)

    @classmethod
    def tearDownClass(cls):
        cls.focus.kill()
        cls.focus.wait()
        cls.gnome.close()

    def setUp(self):
        super().setUp()
        self.p = self.program(env={"DBUS_SESSION_BUS_ADDRESS": self.gnome.env["DBUS_SESSION_BUS_ADDRESS"]})
        os.chmod(self.p.folder, 0o755)  # GNOME's user runs the command line from here
        env = self.gnome.client_env(self.p.env)
        # The session's settings store and runtime folder (dconf marks changes there for every reader); the sound
        # server stays the test services' one.
        self.p.env.update(XDG_CONFIG_HOME=env["XDG_CONFIG_HOME"], XDG_RUNTIME_DIR=env["XDG_RUNTIME_DIR"],
                          PIPEWIRE_RUNTIME_DIR=os.environ["XDG_RUNTIME_DIR"], XDG_CURRENT_DESKTOP="GNOME",
                          XDG_SESSION_TYPE="wayland", QT_QPA_PLATFORM="xcb")
        self.p.env.pop("WAYLAND_DISPLAY", None)
        self.cli_env = env
        self.user_shortcuts = ("[custom-keybindings/custom0]\nbinding='F6'\ncommand='true'\nname='截图'\n\n"
                               "[custom-keybindings/custom1]\nbinding='<Super>t'\ncommand='xterm'\nname='终端'\n")
        self.dconf("load", FOLDER, stdin=self.user_shortcuts)
        self.dconf("write", FOLDER + "custom-keybindings",
                   f"['{FOLDER}custom-keybindings/custom0/', '{FOLDER}custom-keybindings/custom1/']")
        self.before = self.dconf("dump", FOLDER)

    def tearDown(self):
        super().tearDown()
        self.dconf("reset", "-f", FOLDER)

    def dconf(self, *args, stdin=None):
        return subprocess.run(["dconf", *args], input=stdin, env=self.gnome.env, preexec_fn=as_user, check=True,
                              capture_output=True, text=True, timeout=10).stdout

    def cli(self, *args):
        return subprocess.run([self.p.exe, *args], env=self.cli_env, capture_output=True, text=True, timeout=10)

    def registered(self):
        return sorted(p for p in eval(self.dconf("read", FOLDER + "custom-keybindings") or "[]") if p.startswith(OURS))

    def wait_grabs(self, since, count=1, timeout=5):
        deadline = time.time() + timeout
        while not self.gnome.grabbed(since + count) and time.time() < deadline:
            time.sleep(0.05)
        time.sleep(0.2)

    def grabs(self):
        with open(self.gnome.logs["gsd-media-keys"], errors="replace") as f:
            return f.read().count("Grab call completed")

    def press_heard(self, *keys, seconds=1.2):
        on_2 = Capture("sink2", seconds)
        self.gnome.press(*keys)
        return loud(on_2.rms())

    def test_register_play_stop_toggle_refuse_and_unregister(self):
        write_settings(self.p.settings, 2)
        grabs = self.grabs()
        done = self.cli("--register-shortcuts")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("F6（播放 宝宝笑声）已被自定义快捷键“截图”占用", done.stderr, "the taken key and its holder")
        self.assertEqual(len(self.registered()), 6)
        self.assertIn(f"command='{self.p.exe} --play 1'", self.dconf("dump", OURS + "play-clip-1/"))
        self.assertIn("name='播放 段子笑声'", self.dconf("dump", OURS + "play-clip-1/"))
        self.wait_grabs(grabs)

        self.p.start()  # the command line stored the answer: the board asks nothing
        self.assertNotIn("XWayland", self.p.stderr())
        self.assertTrue(self.press_heard("F5"), "F5 under GNOME plays on the board's output")

        # F4 stops: the sound is there before it and gone after it.
        on_2 = Capture("sink2", 2.0)
        self.gnome.press("F5")
        time.sleep(0.6)
        self.gnome.press("F4")
        samples = on_2.samples()
        head, tail = samples[int(0.5 * 96000):int(0.9 * 96000)], samples[int(1.4 * 96000):]
        self.assertTrue(loud(_rms(head)), "playing before F4")
        self.assertFalse(loud(_rms(tail)), "F4 stops it")

        # F10 hides the window and shows it again.
        self.gnome.press("F10")
        deadline = time.time() + 3
        while self.p.is_viewable(self.p.window) and time.time() < deadline:
            time.sleep(0.05)
        self.assertFalse(self.p.is_viewable(self.p.window), "F10 hides the window")
        self.gnome.press("F10")
        deadline = time.time() + 3
        while not self.p.is_viewable(self.p.window) and time.time() < deadline:
            time.sleep(0.05)
        self.assertTrue(self.p.is_viewable(self.p.window), "F10 shows it again")

        # No double play: the board's X11 poll stays off, so F5 on the X display (XWayland's side) plays nothing.
        time.sleep(0.3)
        on_2 = Capture("sink2", 1.0)
        key_press("F5")
        self.assertFalse(loud(on_2.rms()), "the X11 fallback is off while GNOME holds the keys")

        undone = self.cli("--unregister-shortcuts")
        self.assertEqual(undone.returncode, 0, undone.stderr)
        self.assertEqual(self.dconf("dump", FOLDER), self.before, "the user's own shortcuts, byte for byte")

    def test_own_button_shortcut_written_and_removed_live(self):
        with open(self.p.settings, "wb") as f:
            f.write("[设置]\r\n通道=2\r\n[桌面快捷键]\r\nGNOME=是\r\n".encode("gbk"))
        grabs = self.grabs()
        self.p.start()
        deadline = time.time() + 5
        while len(self.registered()) < 6 and time.time() < deadline:
            time.sleep(0.05)
        self.assertEqual(len(self.registered()), 6, "the board registers its fixed keys at start")
        self.assertIn("截图", self.p.stderr(), "F6 is refused, its holder named")
        told = wait_window("全局快捷键", self.p.process.pid)  # the user is told too; they close the message
        run("xdotool", "windowfocus", "--sync", told)
        key_press("Return")
        wait_window("全局快捷键", self.p.process.pid, present=False)

        run("xdotool", "windowfocus", "--sync", str(self.p.window))
        self.assertIsNone(set_shortcut(self.p, BUTTON_7, "ctrl", "alt", "k"))
        deadline = time.time() + 3
        while OURS + "play-button-7/" not in self.registered() and time.time() < deadline:
            time.sleep(0.05)
        self.assertIn("binding='<Control><Alt>k'", self.dconf("dump", OURS + "play-button-7/"))
        self.wait_grabs(grabs, 2)
        self.gnome.press("F4")
        self.assertTrue(self.press_heard("Control_L", "Alt_L", "k"), "the new shortcut plays at once")

        run("xdotool", "windowfocus", "--sync", str(self.p.window))
        menu_item(self.p, BUTTON_7, CLEAR_SHORTCUT)
        deadline = time.time() + 3
        while OURS + "play-button-7/" in self.registered() and time.time() < deadline:
            time.sleep(0.05)
        self.assertNotIn(OURS + "play-button-7/", self.registered())
        deadline = time.time() + 3
        while self.dconf("dump", OURS + "play-button-7/") and time.time() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.dconf("dump", OURS + "play-button-7/"), "", "nothing of it is left")

    def test_not_gnome_is_refused_with_a_reason(self):
        out = subprocess.run([self.p.exe, "--register-shortcuts"], env=dict(self.cli_env, XDG_CURRENT_DESKTOP="KDE"),
                             capture_output=True, text=True, timeout=10)
        self.assertEqual(out.returncode, 1)
        self.assertIn("not a GNOME session", out.stderr)
        self.assertEqual(len(out.stderr.strip().splitlines()), 1)


def _rms(samples):
    return (sum(v * v for v in samples) / max(1, len(samples))) ** 0.5


if __name__ == "__main__":
    unittest.main()
