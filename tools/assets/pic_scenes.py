# SPDX-License-Identifier: MIT
"""What the pictures show: studio gear, waveforms, the banner, the QR card, the badge and the logo."""

import numpy as np

import pic_gear as gear
from pic_canvas import FONT_CJK, FONT_SANS, FONT_SANS_BOLD, Canvas, arc, blur, rgb, text_mask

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


def mix_hex(a, b, t):
    return tuple(rgb(a) * (1 - t) + rgb(b) * t)


def scene_desk(c, rng, accent="#ff8a3d", light="#ffcf8a", panel="#33363d", channels=8, tilt=0.55):
    """A mixing console going away from the camera, lit by a warm lamp."""
    src = Canvas(c.w, c.h)
    src.vgradient([(0, "#15161a"), (1, "#0c0d10")])
    gear.mixing_desk(src, rng, -src.w * 0.02, src.h * 0.02, src.w * 1.02, src.h * 1.0, channels,
                     accent=accent, panel=panel)
    c.img[:] = gear.perspective(src.img, tilt, focus=0.75, dof=max(1.0, c.w / 180))
    c.radial_glow(c.w * 0.2, -c.h * 0.1, c.w * 0.9, light, 0.25, power=1.6)
    c.vignette(0.5)


def scene_mic(c, rng, bg=("#2a1238", "#07050c"), lights=("#ff4fa3", "#7a5cff", "#ffb347"), pop=True):
    c.vgradient([(0, bg[0]), (1, bg[1])])
    gear.bokeh(c, rng, 28, list(lights), c.w * 0.03, c.w * 0.12)
    c.img[:] = blur(c.img, max(1, c.w // 150))
    mw = min(c.w * 0.2, c.h * 0.24)
    cx = c.w * 0.5
    gear.shock_mount(c, cx, c.h * 0.62, mw * 0.85, c.h * 0.22)
    c.line(cx, c.h * 0.78, cx, c.h * 1.05, mw * 0.22, "#151515")
    gear.condenser_mic(c, cx, c.h * 0.12, c.h * 0.8, mw)
    if pop:
        px, py, r = c.w * 0.22, c.h * 0.38, c.h * 0.3
        c.ellipse(px, py, r * 0.28, r, "#000000", alpha=0.45)
        c.ring(px, py, r * 0.98, max(1.5, c.w * 0.01), "#111111")
        c.line(px, py + r, px - c.w * 0.1, c.h * 1.1, max(1.0, c.w * 0.008), "#222222")
    c.radial_glow(cx - mw * 0.4, c.h * 0.25, mw * 1.2, lights[0], 0.18)
    c.vignette(0.45)


def scene_interface(c, rng, body="#b3262e", wood_col=("#6b4426", "#3d2413")):
    wood_top = c.h * 0.35
    c.vgradient([(0, "#2c2f36"), (1, "#17181c")])
    gear.foam_wall(c, rng, 0, 0, c.w, wood_top, "#30333a", cell=max(8, c.w // 22))
    gear.wood(c, rng, wood_top, c.h, *wood_col)
    c.rect(0, wood_top - 2, c.w, wood_top + 3, "#000000", alpha=0.45, feather=3)
    w = c.w * 0.8
    x0 = (c.w - w) / 2
    gear.audio_interface(c, rng, x0, c.h * 0.48, x0 + w, c.h * 0.48 + w * 0.28, body=body)
    c.line(x0 + w * 0.1, c.h * 0.48 + w * 0.28, x0 - w * 0.05, c.h * 1.05, max(1.5, c.w * 0.012), "#111111")
    c.radial_glow(c.w * 0.8, c.h * 0.1, c.w * 0.8, "#ffd9a0", 0.18)
    c.vignette(0.45)


def scene_streamer(c, rng, wall=("#2a1b4a", "#0e0a1c"), strip=("#ff3fa4", "#35e0ff"), ring_light=False):
    """A streamer's desk at night: monitor with a DAW, a boom-arm microphone, headphones, a light strip."""
    c.vgradient([(0, wall[0]), (0.62, wall[1]), (0.63, "#1a1a1f"), (1, "#0b0b0e")])
    xs, _ = c.grid()
    t = (xs / c.w)[..., None]
    strip_col = rgb(strip[0]) * (1 - t) + rgb(strip[1]) * t
    band = np.exp(-((np.arange(c.h)[:, None] - c.h * 0.58) / (c.h * 0.07)) ** 2)[..., None]
    c.img += strip_col * band * 0.45
    if ring_light:
        c.ring(c.w * 0.82, c.h * 0.3, c.h * 0.16, c.h * 0.05, "#fff6e8")
        c.glow_add(c.w * 0.82, c.h * 0.3, c.h * 0.45, "#fff0dd", 0.5, power=1.5)
    mw, mh = c.w * 0.46, c.h * 0.38
    gear.screen(c, c.w * 0.27, c.h * 0.2, c.w * 0.27 + mw, c.h * 0.2 + mh, rng, kind="daw", accent=strip[1])
    c.rect(c.w * 0.27 + mw * 0.45, c.h * 0.2 + mh, c.w * 0.27 + mw * 0.55, c.h * 0.66, "#0c0c0e")
    # keyboard with backlight
    kx0, ky0, kx1, ky1 = c.w * 0.3, c.h * 0.74, c.w * 0.7, c.h * 0.84
    c.rect(kx0, ky0, kx1, ky1, "#121216", radius=3)
    for r in range(3):
        for k in range(14):
            x = kx0 + 4 + k * (kx1 - kx0 - 8) / 14
            y = ky0 + 3 + r * (ky1 - ky0 - 6) / 3
            col = tuple(strip_col[int(min(c.h - 1, y)), int(min(c.w - 1, x))])
            c.rect(x, y, x + (kx1 - kx0 - 8) / 14 - 1.5, y + (ky1 - ky0 - 6) / 3 - 1.5, "#1f1f26", radius=1)
            c.rect(x, y, x + (kx1 - kx0 - 8) / 14 - 1.5, y + (ky1 - ky0 - 6) / 3 - 1.5, col, radius=1, alpha=0.25)
    # boom arm and microphone
    c.line(c.w * 0.06, c.h * 0.7, c.w * 0.14, c.h * 0.15, max(1.5, c.w * 0.012), "#18181c")
    c.line(c.w * 0.14, c.h * 0.15, c.w * 0.26, c.h * 0.2, max(1.5, c.w * 0.012), "#18181c")
    gear.dynamic_mic(c, c.w * 0.24, c.h * 0.2, c.h * 0.22, max(6, c.w * 0.05), 0.5)
    gear.headphones(c, c.w * 0.85, c.h * 0.76, c.w * 0.12)
    c.bloom(0.7, max(2, c.w // 80), 0.4)
    c.vignette(0.5)


def scene_daw(c, rng, accent="#13a89e"):
    c.vgradient([(0, "#101317"), (1, "#07080a")])
    gear.daw(c, rng, 0, 0, c.w, c.h, accent)
    c.img[:] = gear.perspective(c.img, 0.8, focus=0.6, dof=1.0)
    c.glow_add(c.w * 0.6, c.h * 0.5, c.w * 0.8, accent, 0.06, power=1.0)
    c.vignette(0.5)


def scene_control_room(c, rng):
    """Wide view of a control room: foam wall, window to the live room, monitors, screens and console."""
    h, w = c.h, c.w
    c.vgradient([(0, "#2a2520"), (0.55, "#17130f"), (1, "#0c0a08")])
    gear.foam_wall(c, rng, 0, 0, w, h * 0.55, "#3a3f48", cell=max(10, w // 40))
    # window to the live room, warm light and a microphone stand inside
    wx0, wy0, wx1, wy1 = w * 0.3, h * 0.1, w * 0.7, h * 0.42
    c.rect(wx0 - 6, wy0 - 6, wx1 + 6, wy1 + 6, "#14110e", radius=4)
    room = Canvas(int(wx1 - wx0), int(wy1 - wy0))
    room.vgradient([(0, "#c98e52"), (1, "#5b3a22")])
    gear.bokeh(room, rng, 14, ["#ffd9a0", "#ffe9c8"], room.w * 0.03, room.w * 0.1)
    room.line(room.w * 0.35, room.h * 0.35, room.w * 0.35, room.h, 3, "#1b1b1b")
    room.ball(room.w * 0.35, room.h * 0.3, room.h * 0.09, "#9fa3aa")
    room.line(room.w * 0.75, room.h * 0.5, room.w * 0.72, room.h, 3, "#1b1b1b")
    room.ball(room.w * 0.75, room.h * 0.45, room.h * 0.07, "#2e2e30")
    room.img[:] = blur(room.img, 2)
    c.img[int(wy0):int(wy0) + room.h, int(wx0):int(wx0) + room.w] = room.img
    c.rect(wx0, wy0, wx1, wy1, "#ffffff", alpha=0.06)
    c.polygon([(wx0, wy0), (wx0 + (wx1 - wx0) * 0.3, wy0), (wx0 + (wx1 - wx0) * 0.1, wy1), (wx0, wy1)],
              "#ffffff", alpha=0.05)
    # monitors on stands
    for side in (0, 1):
        mx = w * (0.12 if side == 0 else 0.76)
        gear.studio_monitor(c, mx, h * 0.2, mx + w * 0.12, h * 0.2 + w * 0.17)
        c.rect(mx + w * 0.05, h * 0.2 + w * 0.17, mx + w * 0.07, h * 0.62, "#101012")
    # two screens
    gear.screen(c, w * 0.33, h * 0.36, w * 0.49, h * 0.55, rng, kind="daw", accent="#13a89e")
    gear.screen(c, w * 0.51, h * 0.36, w * 0.67, h * 0.55, rng, kind="spectrum", accent="#5b8def")
    # console in perspective across the bottom
    src = Canvas(w, int(h * 0.45))
    gear.mixing_desk(src, rng, 0, 0, w, src.h, 16, accent="#ff8a3d")
    desk = gear.perspective(src.img, 0.7, focus=0.8, dof=1.5)
    c.img[h - src.h:] = desk
    c.rect(0, h - src.h - 4, w, h - src.h + 2, None, shade=("#4a3a2c", "#2a2018"))
    c.radial_glow(w * 0.5, h * 0.25, w * 0.6, "#ffcf8a", 0.12)
    c.bloom(0.75, 6, 0.35)
    c.vignette(0.55)


def scene_headphones(c, rng, accent="#13a89e", surface=("#6b4426", "#3d2413"), bg="#1d2026"):
    c.vgradient([(0, bg), (1, "#0d0e11")])
    gear.bokeh(c, rng, 12, ["#ffd9a0", accent], c.w * 0.05, c.w * 0.15, region=(0, 0, c.w, c.h * 0.5))
    gear.wood(c, rng, c.h * 0.55, c.h, *surface)
    c.rect(0, c.h * 0.55 - 3, c.w, c.h * 0.55 + 3, "#000000", alpha=0.35, feather=4)
    gear.headphones(c, c.w * 0.5, c.h * 0.45, min(c.w, c.h) * 0.62, accent=accent)
    c.curve(c.w * 0.62, c.w, lambda x: c.h * 0.83 + np.sin(x / c.w * 9) * c.h * 0.04, max(1.5, c.w * 0.012),
            "#101010")
    c.radial_glow(c.w * 0.3, c.h * 0.2, c.w * 0.7, "#ffe0b0", 0.15)
    c.vignette(0.45)


def scene_spectrum(c, rng, accent="#13a89e"):
    c.vgradient([(0, "#0b0f1a"), (1, "#04060a")])
    gear.spectrum(c, rng, c.w * 0.05, c.h * 0.1, c.w * 0.95, c.h * 0.72, accent)
    refl = c.img[int(c.h * 0.44):int(c.h * 0.72)][::-1] * 0.25
    n = min(refl.shape[0], c.h - int(c.h * 0.72))
    c.img[int(c.h * 0.72):int(c.h * 0.72) + n] += blur(refl[:n], 2)
    c.bloom(0.6, max(2, c.w // 60), 0.6)
    c.vignette(0.4)


def scene_monitors(c, rng, wall="#2f3138", ring_col="#f0a020"):
    gear.foam_wall(c, rng, 0, 0, c.w, c.h, wall, cell=max(8, c.w // 18))
    c.rect(0, c.h * 0.82, c.w, c.h, None, shade=("#3b2d22", "#1d1610"))
    for side in (0, 1):
        mw = c.w * 0.26
        mx = c.w * (0.12 if side == 0 else 0.62)
        gear.studio_monitor(c, mx, c.h * 0.18, mx + mw, c.h * 0.18 + mw * 1.45, ring_col=ring_col)
    c.radial_glow(c.w * 0.5, c.h * 0.0, c.w * 0.7, "#ffd9a0", 0.2)
    c.vignette(0.5)


def scene_on_air(c, rng, sign="#ff2a3a", wall="#2a2c33"):
    gear.foam_wall(c, rng, 0, 0, c.w, c.h, wall, cell=max(8, c.w // 16))
    sw, sh = c.w * 0.62, c.h * 0.22
    x0, y0 = (c.w - sw) / 2, c.h * 0.12
    c.glow_add(c.w / 2, y0 + sh / 2, c.w * 0.6, sign, 0.35, power=1.6)
    c.rect(x0, y0, x0 + sw, y0 + sh, "#120506", radius=sh * 0.2)
    c.rect(x0, y0, x0 + sw, y0 + sh, sign, radius=sh * 0.2, alpha=0.9)
    c.text(c.w / 2, y0 + sh / 2, "ON AIR", int(sh * 0.62), "#fff2f0", font=FONT_SANS_BOLD, anchor="cm")
    gear.dynamic_mic(c, c.w * 0.58, c.h * 0.52, c.h * 0.4, max(8, c.w * 0.085), -0.35)
    c.bloom(0.7, max(2, c.w // 50), 0.6)
    c.vignette(0.45)


def scene_pcb(c, rng, board="#0f5e3a"):
    c.vgradient([(0, "#2e3036"), (1, "#16171a")])
    src = Canvas(c.w, c.h)
    src.img[:] = c.img
    gear.pcb_card(src, rng, src.w * 0.06, src.h * 0.1, src.w * 0.94, src.h * 0.92, board)
    c.img[:] = gear.perspective(src.img, 0.85, focus=0.55, dof=max(1.0, c.w / 200))
    c.radial_glow(c.w * 0.75, c.h * 0.1, c.w * 0.6, "#ffffff", 0.12)
    c.vignette(0.45)


def scene_scope(c, rng, trace="#5dff8a"):
    c.vgradient([(0, "#0b1410"), (1, "#040806")])
    for i in range(1, 10):
        c.line(c.w * i / 10, 0, c.w * i / 10, c.h, 0.7, trace, alpha=0.12)
    for i in range(1, 8):
        c.line(0, c.h * i / 8, c.w, c.h * i / 8, 0.7, trace, alpha=0.12)
    c.line(c.w / 2, 0, c.w / 2, c.h, 1.0, trace, alpha=0.25)
    c.line(0, c.h / 2, c.w, c.h / 2, 1.0, trace, alpha=0.25)
    f1, f2, ph = rng.uniform(2, 4), rng.uniform(6, 11), rng.uniform(0, 6)

    def fn(x):
        t = x / c.w
        return c.h * (0.5 - 0.3 * np.sin(2 * np.pi * f1 * t + ph) * (0.7 + 0.3 * np.sin(2 * np.pi * f2 * t)))

    c.curve(0, c.w, fn, max(1.5, c.w / 150), trace)
    c.bloom(0.5, max(2, c.w // 60), 0.9)
    c.vignette(0.6)


def scene_vu(c, rng, face="#f3e3b5"):
    gear.brushed_metal(c, rng, 0, 0, c.w, c.h, "#5a5e66", radius=0)
    gear.vu_meter(c, c.w * 0.5, c.h * 0.42, c.w * 0.8, c.h * 0.55, needle=rng.uniform(0.4, 0.85), face=face)
    for i in range(3):
        gear.knob(c, c.w * (0.25 + 0.25 * i), c.h * 0.84, c.h * 0.07, cap="#1c1c1f", angle=rng.uniform(-2, 2),
                  skirt="#c9ccd2")
    c.vignette(0.4)


def scene_knobs(c, rng, caps=("#25262a", "#d9534f", "#3b7dd8", "#2fb36b")):
    src = Canvas(c.w, c.h)
    gear.brushed_metal(src, rng, 0, 0, src.w, src.h, "#3b3e45", radius=0)
    cols, rows = 6, 5
    for r in range(rows):
        for k in range(cols):
            cx = src.w * (k + 0.5) / cols
            cy = src.h * (r + 0.5) / rows
            gear.knob(src, cx, cy, min(src.w / cols, src.h / rows) * 0.3, cap="#222326",
                      angle=rng.uniform(-2.4, 2.4), skirt=caps[(r + k) % len(caps)])
            src.text(cx, cy + src.h / rows * 0.42, ["GAIN", "EQ", "PAN", "AUX", "HI"][r], max(6, int(src.h / 40)),
                     "#d8d8d8", font=FONT_SANS, anchor="cm", alpha=0.8)
    c.img[:] = gear.perspective(src.img, 0.6, focus=0.7, dof=max(1.5, c.w / 120))
    c.radial_glow(c.w * 0.3, 0, c.w * 0.8, "#ffcf8a", 0.2)
    c.vignette(0.5)


SLIDE_SCENES = {
    1: lambda c, r: scene_desk(c, r),
    2: lambda c, r: scene_mic(c, r),
    3: lambda c, r: scene_interface(c, r),
    4: lambda c, r: scene_streamer(c, r),
    5: lambda c, r: scene_daw(c, r),
    6: lambda c, r: scene_control_room(c, r),
    7: lambda c, r: scene_headphones(c, r),
    8: lambda c, r: scene_spectrum(c, r, "#ff7a3d"),
    9: lambda c, r: scene_monitors(c, r),
    10: lambda c, r: scene_desk(c, r, accent="#35a7ff", light="#a8d8ff", panel="#2b3038", channels=12, tilt=0.6),
    11: lambda c, r: scene_on_air(c, r),
    12: lambda c, r: scene_pcb(c, r),
    13: lambda c, r: scene_scope(c, r),
    14: lambda c, r: scene_vu(c, r),
    15: lambda c, r: scene_knobs(c, r),
    16: lambda c, r: scene_mic(c, r, bg=("#08303a", "#030a0d"), lights=("#35e0ff", "#13a89e", "#ffffff")),
    17: lambda c, r: scene_streamer(c, r, wall=("#0d2a3a", "#06121a"), strip=("#13a89e", "#7a5cff"),
                                    ring_light=True),
    18: lambda c, r: scene_headphones(c, r, accent="#ff4f6d", surface=("#2b2b30", "#17171a"), bg="#262a33"),
    19: lambda c, r: scene_interface(c, r, body="#1f6fb2", wood_col=("#8a6a48", "#5a4028")),
    20: lambda c, r: scene_on_air(c, r, sign="#13a89e", wall="#26282f"),
    21: lambda c, r: scene_daw(c, r, accent="#f0a030"),
}


def slide(number, w, h):
    rng = _rng("slide-%d" % number)
    c = Canvas(w, h)
    SLIDE_SCENES[number](c, rng)
    c.grain(rng, 0.012)
    return c.result()


# ------------------------------------------------------------------ promotional pictures


def _headline(c, x, y, lines, sizes, colours, anchor="lt", panel=True):
    """Stacked lines of text on a soft dark panel so they stay readable over any picture."""
    masks = [text_mask(t, s, FONT_CJK, 1 if s >= 24 else 0) for t, s in zip(lines, sizes)]
    gap = [int(s * 0.35) for s in sizes]
    tw = max(m.shape[1] for m in masks)
    th = sum(m.shape[0] for m in masks) + sum(gap[:-1])
    x0 = x - {"l": 0, "c": tw / 2, "r": tw}[anchor[0]]
    y0 = y - {"t": 0, "m": th / 2, "b": th}[anchor[1]]
    if panel:
        p = sizes[0] * 0.5
        c.shadow(x0 - p, y0 - p, x0 + tw + p, y0 + th + p, radius=p, blur_r=p * 0.8, alpha=0.35, dy=p * 0.3)
        c.rect(x0 - p, y0 - p, x0 + tw + p, y0 + th + p, "#061a1c", radius=p, alpha=0.62)
        c.rect(x0 - p, y0 - p, x0 - p + max(3, p * 0.25), y0 + th + p, QING_LIGHT, radius=1)
    yy = y0
    for t, s, col, g, m in zip(lines, sizes, colours, gap, masks):
        c.text(x0 + (tw - m.shape[1]) / 2 if anchor[0] == "c" else x0, yy, t, s, col,
               stroke=1 if s >= 24 else 0, shadow=(max(1, s // 20), max(1, s // 20), max(1, s // 14), 0.55))
        yy += m.shape[0] + g


def promo(name, w, h):
    rng = _rng(name)
    c = Canvas(w, h)
    if name == "box7.jpg":
        scene_mic(c, rng, bg=("#08303a", "#030a0d"), lights=("#35e0ff", "#13a89e", "#ffd9a0"))
        _headline(c, w / 2, h * 0.04, ["专业声卡调试", "青岚工作室"], [int(w * 0.11), int(w * 0.07)],
                  ["#ffffff", QING_LIGHT], anchor="ct")
        _headline(c, w / 2, h * 0.96, ["内置 / 外置声卡 均可调", "一对一远程服务"], [int(w * 0.06), int(w * 0.05)],
                  ["#ffffff", "#ffd479"], anchor="cb")
    elif name == "box9.jpg":
        scene_interface(c, rng)
        _headline(c, w / 2, h * 0.05, ["声卡调试", "不卡麦 · 不破音"], [int(w * 0.12), int(w * 0.065)],
                  ["#ffffff", "#ffd479"], anchor="ct")
        _headline(c, w / 2, h * 0.95, ["青岚工作室 专业调音"], [int(w * 0.055)], [QING_LIGHT], anchor="cb")
    elif name == "box10.jpg":
        scene_desk(c, rng, accent="#13a89e", light="#ffe0b0", channels=14, tilt=0.5)
        _headline(c, w * 0.06, h * 0.06, ["青岚音效", "专业声卡调试"], [int(w * 0.09), int(w * 0.055)],
                  ["#ffffff", QING_LIGHT])
        _headline(c, w * 0.94, h * 0.94, ["主播 · 主持 · 直播 · 唱歌", "效果调到满意为止"],
                  [int(w * 0.036), int(w * 0.036)], ["#ffffff", "#ffd479"], anchor="rb")
    elif name == "box11.jpg":
        scene_streamer(c, rng, ring_light=True)
        _headline(c, w * 0.05, h * 0.5, ["直播声卡", "专业调试"], [int(h * 0.15), int(h * 0.15)],
                  ["#ffffff", QING_LIGHT], anchor="lm")
        _headline(c, w * 0.95, h * 0.08, ["不卡麦 · 音质清晰"], [int(h * 0.07)], ["#ffd479"], anchor="rt")
    else:
        scene_control_room(c, rng)
        _headline(c, w / 2, h * 0.06, ["青岚工作室 · 专业声卡调试"], [int(h * 0.08)], ["#ffffff"], anchor="ct")
        _headline(c, w / 2, h * 0.93, ["内置声卡  外置声卡  电音  变声  混响  一站调好"], [int(h * 0.045)],
                  ["#ffd479"], anchor="cb")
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
        c.rect(0, 0, w, h, QING, radius=28)
        c.rect(4, 4, w - 4, h - 4, "#ffffff", radius=24)
        dark = rgb("#0c2f33")
        for y, x in zip(*np.nonzero(modules)):
            c.img[oy + y * cell:oy + (y + 1) * cell, ox + x * cell:ox + (x + 1) * cell] = dark
        # captions stay outside a four-module quiet zone so scanners still find the code
        quiet = 4 * cell
        c.text(w / 2, oy - quiet - 2, "青岚工作室", 22, QING_DARK, stroke=1, anchor="cb")
        c.text(w / 2, oy + size + quiet + 2, "扫一扫 访问官网", 17, "#4a5a5c", anchor="ct")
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
        c.circle(7, h / 2, [3, 2, 3, 2, 3][i % 5], "#ffffff")
        idx = np.clip(np.rint(c.result() * 5), 0, 5).astype(np.uint8)
        frames.append((idx[..., 0] * 36 + idx[..., 1] * 6 + idx[..., 2]).astype(np.uint8))
    return frames, palette
