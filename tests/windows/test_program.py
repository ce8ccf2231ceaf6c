#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Windows program under Wine, run as a user runs it: a copy of qinglan-sfx.exe in a folder of its own on the
test X server, real clicks and key presses, and the test services' PipeWire null sinks heard through their monitors.

usage: test_program.py PROGRAM_EXE LIBRARY_DLL PARTIAL_LIBRARY_DLL SCREENSHOT_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import CLIENT_H, CLIENT_W, SINKS, TITLE, Capture, key_press, wait_for  # noqa: E402

PROGRAM = LIBRARY = PARTIAL_LIBRARY = SHOTS = ""

# Client coordinates: the tab captions (about 78 pixels apart), 按钮1 on page 1, the output list.
TAB_CAPTIONS = [(40 + 78 * i, 16) for i in range(5)]
BUTTON_1 = (6 + 36, 5 + 32 + 16)
BUTTON_SIZE = (72, 32)
OUTPUT_LIST = (184 + 104, 354 + 10)


def run(*args, check=True, timeout=20):
    """Wine answers slower than the X tools alone: a longer timeout than the Linux tests' own."""
    return subprocess.run(args, check=check, capture_output=True, text=True, timeout=timeout)


def windows_titled(title=TITLE):
    """Visible X windows with that title: (id, width, height)."""
    found = []
    for wid in run("xdotool", "search", "--name", f"^{title}$", check=False).stdout.split():
        info = run("xwininfo", "-id", wid, check=False).stdout
        if "IsViewable" in info:
            width = int(info.split("Width:")[1].split()[0])
            height = int(info.split("Height:")[1].split()[0])
            found.append((wid, width, height))
    return found


def dropped_list_shown():
    """The dropped list of the output list: an untitled X window as wide as the list, 208 pixels."""
    tree = run("xwininfo", "-root", "-children", check=False).stdout
    return any('(has no name): ("qinglan-sfx.exe"' in line and " 208x" in line and "+0+0" not in line
               and is_viewable(line.split()[0]) for line in tree.splitlines())


def is_viewable(wid):
    return "IsViewable" in run("xwininfo", "-id", wid, check=False).stdout


