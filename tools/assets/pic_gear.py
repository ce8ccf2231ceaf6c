# SPDX-License-Identifier: MIT
"""Painters for studio gear and textures. Each takes a Canvas, a numpy Generator and a place; sizes are
in pixels of that canvas so that one painter serves pictures of any size."""

import numpy as np

from pic_canvas import FONT_SANS, FONT_SANS_BOLD, arc, blur, rgb


def smooth_noise(rng, h, w, scale):
    n = blur(rng.normal(0, 1, (h, w)).astype(np.float32), max(1, scale))
    return (n - n.mean()) / (n.std() + 1e-6)


def wood(c, rng, y0, y1, base="#6b4426", dark="#3d2413"):
    """Desk top: grain lines bent by low-frequency noise."""
    h = int(y1 - y0)
    if h <= 0:
        return
    warp = smooth_noise(rng, h, c.w, 40) * 2.5
    ys = np.arange(h, dtype=np.float32)[:, None] + warp
    xs = np.arange(c.w, dtype=np.float32)[None, :]
    grain = 0.5 + 0.5 * np.sin(ys * 0.9 + 0.01 * xs + smooth_noise(rng, h, c.w, 6) * 0.5)
    t = (grain ** 3 * 0.7 + smooth_noise(rng, h, c.w, 30) * 0.1)[..., None]
    col = rgb(base) * (1 - t) + rgb(dark) * t
    c.img[int(y0):int(y0) + h] = col


def foam_wall(c, rng, x0, y0, x1, y1, color="#2b2d33", cell=14):
    """Acoustic pyramid foam: each cell lit from the upper left."""
    reg = (slice(max(0, int(y0)), min(c.h, int(y1))), slice(max(0, int(x0)), min(c.w, int(x1))))
    ys, xs = np.mgrid[reg[0], reg[1]].astype(np.float32)
    u = ((xs - x0) % cell) / cell - 0.5
    v = ((ys - y0) % cell) / cell - 0.5
    # the four faces of a pyramid: left/top faces face the light
    face = np.where(np.abs(u) > np.abs(v), np.where(u < 0, 1.25, 0.7), np.where(v < 0, 1.1, 0.55))
    edge = np.clip(0.5 - np.abs(np.abs(u) - np.abs(v)) * cell, 0, 1) * 0.15
    c.img[reg] = rgb(color) * (face - edge)[..., None]


def bokeh(c, rng, n, colours, rmin, rmax, alpha=(0.15, 0.45), region=None):
    x0, y0, x1, y1 = region or (0, 0, c.w, c.h)
    for _ in range(n):
        r = rng.uniform(rmin, rmax)
        col = colours[rng.integers(len(colours))]
        cx, cy = rng.uniform(x0, x1), rng.uniform(y0, y1)
        c.glow_add(cx, cy, r, col, rng.uniform(*alpha), power=0.35)


def brushed_metal(c, rng, x0, y0, x1, y1, base="#9aa0a6", radius=4):
    reg, cov = c.rect_cov(x0, y0, x1, y1, radius)
    if reg is None:
        return
    h, w = cov.shape
    streak = blur(rng.normal(0, 1, (h, w)).astype(np.float32)[:, :], 1)
    streak = np.cumsum(streak, axis=1) / np.sqrt(np.arange(1, w + 1))[None, :] * 0.02
    ys = np.linspace(0, 1, h, dtype=np.float32)[:, None]
    light = 1.1 - 0.25 * ys
    col = rgb(base) * (light + streak)[..., None]
    c.paint(reg, cov, col)


def knob(c, cx, cy, r, cap="#2a2a2e", mark="#ffffff", angle=0.0, skirt=None):
    """Rotary knob seen from above: skirt ring, shaded cap, pointer line; angle 0 points up."""
    c.circle(cx + r * 0.12, cy + r * 0.18, r * 1.08, "#000000", alpha=0.45, feather=max(1.0, r * 0.4))
    if skirt:
        c.circle(cx, cy, r * 1.12, skirt)
    c.ball(cx, cy, r, cap, spec=0.35)
    c.ring(cx, cy, r * 0.92, max(0.6, r * 0.08), "#000000", alpha=0.3)
    a = angle
    c.line(cx + np.sin(a) * r * 0.25, cy - np.cos(a) * r * 0.25, cx + np.sin(a) * r * 0.85,
           cy - np.cos(a) * r * 0.85, max(0.8, r * 0.16), mark)


