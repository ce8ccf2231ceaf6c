# SPDX-License-Identifier: MIT
"""What the pictures show: studio gear, waveforms, the banner, the QR card, the badge and the logo."""

import numpy as np

from pic_canvas import FONT_CJK, FONT_SANS_BOLD, Canvas, blur, rgb

QING = "#13a89e"       # the program's blue-green
QING_DARK = "#0a6d70"
QING_LIGHT = "#5fd6c6"


def _rng(tag):
    return np.random.default_rng(abs(hash_str(tag)) % (2 ** 32))


def hash_str(s):
    """Stable across runs (Python's own hash() is salted per process)."""
    h = 2166136261
    for b in s.encode("utf-8"):
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


# ------------------------------------------------------------------ shared strokes


def arc(c, cx, cy, r, width, a0, a1, color, alpha=1.0):
    """Arc with round caps between angles a0..a1 (radians, 0 = right, counter-clockwise = up)."""
    found = c._box(cx - r - width, cy - r - width, cx + r + width, cy + r + width)
    if not found:
        return
    reg, xs, ys = found
    ang = np.arctan2(-(ys - cy), xs - cx)
    mid = (a0 + a1) / 2
    half = (a1 - a0) / 2
    rel = np.abs((ang - mid + np.pi) % (2 * np.pi) - np.pi)
    d_ring = np.abs(np.sqrt((xs - cx) ** 2 + (ys - cy) ** 2) - r) - width / 2
    e = [(cx + r * np.cos(a), cy - r * np.sin(a)) for a in (a0, a1)]
    d_caps = np.minimum(*[np.sqrt((xs - px) ** 2 + (ys - py) ** 2) for px, py in e]) - width / 2
    d = np.where(rel <= half, d_ring, d_caps)
    c.paint(reg, np.clip(0.5 - d, 0, 1), color, alpha)


def waveform(rng, n, bursts=6):
    """A speech/music-like envelope times a carrier, values in -1..1."""
    t = np.linspace(0, 1, n)
    env = np.zeros(n)
    for _ in range(bursts):
        centre, width, height = rng.uniform(0, 1), rng.uniform(0.03, 0.15), rng.uniform(0.3, 1.0)
        env += height * np.exp(-((t - centre) / width) ** 2)
    env = np.clip(env, 0, 1) * 0.9 + 0.05
    carrier = np.sin(t * n * rng.uniform(0.3, 0.6)) * 0.6 + rng.normal(0, 0.4, n)
    return np.clip(env * carrier, -1, 1), env


# ------------------------------------------------------------------ slides


def scene_waveform(c, rng, hue):
    c.vgradient([(0, mix_hex(hue, "#000000", 0.75)), (1, "#05080a")])
    mid = c.h * 0.5
    sig, env = waveform(rng, c.w)
    xs = np.arange(c.w)
    for x in xs:
        a = env[x] * c.h * 0.38
        c.rect(x, mid - a, x + 1, mid + a, hue, alpha=0.85, feather=0.6)
    c.curve(0, c.w, lambda x: mid + np.interp(x, xs, sig) * c.h * 0.3, 1.2, "#ffffff", alpha=0.6)
    c.bloom(0.6, 6, 0.6)
    c.vignette(0.4)


def mix_hex(a, b, t):
    return tuple(rgb(a) * (1 - t) + rgb(b) * t)


def slide(number, w, h):
    rng = _rng("slide-%d" % number)
    c = Canvas(w, h)
    hues = [QING, "#e8743b", "#6a5acd", "#d94f70", "#3fa7d6", "#f2c14e"]
    scene_waveform(c, rng, hues[number % len(hues)])
    c.grain(rng, 0.01)
    return c.result()


def promo(name, w, h):
    rng = _rng(name)
    c = Canvas(w, h)
    scene_waveform(c, rng, QING)
    c.text(w / 2, h * 0.2, "专业声卡调试", int(h * 0.1), "#ffffff", stroke=1, anchor="cm", shadow=(2, 2, 3, 0.6))
    c.grain(rng, 0.012)
    return c.result()


# ------------------------------------------------------------------ window pictures


