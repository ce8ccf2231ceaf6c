# SPDX-License-Identifier: MIT
"""Makes every picture and icon of the program: the 21 slideshow pictures, the pictures of the window
(banner, QR code, promotional pictures, messenger badge) and the icons.

All content is painted here from fixed seeds, so running it again writes the same bytes. The slideshow
pictures must have exact byte lengths (the slideshow tells them apart by length), so each is encoded just
below its length and filled up with a comment segment; the window's pictures are filled up the same way to
the lengths of the asset table.

    make_all(repo_root)        writes assets/pictures/* and assets/icons/*
    verify(repo_root) -> list  problems found in the committed files (empty when all is well)
"""

import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import numpy as np  # noqa: E402

import pic_formats as fmt  # noqa: E402
import pic_scenes as scenes  # noqa: E402

# (byte length, width, height) of SlideshowPicture 1 to 21, in storage order.
SLIDES = [
    (21591, 290, 200), (18161, 290, 200), (15243, 300, 300), (20000, 290, 200), (10177, 368, 220),
    (61882, 750, 556), (19493, 244, 235), (16633, 299, 220), (13580, 319, 220), (14936, 407, 220),
    (7811, 213, 220), (8424, 300, 208), (13333, 376, 220), (20981, 301, 295), (7688, 330, 220),
    (6391, 220, 220), (17468, 300, 300), (8838, 221, 220), (13245, 221, 220), (7659, 233, 220),
    (24115, 248, 176),
]

# Promotional pictures of page 5: file, width, height, progressive, byte length.
PROMOS = [
    ("box7.jpg", 430, 570, True, 77788),
    ("box9.jpg", 530, 540, True, 70152),
    ("box10.jpg", 857, 784, False, 260504),
    ("box11.jpg", 938, 384, True, 71258),
    ("box12.jpg", 1295, 584, True, 163493),
]

BANNER = ("box1-banner.png", 420, 90, 68152)
QR = ("box2-qr.png", 375, 375, 77071)
BADGE = ("box8-badge.gif", 61, 16, 3256)
BADGE_DELAYS_CS = [10, 20, 10, 20, 200]
STUDIO_URL = "https://qinglan-studio.example/"

TRAY_ICON = ("tray.ico", 64, 16958)
APP_ICON_PNG = ("qinglan-sfx.png", 48)
APP_ICON = ("qinglan-sfx.ico", 48, 9662)
# The Windows program file's icon: every size Explorer, the taskbar, Alt+Tab and the notification area ask for at
# 100 % to 200 % display scaling, drawn at each size rather than scaled from one.
WINDOWS_ICON = ("qinglan-sfx-windows.ico", (16, 20, 24, 32, 40, 48, 64, 256))


def slide_name(number):
    return "slide-%02d.jpg" % number


def _write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def build(pictures_dir, icons_dir, log=print):
    os.makedirs(pictures_dir, exist_ok=True)
    os.makedirs(icons_dir, exist_ok=True)
    for number, (length, w, h) in enumerate(SLIDES, start=1):
        img = scenes.slide(number, w, h)
        data, q = fmt.jpeg_exact(fmt.to_bytes(img), length, progressive=False)
        _write(os.path.join(pictures_dir, slide_name(number)), data)
        log("%s  %dx%d  quality %d  %d bytes" % (slide_name(number), w, h, q, len(data)))
    for name, w, h, progressive, length in PROMOS:
        img = scenes.promo(name, w, h)
        data, q = fmt.jpeg_exact(fmt.to_bytes(img), length, progressive=progressive)
        _write(os.path.join(pictures_dir, name), data)
        log("%s  %dx%d  quality %d  %d bytes" % (name, w, h, q, len(data)))

    name, w, h, length = BANNER
    _write(os.path.join(pictures_dir, name), fmt.encode_png(fmt.to_bytes(scenes.banner(w, h)), length))
    name, w, h, length = QR
    rgba = scenes.qr_card(w, h, qr_modules(STUDIO_URL))
    _write(os.path.join(pictures_dir, name), fmt.encode_png(fmt.to_bytes(rgba), length))
    name, w, h, length = BADGE
    frames, palette = scenes.badge(w, h, len(BADGE_DELAYS_CS))
    _write(os.path.join(pictures_dir, name), fmt.encode_gif(frames, palette, BADGE_DELAYS_CS, length))

    name, size, _ = TRAY_ICON
    _write(os.path.join(icons_dir, name), fmt.encode_ico(fmt.to_bytes(scenes.logo(size))))
    name, size = APP_ICON_PNG
    _write(os.path.join(icons_dir, name), fmt.encode_png(fmt.to_bytes(scenes.logo(size))))
    name, size, _ = APP_ICON
    _write(os.path.join(icons_dir, name), fmt.encode_ico(fmt.to_bytes(scenes.logo(size))))
    name, sizes = WINDOWS_ICON
    _write(os.path.join(icons_dir, name), fmt.encode_ico(*(fmt.to_bytes(scenes.logo(size)) for size in sizes)))


