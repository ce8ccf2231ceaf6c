#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Windows program's own look and conventions: what its file carries (manifest, version information, icon
sizes), read with icoutils as Explorer reads them; then, under Wine on the test X server with trayer docking the
icon, F10 bringing a minimised window back to the front, one toggle per double click on the tray icon, and the tray
menu's items doing what they say.

usage: test_look.py PROGRAM_EXE VERSION WINDOW_STATE_EXE
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import test_program  # noqa: E402
from harness import Capture, docked_icons, key_press, wait_for  # noqa: E402
from test_program import BUTTON_1, WineProgram, focus_by_click, is_viewable, run  # noqa: E402

PROGRAM = VERSION = WINDOW_STATE = ""
ICON_SIZES = [16, 20, 24, 32, 40, 48, 64, 256]


def resource(exe, kind, name=None):
    """The raw bytes of one resource of the program file."""
    args = ["wrestool", "-x", "--raw", f"--type={kind}"] + ([f"--name={name}"] if name else []) + [exe]
    return subprocess.run(args, check=True, capture_output=True, timeout=20).stdout


def version_strings(data):
    """The StringFileInfo values of a VERSIONINFO resource: key → text."""
    text = data.decode("utf-16-le", errors="replace")
    found = {}
    for key in ("CompanyName", "FileDescription", "FileVersion", "LegalCopyright", "ProductName", "ProductVersion"):
        at = text.find(key + "\0")
        if at < 0:
            continue
        rest = text[at + len(key):].lstrip("\0")  # the key's end and the padding to the next 32-bit boundary
        found[key] = rest.split("\0", 1)[0]
    return found


class ProgramFileTest(unittest.TestCase):
    def test_manifest_version_information_and_icon_sizes(self):
        listing = run("wrestool", "-l", PROGRAM).stdout
        self.assertIn("--type=24 --name=1 ", listing, "a manifest of id 1, which Windows reads at start")
        self.assertIn("--type=16 ", listing, "version information")

        manifest = resource(PROGRAM, 24, 1).decode("utf-8")
        for needed in ('name="Microsoft.Windows.Common-Controls" version="6.0.0.0"', 'level="asInvoker"',
                       "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
                       ">true</gdiScaling>", ">true</longPathAware>", ">false</dpiAware>"):
            with self.subTest(manifest=needed):
                self.assertIn(needed, manifest)

        strings = version_strings(resource(PROGRAM, 16))
        self.assertEqual(strings.get("ProductName"), "青岚音效")
        self.assertEqual(strings.get("FileDescription"), "青岚音效", "the name Task Manager shows")
        self.assertEqual(strings.get("FileVersion"), VERSION)
        self.assertEqual(strings.get("ProductVersion"), VERSION)
        self.assertEqual(strings.get("CompanyName"), "青岚工作室")
        self.assertIn("青岚工作室", strings.get("LegalCopyright", ""))

        with tempfile.NamedTemporaryFile(suffix=".ico") as icon:
            icon.write(subprocess.run(["wrestool", "-x", "--type=group_icon", "--name=1", PROGRAM], check=True,
                                      capture_output=True, timeout=20).stdout)
            icon.flush()
            images = run("icotool", "-l", icon.name).stdout.splitlines()
        sizes = sorted(int(line.split("--width=")[1].split()[0]) for line in images)
        self.assertEqual(sizes, ICON_SIZES)
        self.assertTrue(all("--bit-depth=32" in line for line in images), images)




def tray_icons():
    """Centres of the icons docked in trayer (Wine's icon windows belong to its explorer.exe)."""
    return docked_icons(marker='("explorer.exe"')


def window_state():
    """The board's window as another Windows program sees it: {"visible": 0|1, "minimized": .., "foreground": ..}."""
    out = run("wine", WINDOW_STATE, "state", check=False).stdout.split()
    return {k: int(v) for k, v in (item.split("=") for item in out)}


