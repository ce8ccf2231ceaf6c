#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A sound button's own sound and own shortcut in the Windows program under Wine, set as a user sets them: a right
click on the button, its menu, Wine's file dialog with a path pasted into it, the refusal box, the capture dialog with
real key presses, the shortcut heard while Notepad has the keyboard, 配置.ini as written, and all of it after a
restart.

usage: test_button_menu.py PROGRAM_EXE DRAG_SOURCE

DRAG_SOURCE is the Linux build's ql_drag_source (tests/e2e), a file manager's part in a drag; without it the drop
case is skipped.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import test_program  # noqa: E402
from harness import Capture, drag_and_drop, key_press, sound_button_centre, tone_strength, wait_for  # noqa: E402
from test_program import WineProgram, focus_by_click, run, windows_titled  # noqa: E402

BUTTON_7 = sound_button_centre(1, 1)  # 激烈掌声
CHOOSE, RESTORE, SET_SHORTCUT, CLEAR_SHORTCUT = range(4)  # the menu's items, top down
TONE = 1500  # the own sound's pitch; the built-in applause has no such line
MP3_TONE = 1000  # another file's, to tell them apart
# How long a global shortcut is held: under Wine the key reaches the shared key state only once the focused
# program has read it, and on a loaded machine a short tap can come and go between two looks of the key poll.
HOLD = 0.15
SHORTCUT_DIALOG = (360, 168)  # its client size
SHORTCUT_OK = (220, 143)  # the centre of its "确定", in client coordinates
DRAG_SOURCE = ""
REFUSAL_AREA = (12, 82, 336, 36)  # where its refusal shows, in red: left, top, width, height in the client


def make_tone(path, pitch, seconds=1.5, rate=44100):
    """A WAV file of one sine; an MP3 file of it when path ends in .mp3."""
    import math
    if path.endswith(".mp3"):
        make_tone(path + ".wav", pitch, seconds, rate)
        subprocess.run(["lame", "--quiet", path + ".wav", path], check=True)
        return
    frames = bytearray()
    for n in range(int(seconds * rate)):
        v = int(12000 * math.sin(2 * math.pi * pitch * n / rate))
        frames += v.to_bytes(2, "little", signed=True) * 2
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def windows_path(path):
    """The path as a Windows program sees a file of the Linux side: on Wine's drive Z:."""
    return "Z:" + path.replace("/", "\\")


def x_geometry(wid):
    info = run("xwininfo", "-id", wid).stdout
    value = lambda key: int(info.split(key)[1].split()[0])  # noqa: E731
    return value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"), value("Height:")


def popup_at(x, y):
    """The menu Wine pops up with its corner at the point: an untitled window of the program there."""
    for line in run("xwininfo", "-root", "-children", check=False).stdout.splitlines():
        if '(has no name): ("qinglan-sfx.exe"' in line and line.rstrip().endswith(f"+{x}+{y}"):
            size = line.split(")")[-1].split()[0].split("+")[0]
            return tuple(int(v) for v in size.split("x"))
    return None


def tooltip_at(x, y):
    """The size of a tooltip shown just below the pointer at x, y: a viewable untitled window of the program there."""
    for line in run("xwininfo", "-root", "-children", check=False).stdout.splitlines():
        if '(has no name): ("qinglan-sfx.exe"' not in line:
            continue
        size, left, top = line.split(")")[-1].split()[0].split("+")
        if abs(int(left) - x) <= 10 and 0 <= int(top) - y <= 40 and test_program.is_viewable(line.split()[0]):
            return tuple(int(v) for v in size.split("x"))
    return None


def settings_lines(p):
    """配置.ini as lines of text: GBK, with each value as the program wrote it (a path in UTF-8)."""
    if not os.path.exists(p.settings):
        return []
    lines = []
    with open(p.settings, "rb") as f:
        for raw in f.read().split(b"\r\n"):
            key, equals, value = raw.partition(b"=")
            lines.append(key.decode("gbk") + (equals + value).decode("utf-8", "replace"))
    return [line for line in lines if line]


def red_pixels(png, crop):
    """Pixels of the refusal's red in a region of a screenshot."""
    out = run("/usr/bin/convert", png, "-crop", crop, "+repage", "-fx", "r>0.6 && g<0.25 && b<0.25", "-format",
              "%[fx:mean*w*h]", "info:").stdout
    return float(out)


