# SPDX-License-Identifier: MIT
"""A small anti-aliased painter over numpy arrays: shapes are signed-distance fields evaluated in their
bounding box, so edges are smooth at any size; text comes from ImageMagick as a coverage mask."""

import functools
import subprocess

import numpy as np

CONVERT = "/usr/bin/convert"
FONT_CJK = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"
FONT_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def rgb(hex_or_tuple):
    if isinstance(hex_or_tuple, str):
        v = int(hex_or_tuple.lstrip("#"), 16)
        return np.array([(v >> 16) & 255, (v >> 8) & 255, v & 255], dtype=np.float32) / 255.0
    return np.asarray(hex_or_tuple, dtype=np.float32)


def mix(a, b, t):
    return rgb(a) * (1 - t) + rgb(b) * t


def blur(arr, radius, passes=3):
    """Three box blurs approximate a Gaussian; works on HxW or HxWxC arrays, edges clamp."""
    r = int(radius)
    if r < 1:
        return arr
    out = np.asarray(arr, dtype=np.float32)
    for _ in range(passes):
        for axis in (0, 1):
            n = out.shape[axis]
            pad = [(0, 0)] * out.ndim
            pad[axis] = (r + 1, r)
            p = np.pad(out, pad, mode="edge")
            c = np.cumsum(p, axis=axis, dtype=np.float64)
            hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
            lo = np.take(c, np.arange(0, n), axis=axis)
            out = ((hi - lo) / (2 * r + 1)).astype(np.float32)
    return out


@functools.lru_cache(maxsize=None)
def _text_mask(text, size, font, stroke):
    args = [CONVERT, "-background", "black", "-fill", "white", "-font", font, "-pointsize", str(size)]
    if stroke:
        args += ["-stroke", "white", "-strokewidth", str(stroke)]
    args += ["label:" + text, "-depth", "8", "pgm:-"]
    data = subprocess.run(args, stdout=subprocess.PIPE, check=True).stdout
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    return np.frombuffer(parts[4][-w * h:], dtype=np.uint8).reshape(h, w).astype(np.float32) / 255.0


def text_mask(text, size, font=FONT_CJK, stroke=0):
    return _text_mask(text, int(size), font, stroke)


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


