# SPDX-License-Identifier: MIT
"""Checks the committed pictures and icons against what the program expects of them.

Usage: pictures_check.py REPO_ROOT. Exit code 0 when every check passes, 1 otherwise. The file formats are
parsed here independently of the generator, and every file is also decoded by ImageMagick so that a file
with a right-looking header but broken data fails too."""

import os
import shutil
import struct
import subprocess
import sys

# (byte length, width, height) of the 21 slideshow pictures, storage order.
SLIDES = [
    (21591, 290, 200), (18161, 290, 200), (15243, 300, 300), (20000, 290, 200), (10177, 368, 220),
    (61882, 750, 556), (19493, 244, 235), (16633, 299, 220), (13580, 319, 220), (14936, 407, 220),
    (7811, 213, 220), (8424, 300, 208), (13333, 376, 220), (20981, 301, 295), (7688, 330, 220),
    (6391, 220, 220), (17468, 300, 300), (8838, 221, 220), (13245, 221, 220), (7659, 233, 220),
    (24115, 248, 176),
]
BASELINE, PROGRESSIVE = 0xC0, 0xC2
JPEGS = [("slide-%02d.jpg" % n, w, h, BASELINE, length) for n, (length, w, h) in enumerate(SLIDES, 1)] + [
    ("box7.jpg", 430, 570, PROGRESSIVE, 77788),
    ("box9.jpg", 530, 540, PROGRESSIVE, 70152),
    ("box10.jpg", 857, 784, BASELINE, 260504),
    ("box11.jpg", 938, 384, PROGRESSIVE, 71258),
    ("box12.jpg", 1295, 584, PROGRESSIVE, 163493),
]
# (file, width, height, PNG colour type, byte length or None)
PNGS = [
    ("pictures/box1-banner.png", 420, 90, 2, 68152),  # 8-bit RGB, no alpha
    ("pictures/box2-qr.png", 375, 375, 6, 77071),     # 8-bit RGBA
    ("icons/qinglan-sfx.png", 48, 48, 6, None),
]
# (file, size, image bytes, file bytes)
ICONS = [("tray.ico", 64, 16936, 16958), ("qinglan-sfx.ico", 48, 9640, 9662)]
STUDIO_URL = "https://qinglan-studio.example/"

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def jpeg_header(data):
    """Marker walk up to the first scan: [(marker, body)]."""
    segments = []
    pos = 2
    while pos + 4 <= len(data) and data[pos] == 0xFF:
        marker = data[pos + 1]
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        segments.append((marker, data[pos + 4:pos + 2 + length]))
        if marker == 0xDA:
            break
        pos += 2 + length
    return segments


def check_jpegs(pictures):
    lengths = {}
    for name, w, h, kind, length in JPEGS:
        with open(os.path.join(pictures, name), "rb") as f:
            data = f.read()
        check(len(data) == length, "%s: %d bytes, want %d" % (name, len(data), length))
        check(data[:2] == b"\xff\xd8" and data[-2:] == b"\xff\xd9", "%s: no SOI/EOI" % name)
        segs = jpeg_header(data)
        check(segs and segs[0][0] == 0xE0 and segs[0][1][:5] == b"JFIF\x00" and segs[0][1][5:7] == b"\x01\x01",
              "%s: does not start with a JFIF 1.01 APP0" % name)
        frames = [(m, b) for m, b in segs if 0xC0 <= m <= 0xCF and m not in (0xC4, 0xC8, 0xCC)]
        if check(len(frames) == 1, "%s: %d frame headers" % (name, len(frames))):
            m, b = frames[0]
            got = (m, b[0], struct.unpack(">H", b[3:5])[0], struct.unpack(">H", b[1:3])[0], b[5])
            check(got == (kind, 8, w, h, 3), "%s: (SOF, bits, w, h, components) %r, want %r"
                  % (name, got, (kind, 8, w, h, 3)))
        check(segs and segs[-1][0] == 0xDA, "%s: no scan" % name)
        if name.startswith("slide-"):
            check(len(data) not in lengths, "%s: same length as %s" % (name, lengths.get(len(data))))
            lengths[len(data)] = name