class ButtonMenuTest(unittest.TestCase):
    def setUp(self):
        run("pactl", "set-default-sink", "sink1")
        self.folder = tempfile.mkdtemp(prefix="qlsfx-win-sounds-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.tone = os.path.join(self.folder, "号角声.wav")
        make_tone(self.tone, TONE)
        self.mp3 = os.path.join(self.folder, "铃声 一.mp3")
        make_tone(self.mp3, MP3_TONE)
        self.not_audio = os.path.join(self.folder, "不是声音.wav")
        with open(self.not_audio, "w") as f:
            f.write("这不是声音，只是文字。\n")

    def program(self):
        p = WineProgram()
        self.addCleanup(p.stop)
        return p

    def notepad(self):
        """Notepad below the board's window (Notepad keeps its place in the registry), so that it covers no button."""
        place = os.path.join(self.folder, "notepad.reg")
        with open(place, "w") as f:
            f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Notepad]\n"
                    '"iWindowPosX"=dword:00000000\n"iWindowPosY"=dword:00000294\n'  # 0, 660
                    '"iWindowPosDX"=dword:000001f4\n"iWindowPosDY"=dword:00000082\n')  # 500 x 130
        run("wine", "regedit", "/S", windows_path(place))
        notepad = subprocess.Popen(["wine", "notepad.exe"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (notepad.kill(), notepad.wait()))
        found = []
        self.assertTrue(wait_for(lambda: found.extend(
            run("xdotool", "search", "--name", "Notepad|记事本", check=False).stdout.split()) or found, 30),
            "notepad did not start")
        return found[-1]

    def pick(self, p, item):
        """A right click on 按钮7, then a click on the menu's item. The window comes to the top first: notepad may
        cover the button."""
        focus_by_click(p.window[0])
        x, y = p.client_origin()
        x, y = x + BUTTON_7[0], y + BUTTON_7[1]
        size = []
        for _ in range(3):  # a right click while Wine still maps the window may open nothing
            run("xdotool", "mousemove", str(x), str(y), "click", "3")
            if wait_for(lambda: size.append(popup_at(x, y)) or size[-1], 3):
                break
        self.assertTrue(size[-1], "the button's menu did not open")
        height = (size[-1][1] - 6) // 4  # four items inside a 3-pixel border
        run("xdotool", "mousemove", str(x + 30), str(y + 3 + height * item + height // 2), "click", "1")

    def wait_window(self, title, timeout=10):
        found = []
        self.assertTrue(wait_for(lambda: found.extend(windows_titled(title)) or found, timeout), f"no {title}")
        return found[0][0]

    def choose(self, p, path):
        """"更换音效…", the path pasted into the dialog's file name (typing Chinese through X loses characters)."""
        clipboard = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"], stdin=subprocess.PIPE,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        clipboard.stdin.write(windows_path(path).encode())
        clipboard.stdin.close()
        try:
            self.pick(p, CHOOSE)
            dialog = self.wait_window("更换音效")
            for _ in range(3):  # a paste that comes before Wine sees the clipboard's owner pastes nothing
                focus_by_click(dialog)
                key_press("alt+n")  # 文件名(N)
                key_press("ctrl+a")
                key_press("ctrl+v")
                time.sleep(0.3)
                key_press("Return")
                if wait_for(lambda: not windows_titled("更换音效"), 3):
                    break
            self.assertFalse(windows_titled("更换音效"), "the file dialog stayed")
        finally:
            clipboard.kill()
            clipboard.wait()

    def drop(self, p, path):
        """Drags the file's link out of another program's window and drops it on 按钮7: the X drag-and-drop protocol
        between a Linux program and Wine, as from a file manager."""
        if not os.access(DRAG_SOURCE, os.X_OK):
            self.skipTest(f"no drag source at {DRAG_SOURCE!r}: the Linux build (./test.sh) makes it")
        source = subprocess.Popen([DRAG_SOURCE, "900", "600", "file://" + path], stdout=subprocess.PIPE, text=True)
        self.addCleanup(source.stdout.close)
        self.addCleanup(source.wait, 10)
        self.addCleanup(source.kill)
        self.assertEqual(source.stdout.readline().strip(), "ready")
        time.sleep(0.5)
        x, y = p.client_origin()
        target = (x + BUTTON_7[0], y + BUTTON_7[1])
        drag_and_drop(target)
        self.assertEqual(source.stdout.readline().strip(), "dropped")

    def tooltip(self, p, wait=2.0):
        """Points at 按钮7 afresh and waits that long for its tooltip: its size, or None when it shows none."""
        x, y = p.client_origin()
        run("xdotool", "mousemove", str(x + 200), str(y + 300))  # the bare surface beneath the buttons
        time.sleep(0.3)
        x, y = x + BUTTON_7[0], y + BUTTON_7[1]
        run("xdotool", "mousemove", str(x), str(y))
        size = []
        wait_for(lambda: size.append(tooltip_at(x, y)) or size[-1], wait)
        return size[-1]

    def stop(self):
        """F4 while Notepad has the keyboard, held as a hand holds it, and sink1 quiet afterwards: what a check of
        silence that follows hears is its own doing, not the tail of the sound before."""
        key_press("F4", hold=HOLD)
        self.assertTrue(wait_for(lambda: Capture("sink1", 0.2).peak() < 100, 3), "F4 did not stop the sound")

    def heard(self, act, pitch=TONE, seconds=1.0):
        """The tone's share of what sink1 plays after act: high for the own sound, low for a clip or silence."""
        capture = Capture("sink1", seconds)
        act()
        samples = capture.samples()
        loudness = max((abs(v) for v in samples), default=0)
        if loudness < 1000:
            return loudness, 0.0
        return loudness, tone_strength(samples, pitch) / max(tone_strength(samples, pitch * 0.7),
                                                              tone_strength(samples, pitch * 1.3), 1e-9)

    def assert_tone(self, act, what, pitch=TONE):
        loudness, share = self.heard(act, pitch)
        self.assertGreater(loudness, 1000, f"{what}: nothing heard")
        self.assertGreater(share, 50, f"{what}: not the own sound's {pitch} Hz")

    def set_shortcut(self, p, keys):
        """"设置快捷键…", then each key combination in turn: whether its refusal showed and "确定" took it."""
        self.pick(p, SET_SHORTCUT)
        dialog = self.wait_window("设置快捷键")
        focus_by_click(dialog)
        x, y, width, height = x_geometry(dialog)
        border = (width - SHORTCUT_DIALOG[0]) // 2
        client = (x + border, y + height - SHORTCUT_DIALOG[1] - border)
        outcomes = []
        for combination in keys:
            key_press(combination)
            shot = os.path.join(self.folder, f"shortcut-{combination}.png")
            left, top, w, h = REFUSAL_AREA

            def refusal_shown():
                run("/usr/bin/import", "-window", "root", shot)
                return red_pixels(shot, f"{w}x{h}+{client[0] + left}+{client[1] + top}") > 20

            # Looked at until it shows, as a loaded machine may take a while to paint it.
            refused = wait_for(refusal_shown, 1.5)
            run("xdotool", "mousemove", str(client[0] + SHORTCUT_OK[0]), str(client[1] + SHORTCUT_OK[1]), "click",
                "1")
            taken = wait_for(lambda: not windows_titled("设置快捷键"), 1.0)
            outcomes.append((combination, refused, taken))
            if taken:
                break
        return outcomes

    def test_own_sound_and_shortcut_through_the_menu_kept_over_a_restart_and_taken_back(self):
        p = self.program().start()
        pad = self.notepad()
        stored_tone = f"按钮7={windows_path(self.tone)}"

        # (file, the pitch heard afterwards, taken): a sound is taken, MP3 or WAV; a file that is not one is refused
        # and changes nothing.
        for path, pitch, taken in ((self.mp3, MP3_TONE, True), (self.not_audio, MP3_TONE, False),
                                   (self.tone, TONE, True)):
            with self.subTest(file=os.path.basename(path)):
                before = settings_lines(p)
                self.choose(p, path)
                if taken:
                    stored = f"按钮7={windows_path(path)}"
                    self.assertTrue(wait_for(lambda: stored in settings_lines(p), 3), settings_lines(p))
                    self.assertEqual(settings_lines(p)[:2], ["[音效]", stored])
                    named = self.tooltip(p)
                    self.assertTrue(named, "the button's tooltip names its file")
                else:
                    box = self.wait_window("无法更换音效")
                    focus_by_click(box)
                    key_press("Return")
                    self.assertTrue(wait_for(lambda: not windows_titled("无法更换音效"), 5), "the box stayed")
                    self.assertEqual(settings_lines(p), before, "a refused file stores nothing")
                self.assert_tone(lambda: p.click(BUTTON_7), "a click on 按钮7", pitch)

        # Esc closes the capture dialog and gives nothing.
        self.pick(p, SET_SHORTCUT)
        focus_by_click(self.wait_window("设置快捷键"))
        key_press("Escape")
        self.assertTrue(wait_for(lambda: not windows_titled("设置快捷键"), 3), "Esc closes the dialog")
        self.assertNotIn("[快捷键]", settings_lines(p))

        # F5 is taken by 段子笑声: refused, and "确定" does nothing; Ctrl+Alt+K is free and taken. Keys pressed into
        # the dialog are its own: nothing plays meanwhile.
        capture = Capture("sink1", 3)
        outcomes = self.set_shortcut(p, ["F5", "ctrl+alt+k"])
        self.assertEqual(outcomes, [("F5", True, False), ("ctrl+alt+k", False, True)])
        self.assertLess(capture.peak(), 100, "F5 pressed into the capture dialog played its clip")
        self.assertIn("按钮7=Ctrl+Alt+K", settings_lines(p))
        self.assertEqual(settings_lines(p)[-2:], ["[快捷键]", "按钮7=Ctrl+Alt+K"])
        focus_by_click(pad)
        self.assert_tone(lambda: key_press("ctrl+alt+k", hold=HOLD), "Ctrl+Alt+K while notepad has the keyboard")
        self.assertGreater(self.heard(lambda: key_press("F5", hold=HOLD))[0], 1000, "F5 plays again once the dialog is gone")
        self.assertEqual(p.close(), 0)

        p.start()
        self.assert_tone(lambda: p.click(BUTTON_7), "a click on 按钮7 after a restart")
        focus_by_click(pad)
        self.assert_tone(lambda: key_press("ctrl+alt+k", hold=HOLD), "Ctrl+Alt+K after a restart")

        # A file gone from its folder: the button is silent, and its tooltip says why on a second line.
        self.stop()
        os.rename(self.tone, self.tone + ".moved")
        self.assertLess(self.heard(lambda: p.click(BUTTON_7))[0], 100, "a missing file plays nothing")
        silent = self.tooltip(p)
        self.assertTrue(silent and silent[1] > named[1], f"no second line in the tooltip: {silent} after {named}")
        os.rename(self.tone + ".moved", self.tone)

        # Taken back: the built-in applause plays again, the shortcut is silent, and their lines are gone.
        self.pick(p, RESTORE)
        self.assertTrue(wait_for(lambda: not any(line.startswith("按钮7=Z:") for line in settings_lines(p)), 3))
        self.stop()  # the tone of the shortcut above
        self.assertIsNone(self.tooltip(p, 1.2), "a button with its built-in clip has no tooltip")
        loudness, share = self.heard(lambda: p.click(BUTTON_7))
        self.assertGreater(loudness, 1000, "the built-in clip is heard")
        self.assertLess(share, 5, "and not the own sound")
        with self.subTest("a file dropped on the button"):
            self.drop(p, self.tone)
            self.assertTrue(wait_for(lambda: stored_tone in settings_lines(p), 3), settings_lines(p))
            self.assert_tone(lambda: p.click(BUTTON_7), "a click on 按钮7 after the drop")

        self.pick(p, CLEAR_SHORTCUT)
        self.assertTrue(wait_for(lambda: "按钮7=Ctrl+Alt+K" not in settings_lines(p), 3))
        focus_by_click(pad)
        self.stop()  # the clip of the click above
        time.sleep(0.2)
        self.assertLess(self.heard(lambda: key_press("ctrl+alt+k", hold=HOLD))[0], 100, "a cleared shortcut plays nothing")
        self.assertEqual(p.close(), 0)


def main():
    global DRAG_SOURCE
    test_program.PROGRAM, DRAG_SOURCE = sys.argv[1:3]
    return test_program.run_cases()


if __name__ == "__main__":
    sys.exit(main())