class WineProgram:
    """One copy of the program in a folder of its own, so bass.dll and 配置.ini land beside it."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="qlsfx-win-")
        self.exe = os.path.join(self.folder, "qinglan-sfx.exe")
        shutil.copy2(PROGRAM, self.exe)
        self.process = None
        self.window = None

    @property
    def library(self):
        return os.path.join(self.folder, "bass.dll")

    @property
    def settings(self):
        return os.path.join(self.folder, "配置.ini")

    def start(self, wait_window=True):
        # A window left by an earlier run would be taken for this one's.
        if not wait_for(lambda: not windows_titled(), 10):
            raise AssertionError("a window of an earlier run is still there")
        if self.process:
            self.log.close()
        self.log = open(os.path.join(self.folder, "stderr.log"), "wb")
        self.process = subprocess.Popen(["wine", self.exe], cwd=self.folder, stdout=self.log, stderr=subprocess.STDOUT)
        if wait_window:
            self.window = self.wait_window()
        return self

    def wait_window(self, timeout=40):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise AssertionError(f"program exited with {self.process.returncode}: {self.stderr()}")
            main = [w for w in windows_titled() if w[1] >= CLIENT_W and w[2] >= CLIENT_H]
            if main:
                self.window = main[0]
                break
            time.sleep(0.1)
        else:
            raise AssertionError("the window did not appear")
        # Start-up's last steps run once the window shows: it is ready when the output list shows the output opened.
        while time.time() < deadline:
            shot = os.path.join(self.folder, "ready.png")
            run("/usr/bin/import", "-window", self.window[0], shot, check=False)
            bx, by = self.client_border()
            field = f"100x10+{bx + OUTPUT_LIST[0] - 98}+{by + OUTPUT_LIST[1] - 5}"  # inside the field's border
            if os.path.exists(shot) and distinct_colours(shot, field) >= 2:  # text on its white
                return self.window
            time.sleep(0.2)
        raise AssertionError("the output list shows no output: start-up did not finish")

    def stderr(self):
        with open(os.path.join(self.folder, "stderr.log"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    def client_border(self):
        """Wine draws the frame itself (no window manager): where the client area sits inside the X window."""
        _, width, height = self.window
        border = (width - CLIENT_W) // 2
        return border, height - CLIENT_H - border

    def client_origin(self):
        info = run("xwininfo", "-id", self.window[0]).stdout
        x = int(info.split("Absolute upper-left X:")[1].split()[0])
        y = int(info.split("Absolute upper-left Y:")[1].split()[0])
        bx, by = self.client_border()
        return x + bx, y + by

    def click(self, point):
        x, y = self.client_origin()
        run("xdotool", "mousemove", str(x + point[0]), str(y + point[1]), "click", "1")

    def close(self, timeout=20, alt_f4=False):
        """A click on the close box of the caption, which Wine draws itself without a window manager, or Alt+F4 in
        the window as it is (whichever control has the keyboard); returns the exit status."""
        wid, width, _ = self.window
        if alt_f4:
            key_press("alt+F4")
        else:
            info = run("xwininfo", "-id", wid).stdout
            x = int(info.split("Absolute upper-left X:")[1].split()[0])
            y = int(info.split("Absolute upper-left Y:")[1].split()[0])
            run("xdotool", "mousemove", str(x + width - 14), str(y + 11), "click", "1")
        return self.process.wait(timeout=timeout)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.process:
            self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def focus_by_click(wid):
    """Wine gives its window the keyboard when it is clicked (a plain X focus change is not enough): a click on the
    caption, which Wine draws itself without a window manager."""
    info = run("xwininfo", "-id", wid).stdout
    x = int(info.split("Absolute upper-left X:")[1].split()[0])
    y = int(info.split("Absolute upper-left Y:")[1].split()[0])
    run("xdotool", "mousemove", str(x + 60), str(y + 8), "click", "1")
    time.sleep(0.2)


def distinct_colours(png, crop=None):
    region = ["-crop", crop, "+repage"] if crop else []
    return int(run("/usr/bin/convert", png, *region, "-format", "%k", "info:").stdout.strip())


class ProgramTest(unittest.TestCase):
    def program(self):
        p = WineProgram()
        self.addCleanup(p.stop)
        return p

    def test_window_pages_library_file_and_close(self):
        p = self.program().start()
        with open(LIBRARY, "rb") as built, open(p.library, "rb") as written:
            self.assertEqual(written.read(), built.read(), "the embedded library is written beside the program")
        with self.subTest("bass.dll hidden"):
            # Wine keeps a file's DOS attributes in an extended attribute: "hidden" (2) alone.
            try:
                attributes = os.getxattr(p.library, "user.DOSATTRIB")
            except OSError as e:
                self.skipTest(f"this file system keeps no DOS attributes for Wine ({e})")
            self.assertEqual(int(attributes.decode().strip("\0"), 16), 2, "marked hidden, and nothing else")

        os.makedirs(SHOTS, exist_ok=True)
        shots = []
        for page, caption in enumerate(TAB_CAPTIONS, start=1):
            if page > 1:  # page 1 as the program opens, before any click
                p.click(caption)
                time.sleep(0.4)
            shot = os.path.join(SHOTS, f"page{page}.png")
            run("/usr/bin/import", "-window", p.window[0], shot)
            with open(shot, "rb") as f:
                shots.append(f.read())
            with self.subTest(page=page):
                # A blank or half-built window has a handful of colours; pictures and text give hundreds.
                self.assertGreater(distinct_colours(shot), 50, shot)
                if page <= 3:  # the cell of the page's first button shows a button, not the tab control beneath
                    bx, by = p.client_border()
                    cell = f"{BUTTON_SIZE[0]}x{BUTTON_SIZE[1]}+{bx + BUTTON_1[0] - 36}+{by + BUTTON_1[1] - 16}"
                    self.assertGreater(distinct_colours(shot, cell), 3, f"{shot}: no button at {cell}")
        self.assertEqual(len(set(shots)), 5, "each page looks different")

        self.assertEqual(p.close(), 0)
        self.assertFalse(windows_titled(), "no window is left")

    def test_click_heard_and_the_shortcuts_work_in_another_program(self):
        run("pactl", "set-default-sink", "sink1")
        p = self.program().start()
        capture = Capture("sink1", 2)
        p.click(BUTTON_1)
        self.assertGreater(capture.peak(), 1000, "a click on 按钮1 is heard on the default output")

        # F5 while another Windows program has the keyboard (Wine sees keys only while one of its windows has it).
        notepad = subprocess.Popen(["wine", "notepad.exe"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (notepad.kill(), notepad.wait()))
        deadline = time.time() + 30
        pads = []
        while not pads and time.time() < deadline:
            pads = run("xdotool", "search", "--name", "Notepad|记事本", check=False).stdout.split()
            time.sleep(0.2)
        self.assertTrue(pads, "notepad did not start")
        time.sleep(0.5)
        focus_by_click(pads[-1])
        # The clip of the click (17 s) still plays: F4 stops it, then F5 plays its clip again.
        key_press("F4")
        time.sleep(0.2)
        capture = Capture("sink1", 1)
        self.assertLess(capture.peak(), 100, "F4 stops the sound while notepad has the focus")
        capture = Capture("sink1", 2)
        key_press("F5")
        self.assertGreater(capture.peak(), 1000, "F5 is heard while notepad has the focus")

        def shown():
            return "IsViewable" in run("xwininfo", "-id", p.window[0], check=False).stdout

        for press, visible in ((1, False), (2, True)):
            key_press("F10")
            deadline = time.time() + 5
            while shown() != visible and time.time() < deadline:
                time.sleep(0.05)
            self.assertEqual(shown(), visible, f"F10 press {press} while notepad has the focus")
        self.assertEqual(p.close(), 0)

    def test_output_picked_is_stored_and_used_after_a_restart(self):
        run("pactl", "set-default-sink", "sink1")
        p = self.program().start()
        self.assertFalse(os.path.exists(p.settings), "nothing is written before a pick")
        # The list holds the default first, then the outputs by description; pick the first that is not sink1.
        stored = None
        for _ in range(3):
            before = os.path.getmtime(p.settings) if os.path.exists(p.settings) else None
            # A click while start-up still lists the outputs may come too early to drop the list: click again.
            dropped = False
            for _ in range(3):
                p.click(OUTPUT_LIST)
                dropped = wait_for(dropped_list_shown, 2.0)
                if dropped:
                    break
            self.assertTrue(dropped, "the output list did not drop down")
            key_press("Down", 0.02)
            key_press("Return", 0.02)
            self.assertTrue(wait_for(lambda: os.path.exists(p.settings) and os.path.getmtime(p.settings) != before),
                            "the pick was not stored")
            with open(p.settings, "rb") as f:
                lines = f.read().decode("gbk").splitlines()
            self.assertEqual(lines[0], "[设置]")
            values = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
            self.assertGreaterEqual(int(values["通道"]), 2, "the number of a listed output after the default")
            if values.get("通道名称") in (SINKS["sink2"], SINKS["sink3"]):
                stored = next(sink for sink, description in SINKS.items() if description == values["通道名称"])
                break
        self.assertIsNotNone(stored, "no output other than the default could be picked")
        self.assertEqual(p.close(alt_f4=True), 0, "Alt+F4 closes the window also while the output list has the keyboard")

        p.start()
        captures = {sink: Capture(sink, 2) for sink in SINKS}
        p.click(BUTTON_1)
        peaks = {sink: c.peak() for sink, c in captures.items()}
        self.assertGreater(peaks[stored], 1000, f"heard on the stored output after a restart: {peaks}")
        self.assertLess(peaks["sink1"], 100, f"not on the default: {peaks}")
        self.assertEqual(p.close(), 0)

    def test_library_missing_corrupt_or_lacking_a_function_ends_with_a_message(self):
        with open(LIBRARY, "rb") as f:
            head = f.read(4096)

        def unwritable(path):
            os.mkdir(path)  # a folder in its place: nothing can be written or loaded there

        def corrupt(path):
            with open(path, "wb") as f:
                f.write(head)  # the headers of a real DLL, cut off

        def partial(path):
            shutil.copy2(PARTIAL_LIBRARY, path)

        # (case, how the file is made, whether a click is needed to reach the missing function, the function named)
        for case, make, click, function in [("missing and cannot be written", unwritable, False, "BASS_GetDeviceInfo"),
                                            ("corrupt", corrupt, False, "BASS_GetDeviceInfo"),
                                            ("lacking a function", partial, True, "BASS_StreamFree")]:
            with self.subTest(case=case):
                p = WineProgram()
                try:
                    make(p.library)
                    p.start(wait_window=click)
                    if click:
                        p.click(BUTTON_1)
                    # The message box has the program's title and is smaller than the window.
                    deadline = time.time() + 40
                    box = []
                    while not box and time.time() < deadline and p.process.poll() is None:
                        box = [w for w in windows_titled() if w[1] < CLIENT_W or w[2] < CLIENT_H]
                        time.sleep(0.1)
                    self.assertTrue(box, f"no message box: {p.stderr()}")
                    time.sleep(0.3)
                    run("/usr/bin/import", "-window", "root", os.path.join(SHOTS, f"library-{make.__name__}.png"))
                    self.assertIn(function, p.stderr())
                    self.assertIn("bass.dll", p.stderr())
                    # Its button 确定, at the middle of its bottom row, as a user answers it.
                    wid, width, height = box[0]
                    info = run("xwininfo", "-id", wid).stdout
                    x = int(info.split("Absolute upper-left X:")[1].split()[0])
                    y = int(info.split("Absolute upper-left Y:")[1].split()[0])
                    for _ in range(3):
                        run("xdotool", "mousemove", str(x + width // 2), str(y + height - 27), "click", "1")
                        if wait_for(lambda: p.process.poll() is not None, 5):
                            break
                    self.assertEqual(p.process.wait(timeout=20), 1)
                finally:
                    p.stop()


def services_missing():
    """Says which test services are missing, if any; the Windows tests run under test-services.sh and wine-env.sh."""
    missing = [v for v in ("DISPLAY", "PULSE_SERVER", "WINEPREFIX") if not os.environ.get(v)]
    if missing:
        print(f"missing {', '.join(missing)}: run under tools/test-services.sh and tools/wine-env.sh", file=sys.stderr)
    return bool(missing)


def run_cases():
    """Runs the calling script's test cases once the test services are there: 0 when all pass, else 1."""
    if services_missing():
        return 1
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    return 0 if result.wasSuccessful() else 1


def main():
    global PROGRAM, LIBRARY, PARTIAL_LIBRARY, SHOTS
    PROGRAM, LIBRARY, PARTIAL_LIBRARY, SHOTS = sys.argv[1:5]
    if services_missing():
        return 1
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