class Canvas:
    def __init__(self, w, h, color=(0, 0, 0)):
        self.w, self.h = w, h
        self.img = np.zeros((h, w, 3), dtype=np.float32) + rgb(color)

    # -- regions -------------------------------------------------------------

    def _box(self, x0, y0, x1, y1, grow=2):
        ix0 = max(0, int(np.floor(x0)) - grow)
        iy0 = max(0, int(np.floor(y0)) - grow)
        ix1 = min(self.w, int(np.ceil(x1)) + grow)
        iy1 = min(self.h, int(np.ceil(y1)) + grow)
        if ix0 >= ix1 or iy0 >= iy1:
            return None
        ys, xs = np.mgrid[iy0:iy1, ix0:ix1].astype(np.float32)
        return (slice(iy0, iy1), slice(ix0, ix1)), xs + 0.5, ys + 0.5

    def paint(self, region, cov, color, alpha=1.0):
        """Blends `color` (RGB or an array shaped like the region) with coverage `cov` in `region`."""
        a = (np.clip(cov, 0, 1) * alpha)[..., None]
        col = color if isinstance(color, np.ndarray) and color.ndim == 3 else rgb(color)
        self.img[region] = self.img[region] * (1 - a) + col * a

    def paint_full(self, cov, color, alpha=1.0):
        self.paint((slice(0, self.h), slice(0, self.w)), cov, color, alpha)

    def grid(self):
        ys, xs = np.mgrid[0:self.h, 0:self.w].astype(np.float32)
        return xs + 0.5, ys + 0.5

    # -- fills ---------------------------------------------------------------

    def vgradient(self, stops, y0=0, y1=None):
        """Vertical gradient over the whole canvas from a list of (position 0..1, colour)."""
        y1 = self.h if y1 is None else y1
        t = np.clip((np.arange(self.h, dtype=np.float32) + 0.5 - y0) / max(1, y1 - y0), 0, 1)
        cols = np.stack([np.interp(t, [s[0] for s in stops], [rgb(s[1])[c] for s in stops]) for c in range(3)], -1)
        self.img[:] = cols[:, None, :]

    def radial_glow(self, cx, cy, r, color, alpha=1.0, power=2.0):
        found = self._box(cx - r, cy - r, cx + r, cy + r)
        if found:
            reg, xs, ys = found
            d = np.sqrt((xs - cx) ** 2 + (ys - cy) ** 2) / r
            self.paint(reg, np.clip(1 - d, 0, 1) ** power, color, alpha)

    def glow_add(self, cx, cy, r, color, strength=1.0, power=2.0):
        """Additive light (lamps, LEDs, lens flares)."""
        found = self._box(cx - r, cy - r, cx + r, cy + r)
        if found:
            reg, xs, ys = found
            d = np.sqrt((xs - cx) ** 2 + (ys - cy) ** 2) / r
            self.img[reg] += (np.clip(1 - d, 0, 1) ** power * strength)[..., None] * rgb(color)

    # -- shapes --------------------------------------------------------------

    def rect_cov(self, x0, y0, x1, y1, radius=0.0, feather=1.0):
        found = self._box(x0, y0, x1, y1, grow=int(feather) + 2)
        if not found:
            return None, None
        reg, xs, ys = found
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius
        qx, qy = np.abs(xs - cx) - hx, np.abs(ys - cy) - hy
        d = np.sqrt(np.maximum(qx, 0) ** 2 + np.maximum(qy, 0) ** 2) + np.minimum(np.maximum(qx, qy), 0) - radius
        return reg, np.clip(0.5 - d / feather, 0, 1)

    def rect(self, x0, y0, x1, y1, color, radius=0.0, alpha=1.0, feather=1.0, shade=None):
        """Rounded rectangle; `shade` = (top colour, bottom colour) paints a vertical gradient inside."""
        reg, cov = self.rect_cov(x0, y0, x1, y1, radius, feather)
        if reg is None:
            return
        if shade is not None:
            ys = np.arange(reg[0].start, reg[0].stop, dtype=np.float32) + 0.5
            t = np.clip((ys - y0) / max(1e-3, y1 - y0), 0, 1)[:, None, None]
            color = np.broadcast_to(rgb(shade[0]) * (1 - t) + rgb(shade[1]) * t, cov.shape + (3,))
        self.paint(reg, cov, color, alpha)

    def shadow(self, x0, y0, x1, y1, radius=0.0, blur_r=6, alpha=0.5, dx=0, dy=4, color=(0, 0, 0)):
        g = blur_r * 3
        found = self._box(x0 + dx - g, y0 + dy - g, x1 + dx + g, y1 + dy + g)
        if not found:
            return
        reg, xs, ys = found
        cx, cy = (x0 + x1) / 2 + dx, (y0 + y1) / 2 + dy
        hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius
        qx, qy = np.abs(xs - cx) - hx, np.abs(ys - cy) - hy
        d = np.sqrt(np.maximum(qx, 0) ** 2 + np.maximum(qy, 0) ** 2) + np.minimum(np.maximum(qx, qy), 0) - radius
        cov = np.clip(0.5 - d / (blur_r * 1.5), 0, 1) ** 1.5
        self.paint(reg, cov, color, alpha)

    def ellipse_cov(self, cx, cy, rx, ry, feather=1.0):
        found = self._box(cx - rx, cy - ry, cx + rx, cy + ry, grow=int(feather) + 2)
        if not found:
            return None, None, None, None
        reg, xs, ys = found
        k = np.sqrt(((xs - cx) / rx) ** 2 + ((ys - cy) / ry) ** 2)
        d = (k - 1) * min(rx, ry)
        return reg, np.clip(0.5 - d / feather, 0, 1), xs, ys

    def circle(self, cx, cy, r, color, alpha=1.0, feather=1.0):
        self.ellipse(cx, cy, r, r, color, alpha, feather)

    def ellipse(self, cx, cy, rx, ry, color, alpha=1.0, feather=1.0):
        reg, cov, _, _ = self.ellipse_cov(cx, cy, rx, ry, feather)
        if reg is not None:
            self.paint(reg, cov, color, alpha)

    def ring(self, cx, cy, r, width, color, alpha=1.0):
        found = self._box(cx - r - width, cy - r - width, cx + r + width, cy + r + width)
        if found:
            reg, xs, ys = found
            d = np.abs(np.sqrt((xs - cx) ** 2 + (ys - cy) ** 2) - r) - width / 2
            self.paint(reg, np.clip(0.5 - d, 0, 1), color, alpha)

    def ball(self, cx, cy, r, color, light=(-0.4, -0.5), spec=0.5, alpha=1.0):
        """A shaded sphere or dome (knob caps, microphone grilles, LEDs)."""
        reg, cov, xs, ys = self.ellipse_cov(cx, cy, r, r)
        if reg is None:
            return
        nx, ny = (xs - cx) / r, (ys - cy) / r
        nz = np.sqrt(np.clip(1 - nx * nx - ny * ny, 0, 1))
        lx, ly = light
        lz = np.sqrt(max(0.0, 1 - lx * lx - ly * ly))
        diffuse = np.clip(nx * lx + ny * ly + nz * lz, 0, 1)
        shade = (0.35 + 0.75 * diffuse)[..., None] * rgb(color)
        hl = np.clip(diffuse, 0, 1) ** 24 * spec
        self.paint(reg, cov, shade + hl[..., None], alpha)

    def line(self, x0, y0, x1, y1, width, color, alpha=1.0):
        w2 = width / 2
        found = self._box(min(x0, x1) - w2, min(y0, y1) - w2, max(x0, x1) + w2, max(y0, y1) + w2)
        if not found:
            return
        reg, xs, ys = found
        dx, dy = x1 - x0, y1 - y0
        ll = dx * dx + dy * dy
        t = np.clip(((xs - x0) * dx + (ys - y0) * dy) / ll, 0, 1) if ll > 0 else 0
        d = np.sqrt((xs - x0 - t * dx) ** 2 + (ys - y0 - t * dy) ** 2) - w2
        self.paint(reg, np.clip(0.5 - d, 0, 1), color, alpha)

    def curve(self, x0, x1, fn, width, color, alpha=1.0, y_lo=None, y_hi=None):
        """Plots y = fn(x) between columns x0 and x1 as a stroke of `width` (waveforms, spectra)."""
        xs = np.arange(int(x0), int(x1), dtype=np.float32) + 0.5
        if len(xs) == 0:
            return
        ys = fn(xs)
        lo = ys.min() - width if y_lo is None else y_lo
        hi = ys.max() + width if y_hi is None else y_hi
        found = self._box(x0, lo, x1, hi, grow=0)
        if not found:
            return
        reg, gx, gy = found
        cols = gx[0]
        fy = fn(cols)
        fs = np.gradient(fy) if len(cols) > 1 else np.zeros_like(fy)
        d = np.abs(gy - fy[None, :]) / np.sqrt(1 + fs[None, :] ** 2) - width / 2
        self.paint(reg, np.clip(0.5 - d, 0, 1), color, alpha)

    def polygon(self, pts, color, alpha=1.0):
        """Filled polygon by even-odd rule with 4x vertical supersampling for smooth edges."""
        pts = np.asarray(pts, dtype=np.float32)
        found = self._box(pts[:, 0].min(), pts[:, 1].min(), pts[:, 0].max(), pts[:, 1].max())
        if not found:
            return
        reg, xs, ys = found
        cov = np.zeros_like(xs)
        for off in (-0.375, -0.125, 0.125, 0.375):
            for offx in (-0.25, 0.25):
                px, py = xs + offx, ys + off
                inside = np.zeros(xs.shape, dtype=bool)
                j = len(pts) - 1
                for i in range(len(pts)):
                    xi, yi = pts[i]
                    xj, yj = pts[j]
                    cond = (yi > py) != (yj > py)
                    with np.errstate(divide="ignore", invalid="ignore"):
                        xint = (xj - xi) * (py - yi) / (yj - yi + 1e-12) + xi
                    inside ^= cond & (px < xint)
                    j = i
                cov += inside
        self.paint(reg, cov / 8.0, color, alpha)

    def text(self, x, y, text, size, color, font=FONT_CJK, stroke=0, anchor="lt", alpha=1.0, shadow=None):
        """Draws text with its box anchored at (x, y): anchor letters l/c/r then t/m/b."""
        m = text_mask(text, size, font, stroke)
        h, w = m.shape
        ox = {"l": 0, "c": w / 2, "r": w}[anchor[0]]
        oy = {"t": 0, "m": h / 2, "b": h}[anchor[1]]
        x0, y0 = int(round(x - ox)), int(round(y - oy))
        if shadow is not None:
            sx, sy, sr, sa = shadow
            padded = np.pad(m, sr * 3 + 2)
            soft = blur(padded, sr) if sr > 0 else padded
            self._mask_at(x0 + sx - sr * 3 - 2, y0 + sy - sr * 3 - 2, soft, (0, 0, 0), sa)
        self._mask_at(x0, y0, m, color, alpha)
        return w, h

    def _mask_at(self, x0, y0, m, color, alpha):
        h, w = m.shape
        ax0, ay0 = max(0, x0), max(0, y0)
        ax1, ay1 = min(self.w, x0 + w), min(self.h, y0 + h)
        if ax0 >= ax1 or ay0 >= ay1:
            return
        sub = m[ay0 - y0:ay1 - y0, ax0 - x0:ax1 - x0]
        if isinstance(color, np.ndarray) and color.ndim == 3:
            color = color[ay0:ay1, ax0:ax1]
        self.paint((slice(ay0, ay1), slice(ax0, ax1)), sub, color, alpha)

    # -- finishing -----------------------------------------------------------

    def vignette(self, strength=0.35, power=2.2):
        xs, ys = self.grid()
        d = np.sqrt(((xs / self.w - 0.5) * 2) ** 2 + ((ys / self.h - 0.5) * 2) ** 2) / np.sqrt(2)
        self.img *= (1 - strength * d ** power)[..., None]

    def grain(self, rng, amount=0.012):
        """Fine sensor-like noise: keeps flat areas from looking computer-drawn."""
        n = rng.normal(0, amount, (self.h, self.w, 1)).astype(np.float32)
        self.img += n + rng.normal(0, amount * 0.4, (self.h, self.w, 3)).astype(np.float32)

    def bloom(self, threshold=0.8, radius=8, strength=0.5):
        bright = np.clip(self.img - threshold, 0, None)
        self.img += blur(bright, radius) * strength

    def result(self):
        return np.clip(self.img, 0, 1)
