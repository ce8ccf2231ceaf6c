# SPDX-License-Identifier: MIT
"""A shortcut of the user's own, given to a sound button through its context menu and the capture dialog, heard while
another program has the keyboard focus, kept over a restart, and cleared again."""
import os
import subprocess
import time
import unittest

import test_hotkeys
from harness import E2ETest, Capture, key_press, loud, read_bytes, run, sound_button_centre, tone_strength
from test_spine import write_settings

BUTTON_1 = sound_button_centre(0, 0)  # 段子笑声
BUTTON_7 = sound_button_centre(1, 1)  # 激烈掌声
BUTTON_8 = sound_button_centre(1, 2)  # 轻微掌声
SET_SHORTCUT, CLEAR_SHORTCUT = 2, 3  # places in the menu


def chord(*keys, hold=0.05):
    """Presses keys in order, holds them, lets them go in reverse order, on whatever window has the focus."""
    run("xdotool", *[a for k in keys for a in ("keydown", k)])
    time.sleep(hold)
    run("xdotool", *[a for k in reversed(keys) for a in ("keyup", k)])


def wait_window(name, pid, present=True, timeout=5):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", name, check=False)
        wids = found.stdout.split()
        if bool(wids) == present:
            return wids[0] if wids else None
        time.sleep(0.05)
    raise AssertionError(f"window {name!r} {'did not appear' if present else 'stayed'}")


def wait_menu(p, timeout=5):
    """The popup menu: the program's window that bears the program's name (the others have titles)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(p.process.pid), "--class",
                    "qinglan-sfx", check=False)
        for wid in found.stdout.split():
            if run("xdotool", "getwindowname", wid, check=False).stdout.strip() == "qinglan-sfx":
                return wid
        time.sleep(0.05)
    raise AssertionError("the context menu did not open")


def menu_item(p, button, place):
    """Right-clicks a sound button and clicks the item at place (0-based) of the four in the menu that opens."""
    p.click(button, button=3)
    info = run("xwininfo", "-id", wait_menu(p)).stdout
    x = int(info.split("Absolute upper-left X:")[1].split()[0])
    y = int(info.split("Absolute upper-left Y:")[1].split()[0])
    w = int(info.split("Width:")[1].split()[0])
    h = int(info.split("Height:")[1].split()[0])
    run("xdotool", "mousemove", str(x + w // 2), str(y + h * (2 * place + 1) // 8), "click", "1")


def set_shortcut(p, button, *keys):
    """Gives button a shortcut as a user does; returns the dialog's window if it is still open afterwards."""
    menu_item(p, button, SET_SHORTCUT)
    dialog = wait_window("设置快捷键", p.process.pid)
    run("xdotool", "windowfocus", "--sync", dialog)
    chord(*keys)
    time.sleep(0.3)
    return dialog if p.is_viewable(dialog) else None