def led(c, cx, cy, r, colour, on=True):
    if on:
        c.glow_add(cx, cy, r * 4, colour, 0.5, power=2)
        c.ball(cx, cy, r, colour, spec=0.8)
    else:
        c.ball(cx, cy, r, tuple(rgb(colour) * 0.25), spec=0.2)


def meter(c, x0, y0, x1, y1, level, segments=12, vertical=True):
    """LED bar meter: green, then yellow, then red segments; `level` 0..1 lights from the bottom."""
    c.rect(x0 - 1, y0 - 1, x1 + 1, y1 + 1, "#050505", radius=1)
    for i in range(segments):
        t = i / segments
        col = "#35e05a" if t < 0.65 else ("#f0d030" if t < 0.85 else "#ff3b30")
        on = t < level
        if vertical:
            sy1 = y1 - (y1 - y0) * i / segments
            sy0 = sy1 - (y1 - y0) / segments * 0.7
            c.rect(x0, sy0, x1, sy1, col if on else tuple(rgb(col) * 0.18))
            if on:
                c.glow_add((x0 + x1) / 2, (sy0 + sy1) / 2, (x1 - x0) * 1.6, col, 0.12)
        else:
            sx0 = x0 + (x1 - x0) * i / segments
            sx1 = sx0 + (x1 - x0) / segments * 0.7
            c.rect(sx0, y0, sx1, y1, col if on else tuple(rgb(col) * 0.18))


def fader(c, x, y0, y1, pos, width, cap="#d8d8d8"):
    """Channel fader: slot and cap; pos 0 = bottom, 1 = top."""
    c.rect(x - width * 0.12, y0, x + width * 0.12, y1, "#050505", radius=width * 0.1)
    for i in range(11):
        ty = y0 + (y1 - y0) * i / 10
        c.line(x - width * 0.6, ty, x - width * 0.3, ty, 0.7, "#8a8a8a", alpha=0.7)
    cy = y1 - (y1 - y0) * pos
    ch = width * 0.9
    c.shadow(x - width / 2, cy - ch / 2, x + width / 2, cy + ch / 2, radius=2, blur_r=max(1, width * 0.2),
             alpha=0.6, dy=width * 0.3)
    c.rect(x - width / 2, cy - ch / 2, x + width / 2, cy + ch / 2, None, radius=2, shade=(cap, "#5a5a5a"))
    c.line(x - width / 2 + 1, cy, x + width / 2 - 1, cy, max(0.8, width * 0.1), "#111111")


def mixing_desk(c, rng, x0, y0, x1, y1, channels, accent="#ff8a3d", panel="#33363d"):
    """Flat console surface: channel strips of knobs, buttons, meters and faders, with a scribble strip."""
    c.rect(x0, y0, x1, y1, None, shade=(panel, "#1c1e22"))
    sw = (x1 - x0) / channels
    h = y1 - y0
    knob_cols = ["#c8c8c8", "#3b7dd8", "#3b7dd8", "#2fb36b", "#2fb36b", "#d9534f", accent]
    for ch in range(channels):
        sx = x0 + sw * ch
        cx = sx + sw / 2
        c.line(sx, y0, sx, y1, max(0.6, sw * 0.03), "#000000", alpha=0.5)
        kr = sw * 0.26
        rows = 6
        for k in range(rows):
            ky = y0 + h * 0.05 + k * h * 0.075
            knob(c, cx, ky + kr, kr, cap="#25262a", mark="#ffffff", angle=rng.uniform(-2.4, 2.4),
                 skirt=knob_cols[k % len(knob_cols)])
        by = y0 + h * 0.5
        for b in range(2):
            lit = rng.random() < 0.35
            col = [accent, "#ffd43b"][b]
            c.rect(cx - sw * 0.3, by + b * h * 0.04, cx + sw * 0.3, by + b * h * 0.04 + h * 0.028,
                   col if lit else "#4a4d55", radius=1)
            if lit:
                c.glow_add(cx, by + b * h * 0.04 + h * 0.014, sw * 0.6, col, 0.25)
        meter(c, sx + sw * 0.08, y0 + h * 0.62, sx + sw * 0.2, y1 - h * 0.12, rng.uniform(0.3, 0.95), 10)
        fader(c, cx + sw * 0.08, y0 + h * 0.62, y1 - h * 0.12, rng.uniform(0.3, 0.85), sw * 0.42)
        c.rect(sx + sw * 0.06, y1 - h * 0.09, sx + sw * 0.94, y1 - h * 0.03, "#ece6d6", radius=1)
        c.line(sx + sw * 0.15, y1 - h * 0.06, sx + sw * rng.uniform(0.5, 0.85), y1 - h * 0.06,
               max(0.6, h * 0.008), "#222222", alpha=0.8)