def check_pngs(assets):
    for name, w, h, colour_type, length in PNGS:
        with open(os.path.join(assets, name), "rb") as f:
            data = f.read()
        check(data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", "%s: not a PNG" % name)
        got = struct.unpack(">IIBB", data[16:26])
        check(got == (w, h, 8, colour_type), "%s: (w, h, depth, colour type) %r" % (name, got))
        if length is not None:
            check(len(data) == length, "%s: %d bytes, want %d" % (name, len(data), length))


def gif_blocks(data):
    """Frame delays (1/100 s), NETSCAPE loop count and frame count of a GIF."""
    flags = data[10]
    pos = 13 + (3 * (2 << (flags & 7)) if flags & 0x80 else 0)
    delays, loop, frames = [], None, 0

    def skip_sub_blocks(p):
        while data[p]:
            p += data[p] + 1
        return p + 1

    while data[pos] != 0x3B:
        if data[pos] == 0x21:
            label = data[pos + 1]
            if label == 0xF9:
                delays.append(struct.unpack("<H", data[pos + 4:pos + 6])[0])
            elif label == 0xFF and data[pos + 3:pos + 14] == b"NETSCAPE2.0":
                loop = struct.unpack("<H", data[pos + 16:pos + 18])[0]
            pos = skip_sub_blocks(pos + 2)
        elif data[pos] == 0x2C:
            frames += 1
            local = data[pos + 9]
            pos += 10 + (3 * (2 << (local & 7)) if local & 0x80 else 0)
            pos = skip_sub_blocks(pos + 1)
        else:
            raise ValueError("unexpected block 0x%02x at %d" % (data[pos], pos))
    return delays, loop, frames


def check_gif(pictures):
    name = "box8-badge.gif"
    with open(os.path.join(pictures, name), "rb") as f:
        data = f.read()
    check(data[:6] == b"GIF89a", "%s: not GIF89a" % name)
    check(struct.unpack("<HH", data[6:10]) == (61, 16), "%s: not 61x16" % name)
    check(len(data) == 3256, "%s: %d bytes, want 3256" % (name, len(data)))
    try:
        delays, loop, frames = gif_blocks(data)
    except (ValueError, IndexError) as e:
        check(False, "%s: %s" % (name, e))
        return
    check(frames == 5, "%s: %d frames" % (name, frames))
    check(delays == [10, 20, 10, 20, 200], "%s: delays %r" % (name, delays))
    check(loop == 0, "%s: loop count %r, want 0 (forever)" % (name, loop))


def check_icons(icons):
    for name, size, image_len, file_len in ICONS:
        with open(os.path.join(icons, name), "rb") as f:
            data = f.read()
        check(len(data) == file_len, "%s: %d bytes, want %d" % (name, len(data), file_len))
        head = struct.unpack("<HHHBBBBHHII", data[:22])
        check(head == (0, 1, 1, size, size, 0, 0, 1, 32, image_len, 22), "%s: directory %r" % (name, head))
        dib = struct.unpack("<IiiHHI", data[22:42])
        check(dib == (40, size, 2 * size, 1, 32, 0), "%s: bitmap header %r" % (name, dib))
        # a pixel the AND mask marks transparent must have alpha 0, or old and new loaders disagree
        pixels = data[62:62 + size * size * 4]
        mask = data[62 + size * size * 4:]
        row = ((size + 31) // 32) * 4
        check(len(mask) == row * size, "%s: mask is %d bytes" % (name, len(mask)))
        bad = 0
        for y in range(size):
            for x in range(size):
                masked = (mask[y * row + x // 8] >> (7 - x % 8)) & 1
                alpha = pixels[(y * size + x) * 4 + 3]
                bad += bool(masked) != (alpha == 0)
        check(bad == 0, "%s: %d pixels where mask and alpha disagree" % (name, bad))
        check(any(pixels[i + 3] == 255 for i in range(0, len(pixels), 4)), "%s: no opaque pixel" % name)


def check_decodes(assets):
    """ImageMagick must decode every file in full to the expected size."""
    files = [("pictures/" + n, w, h) for n, w, h, _, _ in JPEGS] + [(n, w, h) for n, w, h, _, _ in PNGS]
    files += [("pictures/box8-badge.gif", 61, 16)] + [("icons/" + n, s, s) for n, s, _, _ in ICONS]
    for name, w, h in files:
        out = subprocess.run(["/usr/bin/convert", os.path.join(assets, name), "-format", "%w %h\n", "info:"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        sizes = set(out.stdout.decode().split("\n")) - {""}
        check(out.returncode == 0 and not out.stderr and sizes == {"%d %d" % (w, h)},
              "%s: ImageMagick decode: rc %d, sizes %r, %s" % (name, out.returncode, sizes, out.stderr[:200]))


def check_qr(pictures):
    if not shutil.which("zbarimg"):
        check(False, "zbarimg is not installed (package zbar-tools)")
        return
    out = subprocess.run(["zbarimg", "-q", "--raw", os.path.join(pictures, "box2-qr.png")],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    check(out.stdout.decode().strip() == STUDIO_URL, "box2-qr.png decodes to %r" % out.stdout)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    assets = os.path.join(root, "assets")
    for run in (lambda: check_jpegs(os.path.join(assets, "pictures")), lambda: check_pngs(assets),
                lambda: check_gif(os.path.join(assets, "pictures")), lambda: check_icons(os.path.join(assets, "icons")),
                lambda: check_decodes(assets), lambda: check_qr(os.path.join(assets, "pictures"))):
        try:
            run()
        except OSError as e:
            check(False, "%s: %s" % (e.filename, e.strerror))
    for f in failures:
        print("FAIL:", f)
    print("pictures_check: %s" % ("%d failure(s)" % len(failures) if failures else "all checks passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