class OwnShortcuts(E2ETest):
    def setUp(self):
        super().setUp()
        self.p = self.program()
        write_settings(self.p.settings, 2)
        self.original = read_bytes(self.p.settings)
        self.p.start()
        self.typed = os.path.join(self.p.folder, "typed.txt")
        self.xterm = subprocess.Popen(["xterm", "-geometry", "60x10+600+0", "-title", "qlsfx-focus", "-e",
                                       f"stty raw -echo; exec cat -v > {self.typed}"], stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        wids = []
        while not wids and time.time() < deadline:
            wids = run("xdotool", "search", "--pid", str(self.xterm.pid), check=False).stdout.split()
            time.sleep(0.1)
        self.assertTrue(wids, "xterm window")
        self.focus = wids[-1]

    def tearDown(self):
        self.xterm.kill()
        self.xterm.wait()
        super().tearDown()

    def set_shortcut(self, button, *keys):
        return set_shortcut(self.p, button, *keys)

    def envelope(self, act):
        """The loudness in 20 ms steps from the onset of what act() starts, on sink2."""
        capture = Capture("sink2", 2.0)
        act()
        s = capture.samples()
        step = 48000 * 2 // 50
        env = [sum(abs(v) for v in s[i:i + step]) / step for i in range(0, len(s) - step, step)]
        first = next((i for i, v in enumerate(env) if v > 30), None)
        self.assertIsNotNone(first, "nothing was heard")
        return env[first:first + 60]

    def press_in_xterm(self, *keys):
        run("xdotool", "windowfocus", "--sync", self.focus)
        chord(*keys)

    def test_set_hear_restart_refuse_clear(self):
        self.assertIsNone(self.set_shortcut(BUTTON_7, "ctrl", "alt", "k"), "the dialog closes on the key's release")
        settings = read_bytes(self.p.settings)
        self.assertTrue(settings.startswith(self.original), "the device setting keeps its bytes")
        self.assertIn("按钮7=Ctrl+Alt+K".encode("gbk"), settings)

        # The key's sound is told from another clip by its loudness envelope: closer to 按钮7's than to 按钮1's.
        clicked = self.envelope(lambda: self.p.click(BUTTON_7))
        other = self.envelope(lambda: self.p.click(BUTTON_1))
        key_press("F4")
        by_key = self.envelope(lambda: self.press_in_xterm("ctrl", "alt", "k"))
        same = test_hotkeys.Shortcuts.best_correlation(clicked, by_key)
        self.assertGreater(same, test_hotkeys.Shortcuts.best_correlation(other, by_key) + 0.2, "the clip of 按钮7")
        time.sleep(0.2)
        with open(self.typed, "rb") as f:
            self.assertIn(b"^K", f.read(), "the focused program received the key too")

        # Taken: refused with its owner named, and the dialog waits for another combination. The keys pressed into
        # it are its own: 按钮7's sound stays silent.
        key_press("F4")
        on_2 = Capture("sink2", 2.5)
        dialog = self.set_shortcut(BUTTON_8, "ctrl", "alt", "k")
        self.assertIsNotNone(dialog, "a taken combination leaves the dialog open")
        self.assertFalse(loud(on_2.rms()), "a shortcut pressed into the capture dialog played its sound")
        chord("Escape")
        wait_window("设置快捷键", self.p.process.pid, present=False)
        self.assertNotIn("按钮8".encode("gbk"), read_bytes(self.p.settings))

        self.assertEqual(self.p.close(), 0)
        self.p.start()
        key_press("F4")
        on_2 = Capture("sink2", 1.0)
        self.press_in_xterm("ctrl", "alt", "k")
        self.assertTrue(loud(on_2.rms()), "the shortcut works after a restart")

        run("xdotool", "windowfocus", "--sync", str(self.p.window))
        menu_item(self.p, BUTTON_7, CLEAR_SHORTCUT)
        time.sleep(0.3)
        self.assertEqual(read_bytes(self.p.settings), self.original, "clearing gives the file its bytes back")
        key_press("F4")
        time.sleep(0.2)
        on_2 = Capture("sink2", 0.8)
        self.press_in_xterm("ctrl", "alt", "k")
        self.assertFalse(loud(on_2.rms()), "a cleared shortcut plays nothing")

    def test_on_a_button_with_its_own_sound_the_shortcut_plays_that_sound(self):
        tone = os.path.join(self.p.folder, "tone.wav")
        subprocess.run(["sox", "-n", "-b", "16", "-r", "44100", "-c", "2", tone, "synth", "1.5", "sine", "440",
                        "gain", "-6"], check=True)
        self.assertEqual(self.p.close(), 0)
        with open(self.p.settings, "wb") as f:
            f.write(self.original + f"[音效]\r\n按钮7={tone}\r\n".encode("utf-8")
                    + "[快捷键]\r\n按钮7=Ctrl+Alt+K\r\n".encode("gbk"))
        self.p.start()
        capture = Capture("sink2", 1.0)
        self.press_in_xterm("ctrl", "alt", "k")
        samples = capture.samples()
        self.assertGreater(tone_strength(samples, 440),
                           10 * max(tone_strength(samples, 330), tone_strength(samples, 550)), "the file's 440 Hz")


if __name__ == "__main__":
    unittest.main()