def perspective(img, top_scale, focus=0.75, dof=2.0):
    """Tilts a flat picture away from the viewer: the top shrinks and blurs, as with a real lens.

    The source must be 1/top_scale times wider than the result's visible bottom row; the result has the
    source's size, showing the middle of the bottom edge."""
    h, w, _ = img.shape
    v = (np.arange(h, dtype=np.float64) + 0.5) / h
    mag = top_scale + (1 - top_scale) * v
    step = 1.0 / mag ** 1.6
    t = np.cumsum(step)
    t = (t - t[0]) / (t[-1] - t[0]) * (h - 1)
    u = (np.arange(w, dtype=np.float64) + 0.5) - w / 2
    sx = w / 2 + u[None, :] / mag[:, None] * top_scale
    sy = np.broadcast_to(t[:, None], sx.shape)
    out = _sample(img, sx, sy)
    if dof > 0:
        soft = blur(out, dof)
        wgt = np.clip(np.abs(v - focus) * 2.2, 0, 1)[:, None, None] ** 1.3
        out = out * (1 - wgt) + soft * wgt
    return out


def _sample(img, sx, sy):
    h, w, _ = img.shape
    x0 = np.clip(np.floor(sx - 0.5).astype(int), 0, w - 1)
    y0 = np.clip(np.floor(sy).astype(int), 0, h - 1)
    x1, y1 = np.clip(x0 + 1, 0, w - 1), np.clip(y0 + 1, 0, h - 1)
    fx = np.clip(sx - 0.5 - x0, 0, 1)[..., None]
    fy = np.clip(sy - y0, 0, 1)[..., None]
    top = img[y0, x0] * (1 - fx) + img[y0, x1] * fx
    bot = img[y1, x0] * (1 - fx) + img[y1, x1] * fx
    return (top * (1 - fy) + bot * fy).astype(np.float32)


def condenser_mic(c, cx, top, bottom, width, body="#c9ccd2", grille="#b8bcc4", band="#d4af37"):
    """Large-diaphragm microphone: cylindrical body, mesh head, a band, on a shock mount."""
    w2 = width / 2
    head_h = (bottom - top) * 0.42
    # cylinder shading across the width
    def cyl(x0, y0, x1, y1, base, radius):
        reg, cov = c.rect_cov(x0, y0, x1, y1, radius)
        if reg is None:
            return
        xs = (np.arange(reg[1].start, reg[1].stop, dtype=np.float32) + 0.5 - (x0 + x1) / 2) / ((x1 - x0) / 2)
        nx = np.clip(xs, -1, 1)
        shade = 0.45 + 0.75 * np.sqrt(np.clip(1 - nx ** 2, 0, 1)) * (0.8 - 0.35 * nx)
        spec = np.exp(-((nx + 0.45) / 0.12) ** 2) * 0.5
        col = (rgb(base)[None, :] * shade[:, None] + spec[:, None])[None, :, :]
        c.paint(reg, cov, np.broadcast_to(col, cov.shape + (3,)))
    c.shadow(cx - w2, top, cx + w2, bottom, radius=w2, blur_r=max(2, width * 0.12), alpha=0.5, dx=width * 0.15)
    cyl(cx - w2 * 0.88, top + head_h * 0.9, cx + w2 * 0.88, bottom, body, w2 * 0.3)
    cyl(cx - w2, top, cx + w2, top + head_h, grille, w2)
    # mesh: fine diagonal grid clipped to the head
    reg, cov = c.rect_cov(cx - w2, top, cx + w2, top + head_h, w2)
    if reg is not None:
        ys, xs = np.mgrid[reg[0], reg[1]].astype(np.float32)
        p = max(2.0, width / 14)
        mesh = (np.abs(((xs + ys) % p) - p / 2) < 0.45) | (np.abs(((xs - ys) % p) - p / 2) < 0.45)
        c.paint(reg, cov * mesh * 0.45, "#2a2c30")
    cyl(cx - w2 * 1.02, top + head_h * 0.92, cx + w2 * 1.02, top + head_h * 1.04, band, 1)
    c.circle(cx, top + head_h * 1.25, max(1.0, width * 0.05), "#ffffff", alpha=0.6)