def qr_modules(text):
    """Module matrix (True = dark) from qrencode's text output, two characters per module."""
    out = subprocess.run(["qrencode", "-t", "ASCII", "-m", "0", "-l", "M", text],
                         stdout=subprocess.PIPE, check=True).stdout.decode("ascii")
    rows = [line for line in out.split("\n") if line]
    return np.array([[line[i] == "#" for i in range(0, len(line), 2)] for line in rows], dtype=bool)


def make_all(repo_root):
    build(os.path.join(repo_root, "assets", "pictures"), os.path.join(repo_root, "assets", "icons"))


def _check_files(pictures_dir, icons_dir):
    """Structural problems: sizes, formats and lengths that the program relies on."""
    problems = []

    def read(path):
        try:
            with open(path, "rb") as f:
                return f.read()
        except OSError as e:
            problems.append("%s: %s" % (path, e.strerror))
            return None

    lengths = set()
    jpegs = [(slide_name(n), w, h, False, length) for n, (length, w, h) in enumerate(SLIDES, 1)] + PROMOS
    for name, w, h, progressive, length in jpegs:
        data = read(os.path.join(pictures_dir, name))
        if data is None:
            continue
        info = fmt.jpeg_info(data)
        want_sof = 0xC2 if progressive else 0xC0
        got = (len(data), info["jfif"], info["sof"], info.get("precision"), info.get("width"),
               info.get("height"), info.get("components"))
        if got != (length, (1, 1), want_sof, 8, w, h, 3):
            problems.append("%s: got (length, jfif, sof, bits, w, h, comps) %r" % (name, got))
        if name.startswith("slide-"):
            if len(data) in lengths:
                problems.append("%s: length %d is not unique" % (name, len(data)))
            lengths.add(len(data))

    for (name, w, h, length), colour_type in ((BANNER, 2), (QR, 6)):
        data = read(os.path.join(pictures_dir, name))
        if data is not None:
            info = fmt.png_info(data)
            got = (len(data), info["width"], info["height"], info["depth"], info["colour_type"])
            if got != (length, w, h, 8, colour_type):
                problems.append("%s: got (length, w, h, depth, colour type) %r" % (name, got))

    data = read(os.path.join(pictures_dir, BADGE[0]))
    if data is not None and (data[:6] != b"GIF89a" or len(data) != BADGE[3]):
        problems.append("%s: not a GIF89a of %d bytes" % (BADGE[0], BADGE[3]))

    for name, size, length in (TRAY_ICON, APP_ICON):
        data = read(os.path.join(icons_dir, name))
        if data is not None and (len(data) != length or data[6] != size or data[7] != size):
            problems.append("%s: not a %dx%d icon of %d bytes" % (name, size, size, length))
    name, sizes = WINDOWS_ICON
    data = read(os.path.join(icons_dir, name))
    if data is not None:
        count = struct.unpack_from("<H", data, 4)[0]
        found = tuple(data[6 + 16 * i] or 256 for i in range(count))
        if found != sizes:
            problems.append("%s: sizes %r, wanted %r" % (name, found, sizes))
    return problems


def verify(repo_root):
    """Checks the committed files, then regenerates them and compares byte for byte."""
    pictures_dir = os.path.join(repo_root, "assets", "pictures")
    icons_dir = os.path.join(repo_root, "assets", "icons")
    problems = _check_files(pictures_dir, icons_dir)
    with tempfile.TemporaryDirectory() as tmp:
        build(os.path.join(tmp, "pictures"), os.path.join(tmp, "icons"), log=lambda *_: None)
        for sub in ("pictures", "icons"):
            for name in sorted(os.listdir(os.path.join(tmp, sub))):
                fresh = os.path.join(tmp, sub, name)
                committed = os.path.join(repo_root, "assets", sub, name)
                if not os.path.exists(committed):
                    problems.append("assets/%s/%s is missing" % (sub, name))
                    continue
                with open(fresh, "rb") as a, open(committed, "rb") as b:
                    if a.read() != b.read():
                        problems.append("assets/%s/%s differs from a fresh build" % (sub, name))
    return problems


def main(argv):
    root = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    args = [a for a in argv[1:] if a != "--verify"]
    if args:
        root = os.path.abspath(args[0])
    if "--verify" in argv[1:]:
        problems = verify(root)
        for p in problems:
            print(p, file=sys.stderr)
        return 1 if problems else 0
    make_all(root)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