def start_notepad(test):
    notepad = subprocess.Popen(["wine", "notepad.exe"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    test.addCleanup(lambda: (notepad.kill(), notepad.wait()))
    pads = []
    test.assertTrue(wait_for(lambda: pads.extend(run("xdotool", "search", "--name", "Notepad|记事本",
                                                     check=False).stdout.split()) or pads, 30), "notepad did not start")
    time.sleep(0.5)
    focus_by_click(pads[-1])


def top_level_windows():
    """Ids of the viewable top-level X windows."""
    tree = run("xwininfo", "-root", "-children", check=False).stdout
    return {line.split()[0] for line in tree.splitlines() if line.strip().startswith("0x") and is_viewable(line.split()[0])}


def choose_in_tray_menu(test, icon, keys):
    """Right click on the tray icon, then the item the keys lead to, as a user picks it with the keyboard ("Up" from
    the bottom, "Down" from the top, "Right" into a submenu), and Return."""
    time.sleep(0.7)
    before = top_level_windows()
    run("xdotool", "mousemove", str(icon[0]), str(icon[1]), "click", "3")
    menus = []
    test.assertTrue(wait_for(lambda: menus.extend(top_level_windows() - before) or menus, 5),
                    "no menu opened on a right click")
    time.sleep(0.3)
    for key in [*keys, "Return"]:
        key_press(key, 0.02)
        time.sleep(0.1)
    test.assertTrue(wait_for(lambda: not is_viewable(menus[0]), 5), "the menu stayed open")


class ProgramConventionsTest(unittest.TestCase):
    def program(self):
        p = WineProgram()
        self.addCleanup(p.stop)
        return p.start()

    def test_f10_brings_a_minimised_window_back_to_the_front(self):
        p = self.program()
        start_notepad(self)
        run("wine", WINDOW_STATE, "minimize")
        self.assertTrue(wait_for(lambda: window_state().get("minimized") == 1, 10), "the window did not minimise")
        for press, wanted in ((1, {"visible": 1, "minimized": 0, "foreground": 1}),
                              (2, {"visible": 0, "minimized": 0, "foreground": 0}),
                              (3, {"visible": 1, "minimized": 0, "foreground": 1})):
            key_press("F10")
            self.assertTrue(wait_for(lambda: window_state() == wanted, 10),
                            f"F10 press {press}: {window_state()}, wanted {wanted}")
        self.assertEqual(p.close(), 0)

    def test_tray_icon_double_click_and_menu(self):
        run("pactl", "set-default-sink", "sink1")
        p = self.program()
        self.assertTrue(wait_for(tray_icons, 15), "no icon docked in trayer")
        x, y = tray_icons()[0]

        def shown():
            return is_viewable(p.window[0])

        def double_click():
            time.sleep(0.7)  # apart from the last click by more than the double-click time
            run("xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1")
            time.sleep(1.0)  # every message of the gesture handled

        double_click()
        self.assertFalse(shown(), "a double click on the icon hides the shown window, and only once")
        double_click()
        self.assertTrue(wait_for(shown, 5), "a double click shows the hidden window again")

        # The board's own items are the menu's last three: 显示/隐藏窗口, 停止播放, 退出.
        show_hide, stop, quit = ["Up"] * 3, ["Up"] * 2, ["Up"]
        choose = lambda keys: choose_in_tray_menu(self, (x, y), keys)  # noqa: E731
        choose(show_hide)
        self.assertTrue(wait_for(lambda: not shown(), 5), "显示/隐藏窗口 hides the shown window")
        choose(show_hide)
        self.assertTrue(wait_for(shown, 5), "显示/隐藏窗口 shows the hidden window")

        p.click(BUTTON_1)  # a clip of 17 s
        self.assertGreater(Capture("sink1", 1).peak(), 1000, "the click is heard")
        choose(stop)
        time.sleep(0.3)
        self.assertLess(Capture("sink1", 1).peak(), 100, "停止播放 stops the sound")

        choose(quit)
        self.assertEqual(p.process.wait(timeout=20), 0, "退出 ends the board as its close box does")
        self.assertTrue(wait_for(lambda: not tray_icons(), 5), "the icon leaves the tray with the board")


def main():
    global PROGRAM, VERSION, WINDOW_STATE
    PROGRAM, VERSION, WINDOW_STATE = sys.argv[1:4]
    test_program.PROGRAM = PROGRAM
    return test_program.run_cases()


if __name__ == "__main__":
    sys.exit(main())