def shock_mount(c, cx, cy, rx, ry, colour="#1a1a1a"):
    """Two flat rings seen almost edge-on, joined by side posts and crossed elastic cords."""
    t = max(1.2, rx * 0.08)
    for dy in (-ry * 0.5, ry * 0.5):
        reg, outer, xs, ys = c.ellipse_cov(cx, cy + dy, rx, rx * 0.28)
        if reg is not None:
            k = np.sqrt(((xs - cx) / (rx - t)) ** 2 + ((ys - cy - dy) / (rx * 0.28 - t)) ** 2)
            inner = np.clip(0.5 - (k - 1) * (rx * 0.28 - t), 0, 1)
            c.paint(reg, np.clip(outer - inner, 0, 1), colour)
    for side in (-1, 1):
        c.line(cx + side * rx, cy - ry * 0.5, cx + side * rx, cy + ry * 0.5, t, colour)
        c.line(cx + side * rx, cy - ry * 0.5, cx + side * rx * 0.45, cy + ry * 0.5, t * 0.5, "#c23b3b", alpha=0.8)


def dynamic_mic(c, cx, top, length, width, angle, head="#3a3d42", body="#15161a"):
    """Broadcast microphone on a boom arm, tilted by `angle` (radians from vertical)."""
    dx, dy = np.sin(angle), np.cos(angle)
    bx, by = cx + dx * length, top + dy * length
    c.line(cx + width * 0.2, top + width * 0.3, bx + width * 0.2, by + width * 0.3, width, "#000000", alpha=0.35)
    c.line(cx, top, bx, by, width * 0.8, body)
    c.line(cx - width * 0.18, top, bx - width * 0.18, by, width * 0.12, "#ffffff", alpha=0.15)
    hx, hy = cx - dx * width * 0.3, top - dy * width * 0.3
    c.line(hx, hy, cx + dx * length * 0.35, top + dy * length * 0.35, width * 1.15, head)
    c.ball(hx, hy, width * 0.6, head, spec=0.3)
    for k in range(1, 6):
        t = k / 6
        c.line(hx + dx * length * 0.35 * t - dy * width * 0.55, hy + dy * length * 0.35 * t + dx * width * 0.55,
               hx + dx * length * 0.35 * t + dy * width * 0.55, hy + dy * length * 0.35 * t - dx * width * 0.55,
               max(0.6, width * 0.05), "#000000", alpha=0.35)


