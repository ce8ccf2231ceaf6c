#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Win32 decorations and tray icon under Wine, in decor_host's window on the test X server: every picture box
shows its picture at the place of the layout (its pixels against the asset file scaled to the box), the slideshow
moves on at each tick of 时钟1 and the contact ticker slides, the badge animates, a picture grows under the pointer
and the window's surface puts 图片框12 back, the link controls reach the shell (ShellExecuteW → winebrowser → a
recorder set as Wine's browser), and the tray icon docks in trayer, toggles the window on each click and goes when
the program ends.

usage: test_decor_window.py DECOR_HOST_EXE PICTURES_DIR
"""
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import docked_icons  # noqa: E402

TAB = (0, 5)  # where 选择夹1 lies in the window: the places of page controls are relative to it
CLOCK_MS = 2500  # the program's own period: the ticker rests on each line for about 1.4 s of it
# How far (mean absolute difference per channel, 0..255) a box may be from its asset scaled by ImageMagick: Wine's
# HALFTONE stretch and ImageMagick's filter differ a little; another picture is far further off.
SAME_PICTURE = 6

WINDOW_PICTURES = {  # name: (file, left, top, width, height in the window)
    "图片框1": ("box1-banner.png", 0, 268, 400, 80),
    "图片框2": ("box2-qr.png", 2, 375, 110, 110),
}
PAGE5_PICTURES = {  # name: (file, layout geometry relative to the tab control, grown geometry)
    "图片框7": ("box7.jpg", (2, 32, 100, 100), (2, 32, 130, 170)),
    "图片框9": ("box9.jpg", (2, 136, 100, 90), (2, 74, 150, 150)),
    "图片框10": ("box10.jpg", (106, 32, 100, 100), (106, 32, 220, 140)),
    "图片框11": ("box11.jpg", (210, 32, 180, 100), (150, 32, 280, 120)),
    "图片框12": ("box12.jpg", (106, 136, 230, 90), (106, 100, 290, 130)),
}
SLIDESHOW = {"图片框4": ((1, 123), range(1, 8)), "图片框5": ((133, 123), range(8, 15)),
             "图片框6": ((265, 123), range(15, 22))}
SLIDE_SIZE = (130, 100)
BADGE = (328, 415, 61, 16)
TICKER = (114 + 1, 462 + 1, 210, 22)  # inside 外形框1's outline
MESSENGER_LABEL = (328, 410, 64, 28)  # 透明标签5
WEB_BUTTON = (326, 462, 70, 24)  # the host's stand-in for 超级按钮3
BARE_SURFACE = (250, 360)  # a point of the window that no control of the host covers
CLIENT_WIDTH, CLIENT_HEIGHT = 396, 488


def run(*args, **kwargs):
    return subprocess.run(list(args), capture_output=True, timeout=30, **kwargs)


class Host:
    """decor_host under Wine; its lines arrive on a queue."""

    def __init__(self, exe, *args):
        self.proc = subprocess.Popen(["wine", exe, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, encoding="utf-8", errors="replace")
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())
        self.lines.put(None)

    def expect(self, pattern, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                break
            if line is None:
                break
            match = re.fullmatch(pattern, line)
            if match:
                return match
        raise AssertionError(f"decor_host did not print {pattern!r} within {timeout} s")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def close(self):
        self.proc.stdin.close()
        return self.proc.wait(timeout=20)


def grab(x, y, width, height):
    """The screen's pixels in a rectangle, RGB bytes."""
    return run("/usr/bin/import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "-depth", "8",
               "rgb:-").stdout


class Shot:
    """One screenshot of the window's client area; regions are cut from it in window coordinates."""

    def __init__(self, origin):
        self.origin = origin
        self.pixels = grab(*origin, CLIENT_WIDTH, CLIENT_HEIGHT)

    def region(self, x, y, width, height):
        if len(self.pixels) != CLIENT_WIDTH * CLIENT_HEIGHT * 3:
            return b""
        rows = [self.pixels[((y + row) * CLIENT_WIDTH + x) * 3:((y + row) * CLIENT_WIDTH + x + width) * 3]
                for row in range(height)]
        return b"".join(rows)


_scaled = {}


def scaled(path, width, height, visible_width=None):
    """The picture file (its first frame) stretched to width x height, cut to visible_width columns."""
    key = (path, width, height, visible_width)
    if key not in _scaled:
        crop = ["-crop", f"{visible_width}x{height}+0+0"] if visible_width else []
        _scaled[key] = run("/usr/bin/convert", f"{path}[0]", "-resize", f"{width}x{height}!", *crop, "-depth", "8",
                           "rgb:-").stdout
    return _scaled[key]