def banner(w, h):
    rng = _rng("banner")
    c = Canvas(w, h)
    c.vgradient([(0, "#18b5a8"), (1, "#075a5e")])
    sig, env = waveform(rng, w, bursts=10)
    for x in range(w):
        a = env[x] * h * 0.35
        c.rect(x, h / 2 - a, x + 1, h / 2 + a, "#ffffff", alpha=0.10, feather=0.6)
    logo_rgba = logo(64)
    _composite(c, logo_rgba, 12, (h - 64) // 2)
    c.text(88, 10, "青岚音效", 40, "#ffffff", font=FONT_CJK, stroke=1, shadow=(2, 2, 2, 0.5))
    c.text(90, 62, "主播 · 主持 · 直播 必备音效  |  专业声卡调试", 14, "#e6fffb", font=FONT_CJK)
    c.grain(rng, 0.006)
    return c.result()


def _composite(c, rgba, x0, y0):
    h, w, _ = rgba.shape
    a = rgba[..., 3:4]
    region = c.img[y0:y0 + h, x0:x0 + w]
    region[:] = region * (1 - a) + rgba[..., :3] * a


def qr_card(w, h, modules):
    """White rounded card (transparent corners) with the QR code, its quiet zone kept clear."""
    n = modules.shape[0]
    cell = (min(w, h) - 2 * 4 * 8) // (n + 8)  # at least four modules of quiet zone
    cell = max(cell, 1)
    size = cell * n
    ox, oy = (w - size) // 2, (h - size) // 2

    def paint(bg):
        c = Canvas(w, h, bg)
        c.rect(0, 0, w, h, "#ffffff", radius=28)
        dark = rgb("#0c2f33")
        for y, x in zip(*np.nonzero(modules)):
            c.img[oy + y * cell:oy + (y + 1) * cell, ox + x * cell:ox + (x + 1) * cell] = dark
        return c.img

    return _with_alpha(paint)


def _with_alpha(paint):
    """Paints on black and on white; the difference is the coverage, so edges keep their smoothness."""
    on_black = paint((0, 0, 0))
    on_white = paint((1, 1, 1))
    alpha = np.clip(1 - (on_white - on_black).mean(axis=2), 0, 1)
    colour = np.where(alpha[..., None] > 1e-4, on_black / np.maximum(alpha[..., None], 1e-4), 0)
    return np.concatenate([np.clip(colour, 0, 1), alpha[..., None]], axis=2)


def logo(size):
    """A speaker sending out sound waves on a rounded blue-green square."""
    s = float(size)

    def paint(bg):
        c = Canvas(size, size, bg)
        c.rect(s * 0.03, s * 0.03, s * 0.97, s * 0.97, None, radius=s * 0.22, shade=(QING_LIGHT, QING_DARK))
        white = "#ffffff"
        c.rect(s * 0.17, s * 0.39, s * 0.33, s * 0.61, white, radius=s * 0.03)
        c.polygon([(s * 0.31, s * 0.39), (s * 0.50, s * 0.22), (s * 0.50, s * 0.78), (s * 0.31, s * 0.61)], white)
        for r in (0.14, 0.26):
            arc(c, s * 0.52, s * 0.5, s * r, s * 0.075, -0.8, 0.8, white)
        return c.img

    return _with_alpha(paint)


def badge(w, h, count):
    """Five frames of a small 'chat with us' badge; palette is a fixed 6x6x6 colour cube."""
    levels = np.arange(6) * 51
    palette = [(r, g, b) for r in levels for g in levels for b in levels]
    frames = []
    for i in range(count):
        c = Canvas(w, h, "#ffffff")
        fill = ["#ff3355", "#ff9900", "#ff3355", "#ff9900", "#13a89e"][i % 5]
        c.rect(0.5, 0.5, w - 0.5, h - 0.5, fill, radius=7)
        c.text(w / 2 + 4, h / 2, "在线咨询", 11, "#ffffff", anchor="cm")
        c.circle(7, h / 2, 3, "#ffffff")
        idx = np.clip(np.rint(c.result() * 5), 0, 5).astype(np.uint8)
        frames.append((idx[..., 0] * 36 + idx[..., 1] * 6 + idx[..., 2]).astype(np.uint8))
    return frames, palette