def headphones(c, cx, cy, size, colour="#1d1f24", pad="#2b2d33", accent="#13a89e"):
    """Over-ear headphones seen from the front, lying on a surface."""
    r = size * 0.5
    arc(c, cx + size * 0.04, cy + size * 0.06, r, size * 0.13, 0.15, np.pi - 0.15, "#000000", alpha=0.35)
    arc(c, cx, cy, r, size * 0.12, 0.1, np.pi - 0.1, colour)
    arc(c, cx, cy, r - size * 0.035, size * 0.03, 0.25, np.pi - 0.25, "#ffffff", alpha=0.18)
    arc(c, cx, cy, r + size * 0.02, size * 0.04, 0.9, np.pi - 0.9, accent, alpha=0.9)
    for side in (-1, 1):
        ex, ey = cx + side * r * 0.98, cy + size * 0.18
        c.ellipse(ex + size * 0.05, ey + size * 0.08, size * 0.19, size * 0.28, "#000000", alpha=0.4,
                  feather=size * 0.08)
        c.ellipse(ex, ey, size * 0.17, size * 0.26, pad)
        c.ellipse(ex + side * size * 0.03, ey, size * 0.13, size * 0.22, colour)
        c.ring(ex + side * size * 0.03, ey, size * 0.1, size * 0.025, accent, alpha=0.85)
        c.ellipse(ex - size * 0.04, ey - size * 0.1, size * 0.04, size * 0.07, "#ffffff", alpha=0.12,
                  feather=size * 0.03)


def studio_monitor(c, x0, y0, x1, y1, cabinet="#202226", cone="#d8d4c8", ring_col="#f0a020"):
    w, h = x1 - x0, y1 - y0
    c.shadow(x0, y0, x1, y1, radius=w * 0.05, blur_r=max(2, w * 0.06), alpha=0.55, dx=w * 0.05, dy=w * 0.06)
    c.rect(x0, y0, x1, y1, None, radius=w * 0.05, shade=("#3a3d44", cabinet))
    cx = (x0 + x1) / 2
    tw = w * 0.14
    c.circle(cx, y0 + h * 0.18, tw * 1.5, "#0d0d0f")
    c.ball(cx, y0 + h * 0.18, tw, "#c0c0c6", spec=0.8)
    wr = w * 0.38
    wy = y0 + h * 0.6
    c.circle(cx, wy, wr * 1.12, "#0b0b0c")
    c.ring(cx, wy, wr * 1.05, max(1.0, w * 0.025), ring_col, alpha=0.9)
    c.circle(cx, wy, wr, cone)
    c.radial_glow(cx - wr * 0.2, wy - wr * 0.25, wr, "#ffffff", 0.25)
    c.ring(cx, wy, wr * 0.93, max(0.8, w * 0.02), "#000000", alpha=0.3)
    c.ball(cx, wy, wr * 0.35, "#3a3a3a", spec=0.5)
    c.rect(cx - w * 0.18, y1 - h * 0.08, cx + w * 0.18, y1 - h * 0.05, "#2b2e33", radius=1)
    led(c, x1 - w * 0.12, y1 - h * 0.065, max(1.0, w * 0.025), "#4cff7a")


def screen(c, x0, y0, x1, y1, rng, kind="daw", accent="#13a89e", bezel="#0c0c0e"):
    """A computer monitor with a DAW (tracks of waveforms) or a spectrum on it."""
    w = x1 - x0
    c.shadow(x0, y0, x1, y1, radius=3, blur_r=max(2, w * 0.03), alpha=0.5, dy=w * 0.02)
    c.rect(x0, y0, x1, y1, bezel, radius=max(2, w * 0.015))
    m = max(2, w * 0.025)
    sx0, sy0, sx1, sy1 = x0 + m, y0 + m, x1 - m, y1 - m * 1.6
    c.rect(sx0, sy0, sx1, sy1, "#14171c")
    if kind == "daw":
        daw(c, rng, sx0, sy0, sx1, sy1, accent)
    else:
        spectrum(c, rng, sx0, sy0, sx1, sy1, accent)
    c.glow_add((x0 + x1) / 2, (y0 + y1) / 2, w * 0.9, accent, 0.06, power=1.2)