def difference(a, b, width):
    """Mean absolute difference per channel of two RGB images of the same size, each averaged over 2 x 2 blocks
    first: the programs' scaling filters differ on sharp edges, the pictures themselves do not."""
    if not a or len(a) != len(b):
        return 255.0
    height = len(a) // (3 * width)
    total = count = 0
    for y in range(0, height - 1, 2):
        for x in range(0, width - 1, 2):
            for c in range(3):
                i = (y * width + x) * 3 + c
                j = i + width * 3
                total += abs(a[i] + a[i + 3] + a[j] + a[j + 3] - b[i] - b[i + 3] - b[j] - b[j + 3])
                count += 4
    return total / count if count else 255.0


class Check:
    def __init__(self):
        self.failures = []

    def that(self, ok, message):
        print(("ok   " if ok else "FAIL ") + message, flush=True)
        if not ok:
            self.failures.append(message)


def tray_icons():
    """Centres of the windows docked in trayer's panel (the host's icon windows belong to explorer.exe)."""
    return docked_icons(marker='("explorer.exe"')


def wait_until(predicate, timeout, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


def reg(*args):
    run("wine", "reg", *args, "/f")


def main():
    exe, pictures = sys.argv[1:3]
    if not os.environ.get("DISPLAY"):
        print("DISPLAY is not set: this test needs the X server of tools/test-services.sh", file=sys.stderr)
        return 1
    if "trayer" not in run("xwininfo", "-root", "-tree").stdout.decode(errors="replace"):
        print("no tray host (trayer) on the X display; run through tools/test-services.sh", file=sys.stderr)
        return 1
    check = Check()
    workdir = tempfile.mkdtemp(prefix="decor-window-")
    opened = os.path.join(workdir, "opened.txt")
    recorder = os.path.join(workdir, "browser.sh")
    with open(recorder, "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{opened}'\n")
    os.chmod(recorder, 0o755)
    # Wine's shell opens web addresses with winebrowser, which starts the first of these "browsers" it finds; the
    # messenger's scheme gets winebrowser as its handler, as a messenger would register itself.
    reg("add", r"HKCU\Software\Wine\WineBrowser", "/v", "Browsers", "/d", recorder)
    reg("add", r"HKCR\tencent", "/v", "URL Protocol", "/d", "")
    reg("add", r"HKCR\tencent\shell\open\command", "/ve", "/d", r'C:\windows\system32\winebrowser.exe "%1"')
    # Made before the host starts: the slideshow is watched against its clock.
    references = {n: scaled(f"{pictures}/slide-{n:02d}.jpg", *SLIDE_SIZE) for n in range(1, 22)}

    def slide(n):
        return references[n]

    host = Host(exe, "--page", "4", "--clock-ms", str(CLOCK_MS))
    try:
        origin = host.expect(r"client (\d+) (\d+)")
        ox, oy = int(origin[1]), int(origin[2])
        host.expect("ready")

        def shot():
            return Shot((ox, oy))

        def page(x, y, width, height):
            return (x + TAB[0], y + TAB[1], width, height)

        def slides_shown(picture):
            """The slideshow picture each box shows, by the closest of its cycle; None for none close enough."""
            shown = {}
            for name, ((x, y), cycle) in SLIDESHOW.items():
                region = picture.region(*page(x, y, *SLIDE_SIZE))
                scores = {n: difference(region, slide(n), SLIDE_SIZE[0]) for n in cycle}
                best = min(scores, key=scores.get)
                shown[name] = best if scores[best] < SAME_PICTURE else None
            return shown

        # Page 4: the first pictures of the three cycles, then each box one step on at the next tick.
        time.sleep(0.3)
        start = shot()
        first = slides_shown(start)
        check.that(first == {"图片框4": 1, "图片框5": 8, "图片框6": 15}, f"the slideshow starts at 1, 8, 15: {first}")
        badge_frames = set()

        def moved_on():
            now = shot()
            badge_frames.add(now.region(*BADGE))
            return slides_shown(now)["图片框4"] == 2

        wait_until(moved_on, CLOCK_MS / 1000 + 3)
        after = slides_shown(shot())
        check.that(after == {"图片框4": 2, "图片框5": 9, "图片框6": 16}, f"a tick moves every box one step: {after}")

        def ticker_difference():
            return difference(shot().region(*TICKER), start.region(*TICKER), TICKER[2])

        check.that(wait_until(lambda: ticker_difference() > 5, 2), "the contact ticker slides to its other line")
        check.that(wait_until(lambda: ticker_difference() < 0.5, CLOCK_MS / 1000 + 2),
                   "the next tick slides it back to its first line")

        # The pictures of the window itself and of page 5, each at its place.
        host.send("page 5")

        def placed_pictures():
            now = shot()
            diffs = {}
            for name, (file, x, y, width, height) in WINDOW_PICTURES.items():
                visible = min(width, CLIENT_WIDTH - x)
                diffs[name] = difference(now.region(x, y, visible, height),
                                         scaled(f"{pictures}/{file}", width, height, visible), visible)
            for name, (file, layout, _) in PAGE5_PICTURES.items():
                diffs[name] = difference(now.region(*page(*layout)), scaled(f"{pictures}/{file}", *layout[2:]),
                                         layout[2])
            return diffs

        # Page 5's pictures are decoded when the page is first shown, which takes Wine's decoder a moment.
        wait_until(lambda: max(placed_pictures().values()) < SAME_PICTURE, 5, step=0.3)
        for name, diff in placed_pictures().items():
            check.that(diff < SAME_PICTURE, f"{name} shows its picture at its place (difference {diff:.1f})")
        wait_until(lambda: badge_frames.add(shot().region(*BADGE)) or len(badge_frames) > 2, 3)
        check.that(len(badge_frames) > 1, f"the badge animates ({len(badge_frames)} different frames seen)")

        # Hover zoom: the picture under the pointer grows and lies on top; the surface puts 图片框12 back.
        def pointer_to(x, y):
            run("xdotool", "mousemove", str(ox + x), str(oy + y))
            time.sleep(0.4)

        def shows(name, grown):
            file, layout, big = PAGE5_PICTURES[name]
            x, y, width, height = big if grown else layout
            visible = min(width, CLIENT_WIDTH - x)
            return difference(shot().region(*page(x, y, visible, height)),
                              scaled(f"{pictures}/{file}", width, height, visible), visible) < SAME_PICTURE

        pointer_to(*page(150, 80, 0, 0)[:2])  # over 图片框10
        check.that(shows("图片框10", grown=True), "图片框10 grows to 220 x 140 under the pointer")
        pointer_to(*page(370, 60, 0, 0)[:2])  # over 图片框11, right of the grown 图片框10
        check.that(shows("图片框11", grown=True), "图片框11 grows over its neighbours, cut at the window's edge")
        pointer_to(*page(200, 200, 0, 0)[:2])  # over 图片框12
        check.that(shows("图片框12", grown=True), "图片框12 grows to 290 x 130")
        pointer_to(*BARE_SURFACE)
        check.that(shows("图片框12", grown=False) and shows("图片框10", grown=False),
                   "the window's surface puts 图片框12 back; the others are in their places")

        # Links: the web pair in order, then the messenger link pressed on 透明标签5 (over the badge).
        def click(x, y):
            run("xdotool", "mousemove", str(ox + x), str(oy + y), "click", "1")

        def recorded():
            return open(opened).read().split() if os.path.exists(opened) else []

        # The shell starts a browser per address without waiting, so the pair may arrive in either order.
        click(WEB_BUTTON[0] + 35, WEB_BUTTON[1] + 12)
        wait_until(lambda: len(recorded()) >= 2, 10)
        check.that(sorted(recorded()) == ["https://qinglan-studio.example/download/",
                                          "https://qinglan-studio.example/portal/?ref=qlsfx"],
                   f"the web button has the shell open both pages: {recorded()}")
        click(MESSENGER_LABEL[0] + 30, MESSENGER_LABEL[1] + 10)
        wait_until(lambda: len(recorded()) >= 3, 10)
        check.that(recorded()[2:] == ["tencent://Message/?Uin=800612345"],
                   f"a press on 透明标签5, over the badge, has the shell open the messenger link: {recorded()[2:]}")

        # The tray icon: docked in trayer; a click hides the window, the next shows it; a right click toggles too.
        window = run("xdotool", "search", "--name", "^decor host$").stdout.split()[0].decode()

        def viewable():
            return "IsViewable" in run("xwininfo", "-id", window).stdout.decode(errors="replace")

        wait_until(lambda: tray_icons(), 5)
        icons = tray_icons()
        check.that(len(icons) == 1, f"one icon docked in trayer: {icons}")
        if icons:
            for button, kind, state in (("1", 1, "hidden"), ("1", 1, "shown"), ("3", 3, "hidden")):
                time.sleep(0.7)  # apart by more than the double-click time: a double click is an event of its own
                run("xdotool", "mousemove", str(icons[0][0]), str(icons[0][1]), "click", button)
                host.expect(f"tray {kind}", timeout=5)
                host.expect(state, timeout=5)
                check.that(wait_until(lambda: viewable() == (state == "shown"), 3),
                           f"button {button} on the icon reports kind {kind} and the window is {state}")

        status = host.close()
        check.that(status == 0, f"the host ends with status {status}")
        check.that(wait_until(lambda: not tray_icons(), 5), "the icon leaves the tray with the program")
    finally:
        if host.proc.poll() is None:
            host.proc.kill()
        reg("delete", r"HKCU\Software\Wine\WineBrowser", "/v", "Browsers")
        reg("delete", r"HKCR\tencent")
        shutil.rmtree(workdir, ignore_errors=True)
    if check.failures:
        print(f"{len(check.failures)} failed", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