def daw(c, rng, x0, y0, x1, y1, accent="#13a89e"):
    w, h = x1 - x0, y1 - y0
    c.rect(x0, y0, x1, y0 + h * 0.08, "#2a2f38")
    for i in range(int(w / max(6, w * 0.06))):
        tx = x0 + w * 0.18 + i * max(6, w * 0.06)
        c.line(tx, y0 + h * 0.04, tx, y0 + h * 0.08, 0.6, "#8a93a3")
    tracks = 5
    th = (h * 0.9) / tracks
    colours = [accent, "#f0a030", "#d9534f", "#5b8def", "#9b6bd8", "#4cc36a"]
    for t in range(tracks):
        ty = y0 + h * 0.09 + t * th
        c.rect(x0, ty, x0 + w * 0.16, ty + th - 1, "#232830")
        c.rect(x0 + w * 0.02, ty + th * 0.3, x0 + w * 0.1, ty + th * 0.45, colours[t % 6], radius=1)
        col = colours[t % 6]
        start = x0 + w * 0.17 + rng.uniform(0, w * 0.1)
        end = min(x1 - 1, start + rng.uniform(w * 0.4, w * 0.8))
        c.rect(start, ty + 1, end, ty + th - 1, tuple(rgb(col) * 0.35), radius=1)
        n = max(2, int(end - start))
        _, env = waveform_env(rng, n)
        mid = ty + th / 2
        amp = env * (th * 0.42)
        xs = np.arange(n)
        reg, cov = c.rect_cov(start, ty + 1, end, ty + th - 1)
        if reg is not None:
            gx = np.arange(reg[1].start, reg[1].stop, dtype=np.float32) + 0.5 - start
            a = np.interp(gx, xs, amp)
            gy = np.arange(reg[0].start, reg[0].stop, dtype=np.float32)[:, None] + 0.5
            inside = np.clip(a[None, :] - np.abs(gy - mid) + 0.5, 0, 1)
            c.paint(reg, cov * inside, tuple(np.clip(rgb(col) * 1.3, 0, 1)))
    px = x0 + w * rng.uniform(0.45, 0.75)
    c.line(px, y0 + h * 0.08, px, y1, max(0.8, w * 0.004), "#ffffff", alpha=0.9)


def waveform_env(rng, n, bursts=7):
    t = np.linspace(0, 1, n)
    env = np.zeros(n)
    for _ in range(bursts):
        env += rng.uniform(0.3, 1.0) * np.exp(-((t - rng.uniform(0, 1)) / rng.uniform(0.02, 0.12)) ** 2)
    jitter = np.abs(rng.normal(0, 1, n))
    jitter = np.convolve(jitter, np.ones(3) / 3, mode="same")
    env = np.clip(env, 0, 1) * (0.55 + 0.45 * jitter / (jitter.max() + 1e-9)) + 0.04
    return t, np.clip(env, 0, 1)


def spectrum(c, rng, x0, y0, x1, y1, accent="#13a89e", bars=None):
    w, h = x1 - x0, y1 - y0
    bars = bars or max(8, int(w / 7))
    bw = w / bars
    f = np.linspace(0, 1, bars)
    heights = np.clip(0.85 * np.exp(-f * 1.8) + 0.25 * np.sin(f * 9 + rng.uniform(0, 6)) ** 2
                      + rng.uniform(-0.1, 0.1, bars), 0.05, 0.98)
    for i in range(bars):
        hh = heights[i] * h * 0.9
        bx = x0 + i * bw
        top_col = "#ff5a5a" if heights[i] > 0.8 else "#ffe36b"
        c.rect(bx + bw * 0.15, y1 - hh, bx + bw * 0.85, y1, None, radius=1, shade=(top_col, accent))
        c.rect(bx + bw * 0.15, y1 - hh - max(1.5, h * 0.015) - 2, bx + bw * 0.85, y1 - hh - 2, "#ffffff", alpha=0.8)
    for gy in range(1, 5):
        c.line(x0, y0 + h * gy / 5, x1, y0 + h * gy / 5, 0.6, "#ffffff", alpha=0.08)


def audio_interface(c, rng, x0, y0, x1, y1, body="#b3262e", face="#1d1e22"):
    """Desktop USB sound card seen from the front: two inputs, gain rings, a big volume knob."""
    w, h = x1 - x0, y1 - y0
    c.shadow(x0, y0, x1, y1, radius=h * 0.12, blur_r=max(2, h * 0.1), alpha=0.6, dy=h * 0.12)
    c.rect(x0, y0, x1, y1, None, radius=h * 0.12, shade=(tuple(np.clip(rgb(body) * 1.3, 0, 1)), body))
    c.rect(x0 + h * 0.06, y0 + h * 0.06, x1 - h * 0.06, y1 - h * 0.06, face, radius=h * 0.08, alpha=0.25)
    for i in range(2):
        jx = x0 + w * (0.09 + i * 0.25)
        jy = y0 + h * 0.5
        jr = h * 0.25
        c.circle(jx, jy, jr * 1.1, "#2a2a2e")
        c.ring(jx, jy, jr * 1.1, max(0.8, h * 0.02), "#8a8d94")
        c.circle(jx, jy, jr * 0.5, "#050505")
        for k in range(3):
            a = np.pi / 2 + k * 2 * np.pi / 3
            c.circle(jx + np.cos(a) * jr * 0.72, jy - np.sin(a) * jr * 0.72, jr * 0.1, "#050505")
        gx = jx + h * 0.5
        c.ring(gx, jy, h * 0.2, max(1.0, h * 0.04), "#0a0a0a")
        lvl = rng.uniform(0.3, 0.9)
        arc(c, gx, jy, h * 0.2, max(1.0, h * 0.04), np.pi * 1.25 - lvl * np.pi * 1.5, np.pi * 1.25, "#40ff70")
        c.glow_add(gx, jy, h * 0.35, "#40ff70", 0.15)
        knob(c, gx, jy, h * 0.14, cap="#2b2c30", angle=-2.3 + lvl * 4.6)
    vx, vy = x0 + w * 0.68, y0 + h * 0.5
    knob(c, vx, vy, h * 0.3, cap="#2b2c30", angle=rng.uniform(-1, 1.5), skirt="#8a8d94")
    for i in range(3):
        led(c, x0 + w * 0.85, y0 + h * (0.3 + 0.2 * i), max(1.0, h * 0.035), ["#40ff70", "#40ff70", "#ff9a2e"][i])
    c.circle(x0 + w * 0.93, y0 + h * 0.5, h * 0.09, "#0a0a0a")
    c.ring(x0 + w * 0.93, y0 + h * 0.5, h * 0.1, max(0.8, h * 0.02), "#8a8d94")


def pcb_card(c, rng, x0, y0, x1, y1, board="#0f5e3a"):
    """Internal sound card: traces, chips, capacitors, gold contact fingers and an output bracket."""
    w, h = x1 - x0, y1 - y0
    c.shadow(x0, y0, x1, y1, radius=3, blur_r=max(2, w * 0.02), alpha=0.6, dy=h * 0.04)
    c.rect(x0, y0, x1, y1 - h * 0.1, None, radius=3, shade=(tuple(np.clip(rgb(board) * 1.25, 0, 1)), board))
    for _ in range(int(w * h / 500)):
        tx, ty = rng.uniform(x0, x1), rng.uniform(y0, y1 - h * 0.12)
        if rng.random() < 0.5:
            c.line(tx, ty, min(x1, tx + rng.uniform(5, w * 0.3)), ty, 0.8, "#c8d67a", alpha=0.25)
        else:
            c.line(tx, ty, tx, min(y1 - h * 0.12, ty + rng.uniform(5, h * 0.3)), 0.8, "#c8d67a", alpha=0.25)
    fx0 = x0 + w * 0.18
    n = max(8, int(w * 0.5 / 4))
    for i in range(n):
        fx = fx0 + i * (w * 0.55 / n)
        c.rect(fx, y1 - h * 0.1, fx + w * 0.55 / n * 0.7, y1, None, shade=("#f6d77a", "#b98a23"))
    chips = [(0.35, 0.25, 0.22, 0.3), (0.65, 0.2, 0.12, 0.16), (0.62, 0.5, 0.14, 0.14), (0.15, 0.5, 0.1, 0.12)]
    for cxr, cyr, cwr, chr_ in chips:
        cx0, cy0 = x0 + w * cxr, y0 + h * cyr
        cw, chh = w * cwr, h * chr_
        for p in range(int(cw / 3)):
            px = cx0 + 2 + p * 3
            c.line(px, cy0 - 2, px, cy0 + chh + 2, 1.0, "#c0c0c0")
        c.shadow(cx0, cy0, cx0 + cw, cy0 + chh, blur_r=2, alpha=0.5, dy=2)
        c.rect(cx0, cy0, cx0 + cw, cy0 + chh, None, radius=1, shade=("#2d2f33", "#121316"))
        c.circle(cx0 + cw * 0.15, cy0 + chh * 0.2, max(0.8, cw * 0.04), "#3c3f44")
    c.text(x0 + w * 0.46, y0 + h * 0.4, "QL-SC7", max(7, int(h * 0.06)), "#b8bcc4", font=FONT_SANS, anchor="cm")
    for i in range(6):
        cx = x0 + w * (0.82 + 0.05 * (i % 2))
        cy = y0 + h * (0.2 + 0.1 * (i // 2))
        rr = w * 0.022
        c.circle(cx + 1, cy + 2, rr, "#000000", alpha=0.4, feather=2)
        c.ball(cx, cy, rr, ["#2050c0", "#101010"][i % 2], spec=0.6)
        c.line(cx - rr * 0.5, cy, cx + rr * 0.5, cy, max(0.6, rr * 0.2), "#d0d0d0", alpha=0.7)
    c.rect(x1 - w * 0.06, y0 - h * 0.05, x1, y1 - h * 0.05, None, shade=("#d8dadf", "#8d9097"))
    for i in range(3):
        jy = y0 + h * (0.12 + 0.2 * i)
        c.circle(x1 - w * 0.03, jy, w * 0.018, ["#7ed957", "#ff8fa3", "#5db8ff"][i])
        c.circle(x1 - w * 0.03, jy, w * 0.008, "#101010")


def vu_meter(c, cx, cy, w, h, needle=0.6, face="#f3e3b5", glow="#ffb347"):
    x0, y0, x1, y1 = cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2
    c.shadow(x0, y0, x1, y1, radius=w * 0.04, blur_r=max(2, w * 0.04), alpha=0.6, dy=w * 0.03)
    c.rect(x0, y0, x1, y1, None, radius=w * 0.04, shade=("#55585e", "#1f2024"))
    m = w * 0.05
    c.rect(x0 + m, y0 + m, x1 - m, y1 - m, None, radius=w * 0.02, shade=(face, tuple(rgb(face) * 0.78)))
    c.radial_glow(cx, y1 - m, w * 0.6, glow, 0.35, power=1.5)
    px, py = cx, y1 - h * 0.08
    r = h * 0.7
    arc(c, px, py, r, max(0.8, h * 0.012), np.pi * 0.25, np.pi * 0.75, "#1a1a1a")
    arc(c, px, py, r, max(1.5, h * 0.04), np.pi * 0.25, np.pi * 0.37, "#d0281e")
    for i in range(11):
        a = np.pi * 0.75 - i * (np.pi * 0.5 / 10)
        ln = h * (0.08 if i % 2 == 0 else 0.05)
        c.line(px + np.cos(a) * r, py - np.sin(a) * r, px + np.cos(a) * (r + ln), py - np.sin(a) * (r + ln),
               max(0.7, h * 0.012), "#d0281e" if i > 7 else "#1a1a1a")
    c.text(cx, y0 + h * 0.62, "VU", max(8, int(h * 0.16)), "#1a1a1a", font=FONT_SANS_BOLD, anchor="cm")
    a = np.pi * 0.75 - needle * np.pi * 0.5
    c.line(px + 2, py + 1, px + 2 + np.cos(a) * r * 1.05, py + 1 - np.sin(a) * r * 1.05, max(0.8, h * 0.012),
           "#000000", alpha=0.25)
    c.line(px, py, px + np.cos(a) * r * 1.05, py - np.sin(a) * r * 1.05, max(0.8, h * 0.012), "#111111")
    c.rect(x0 + m, y1 - m - h * 0.12, x1 - m, y1 - m, "#2b2c30", alpha=0.9)
    c.circle(px, py, h * 0.05, "#111111")
