# SPDX-License-Identifier: MIT
"""Small numpy toolkit for the clip recipes: noises, envelopes, oscillators, filters, a synthetic reverb,
an event timeline, resampling, loudness and a peak limiter.

Signals are float arrays at the working rate SR: mono is shape (n,), stereo (2, n). Recursive filters are
avoided on purpose (numpy cannot run them fast); filtering is done on the spectrum instead, either once for
the whole signal or frame by frame where the response moves.
"""

import numpy as np

SR = 44100


def set_rate(rate):
    global SR
    SR = rate


def n_of(seconds):
    return max(1, int(round(seconds * SR)))


def t_of(seconds):
    return np.arange(n_of(seconds)) / SR


# ------------------------------------------------------------------------------------------- noises

def white(seconds, rng):
    return rng.standard_normal(n_of(seconds))


def _shaped(seconds, rng, power):
    n = n_of(seconds)
    spec = np.fft.rfft(rng.standard_normal(n))
    f = np.fft.rfftfreq(n, 1 / SR)
    f[0] = f[1]
    y = np.fft.irfft(spec / f ** power, n)
    return y / (np.std(y) + 1e-12)


def pink(seconds, rng):
    return _shaped(seconds, rng, 0.5)


def brown(seconds, rng):
    return _shaped(seconds, rng, 1.0)


# ------------------------------------------------------------------------------------------- envelopes

def env(seconds, points, curve=1.0):
    """Piecewise-linear envelope through (time, level) points; curve > 1 bends the segments downward."""
    t = t_of(seconds)
    ts, vs = zip(*points)
    e = np.interp(t, ts, vs)
    return e ** curve if curve != 1.0 else e


def adsr(seconds, a=0.01, d=0.1, s=0.7, r=0.1):
    r = min(r, seconds * 0.5)
    return env(seconds, [(0, 0), (a, 1), (a + d, s), (max(a + d, seconds - r), s), (seconds, 0)])


def decay(seconds, tau, attack=0.002):
    t = t_of(seconds)
    return np.minimum(t / attack, 1.0) * np.exp(-t / tau) if attack > 0 else np.exp(-t / tau)


def fade(x, fade_in=0.005, fade_out=0.02):
    x = np.array(x, dtype=float)
    n = x.shape[-1]
    a, b = min(n, n_of(fade_in)), min(n, n_of(fade_out))
    x[..., :a] *= np.linspace(0, 1, a)
    x[..., n - b:] *= np.linspace(1, 0, b)
    return x


def smooth_random(seconds, rng, rate_hz, depth=1.0):
    """Slowly wandering values around 0 (cubic-free: linear interpolation of random points)."""
    n = n_of(seconds)
    k = max(2, int(seconds * rate_hz) + 2)
    pts = rng.uniform(-depth, depth, k)
    return np.interp(np.linspace(0, k - 1, n), np.arange(k), pts)


# ------------------------------------------------------------------------------------------- oscillators

def phase_of(freq, seconds=None):
    """Running phase (radians) of a frequency that may change per sample."""
    if np.isscalar(freq):
        return 2 * np.pi * freq * t_of(seconds)
    return 2 * np.pi * np.cumsum(freq) / SR


def sine(freq, seconds=None, phase0=0.0):
    return np.sin(phase_of(freq, seconds) + phase0)


def harmonic(freq, seconds=None, amps=None, shape="saw", top=None):
    """Band-limited additive tone: harmonics above the top frequency (or Nyquist) are left out per sample."""
    ph = phase_of(freq, seconds)
    f = np.full_like(ph, freq) if np.isscalar(freq) else np.asarray(freq, dtype=float)
    top = min(top or SR * 0.45, SR * 0.45)
    kmax = int(top / max(1.0, float(np.min(f)))) + 1
    out = np.zeros_like(ph)
    for k in range(1, kmax + 1):
        if amps is not None:
            if k > len(amps):
                break
            a = amps[k - 1]
        elif shape == "saw":
            a = 1.0 / k
        elif shape == "square":
            a = (1.0 / k) if k % 2 else 0.0
        elif shape == "tri":
            a = (1.0 / k ** 2) * (1 if k % 4 == 1 else -1) if k % 2 else 0.0
        else:
            raise ValueError(shape)
        if a == 0.0:
            continue
        # fade each harmonic out near the top rather than cutting it, so a moving pitch does not click
        out += a * np.sin(k * ph) * np.clip((top - k * f) / (0.15 * top), 0, 1)
    return out


# ------------------------------------------------------------------------------------------- filters

def _freqs(n):
    return np.fft.rfftfreq(n, 1 / SR)


def spectral(x, gain):
    """Filter by a zero-phase magnitude response gain(freqs)."""
    x = np.asarray(x, dtype=float)
    n = x.shape[-1]
    pad = 1 << int(np.ceil(np.log2(n + 1024)))
    spec = np.fft.rfft(x, pad)
    g = gain(_freqs(pad))
    return np.fft.irfft(spec * g, pad)[..., :n]


def lowpass(x, fc, order=2):
    return spectral(x, lambda f: 1 / np.sqrt(1 + (f / fc) ** (2 * order)))


def highpass(x, fc, order=2):
    return spectral(x, lambda f: 1 / np.sqrt(1 + (fc / np.maximum(f, 1e-3)) ** (2 * order)))


def bandpass(x, lo, hi, order=2):
    return spectral(x, lambda f: 1 / np.sqrt(1 + (f / hi) ** (2 * order))
                    / np.sqrt(1 + (lo / np.maximum(f, 1e-3)) ** (2 * order)))


def resonance(f, centre, width):
    """Lorentzian peak with height 1 at centre and half height at centre +- width / 2."""
    return 1.0 / (1.0 + ((f - centre) / (width / 2.0)) ** 2)


def peaks(x, bands):
    """Sum of resonant bands [(centre, width, gain), ...]."""
    return spectral(x, lambda f: sum(g * resonance(f, c, w) for c, w, g in bands))


def moving_filter(x, gain_at, frame=1024, hop=256):
    """Filter whose response moves in time: gain_at(times as a column, freqs as a row) -> magnitudes that
    broadcast to (frames, bins); applied frame by frame with overlap-add."""
    x = np.asarray(x, dtype=float)
    if x.ndim == 2:
        return np.vstack([moving_filter(c, gain_at, frame, hop) for c in x])
    n = len(x)
    padded = np.concatenate([np.zeros(frame), x, np.zeros(frame + hop)])
    win = np.hanning(frame + 1)[:-1]
    count = (len(padded) - frame) // hop
    idx = np.arange(frame)[None, :] + hop * np.arange(count)[:, None]
    spec = np.fft.rfft(padded[idx] * win, axis=1)
    times = (np.arange(count) * hop + frame / 2 - frame) / SR
    f = _freqs(frame)
    g = np.broadcast_to(gain_at(times[:, None], f[None, :]), spec.shape)
    frames = np.fft.irfft(spec * g, frame, axis=1) * win
    out = np.zeros(len(padded))
    norm = np.zeros(len(padded))
    np.add.at(out, idx, frames)
    np.add.at(norm, idx, np.broadcast_to(win ** 2, frames.shape))
    out /= np.maximum(norm, 1e-3)
    return out[frame:frame + n]


def convolve(x, h):
    x = np.asarray(x, dtype=float)
    n = x.shape[-1] + h.shape[-1] - 1
    size = 1 << int(np.ceil(np.log2(n)))
    return np.fft.irfft(np.fft.rfft(x, size) * np.fft.rfft(h, size), size)[..., :n]


def reverb(x, seconds=1.2, mix=0.25, seed=7, bright=6000.0, pre=0.015):
    """Synthetic room: exponentially decaying noise tails, one per channel so stereo spreads.

    Returns a stereo signal as long as the input (the tail is cut; recipes leave room for it).
    """
    x = np.asarray(x, dtype=float)
    dry = np.vstack([x, x]) if x.ndim == 1 else x
    rng = np.random.default_rng(seed)
    n = x.shape[-1]
    wet = np.zeros_like(dry)
    for ch in range(2):
        tail = rng.standard_normal(n_of(seconds)) * np.exp(-6.9 * t_of(seconds) / seconds)
        tail = lowpass(tail, bright, 1)
        ir = np.concatenate([np.zeros(n_of(pre)), tail])
        ir /= np.sqrt(np.sum(ir ** 2))
        wet[ch] = convolve(dry[ch], ir)[:n]
    return (1 - mix) * dry + mix * wet


# ------------------------------------------------------------------------------------------- stereo, mixing

def pan(x, position):
    """Constant-power pan of a mono signal, position -1 (left) .. 1 (right)."""
    a = (position + 1) * np.pi / 4
    return np.vstack([np.cos(a) * x, np.sin(a) * x]) * np.sqrt(2)


def to_mono(x):
    return x if x.ndim == 1 else x.mean(axis=0)


class Timeline:
    """A mix bus of fixed length: events are added at a time with a gain and a pan (or as stereo)."""

    def __init__(self, seconds, stereo=True):
        self.n = n_of(seconds)
        self.out = np.zeros((2, self.n) if stereo else self.n)

    def add(self, at, sig, gain=1.0, position=0.0):
        start = int(round(at * SR))
        if start >= self.n:
            return
        sig = np.asarray(sig, dtype=float) * gain
        if self.out.ndim == 2 and sig.ndim == 1:
            sig = pan(sig, position)
        elif self.out.ndim == 1 and sig.ndim == 2:
            sig = sig.mean(axis=0)
        if start < 0:
            sig = sig[..., -start:]
            start = 0
        m = min(sig.shape[-1], self.n - start)
        self.out[..., start:start + m] += sig[..., :m]


# ------------------------------------------------------------------------------------------- rates, levels

def resample(x, rate_in, rate_out):
    """Band-limited resampling by the spectrum (exact for the whole signal at once)."""
    if rate_in == rate_out:
        return x
    x = np.asarray(x, dtype=float)
    n = x.shape[-1]
    m = int(round(n * rate_out / rate_in))
    spec = np.fft.rfft(x)
    k = m // 2 + 1
    if k <= spec.shape[-1]:
        spec = spec[..., :k]
        # a gentle roll-off below the new Nyquist keeps the cut from ringing
        f = np.linspace(0, 1, k)
        spec = spec * np.where(f > 0.92, np.cos((f - 0.92) / 0.08 * np.pi / 2) ** 2, 1.0)
    else:
        spec = np.concatenate([spec, np.zeros(spec.shape[:-1] + (k - spec.shape[-1],))], axis=-1)
    return np.fft.irfft(spec, m) * (m / n)


def _k_weighting(f, rate):
    """Magnitude of the loudness meters' K filter (a +4 dB high shelf and a 38 Hz high pass), from the two
    standard biquads redesigned for this sample rate."""
    z = np.exp(-2j * np.pi * f / rate)

    def biquad(b0, b1, b2, a1, a2):
        return np.abs((b0 + b1 * z + b2 * z * z) / (1 + a1 * z + a2 * z * z))
    k = np.tan(np.pi * 1681.9744509555319 / rate)
    q = 0.7071752369554193
    vh = 10 ** (3.99984385397 / 20)
    vb = vh ** 0.499666774155
    a0 = 1 + k / q + k * k
    shelf = biquad((vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                   2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    k = np.tan(np.pi * 38.13547087613982 / rate)
    q = 0.5003270373253953
    a0 = 1 + k / q + k * k
    highpass = biquad(1.0, -2.0, 1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    return shelf * highpass


def k_weighted(x, rate):
    x = np.atleast_2d(np.asarray(x, dtype=float))
    n = x.shape[-1]
    pad = 1 << int(np.ceil(np.log2(n + 1)))
    f = np.fft.rfftfreq(pad, 1 / rate)
    return np.fft.irfft(np.fft.rfft(x, pad) * _k_weighting(f, rate), pad)[..., :n]


def gated_loudness(y, rate):
    """Integrated loudness of an already K-weighted signal: 400 ms blocks at 75 % overlap, absolute gate at
    -70 LUFS, relative gate 10 LU below the ungated mean."""
    y = np.atleast_2d(y)
    n = y.shape[-1]
    block, hop = int(0.4 * rate), int(0.1 * rate)
    power = np.sum(y ** 2, axis=0)
    csum = np.concatenate([[0.0], np.cumsum(power)])
    if n < block:
        means = np.array([csum[n] / max(n, 1)])
    else:
        starts = np.arange(0, n - block + 1, hop)
        means = (csum[starts + block] - csum[starts]) / block
    lk = -0.691 + 10 * np.log10(np.maximum(means, 1e-20))
    gated = means[lk > -70]
    if len(gated) == 0:
        return -70.0
    rel = -0.691 + 10 * np.log10(np.mean(gated)) - 10
    gated = means[(lk > -70) & (lk > rel)]
    return float(-0.691 + 10 * np.log10(np.mean(gated)))


def loudness(x, rate):
    """Integrated loudness in LUFS."""
    return gated_loudness(k_weighted(x, rate), rate)


def limiter_gain(x, ceiling, rate, release=0.06, lookahead=0.004):
    """Per-sample gain (at most 1) that keeps x below ceiling: it drops ahead of peaks and recovers smoothly."""
    peak = np.max(np.abs(np.atleast_2d(x)), axis=0)
    block = max(1, int(lookahead * rate))
    nb = (len(peak) + block - 1) // block
    bp = np.zeros(nb * block)
    bp[:len(peak)] = peak
    bp = bp.reshape(nb, block).max(axis=1)
    need = np.minimum(1.0, ceiling / np.maximum(bp, 1e-12))
    # the gain must already be down one block early and stay down one block late
    need = np.minimum(need, np.concatenate([need[1:], [1.0]]))
    need = np.minimum(need, np.concatenate([[1.0], need[:-1]]))
    coeff = np.exp(-block / (release * rate))
    g = np.empty(nb)
    cur = 1.0
    for i, want in enumerate(need.tolist()):
        cur = want if want < cur else want + (cur - want) * coeff
        g[i] = cur
    centres = (np.arange(nb) + 0.5) * block
    gain = np.interp(np.arange(len(peak)), centres, g)
    return np.minimum(gain, ceiling / np.maximum(peak, 1e-12))  # whatever the interpolation missed


def limit(x, ceiling, rate):
    return np.asarray(x, dtype=float) * limiter_gain(x, ceiling, rate)


def normalise(x, rate, target_lufs, ceiling_db):
    """Scale to the target loudness with peaks limited to the ceiling. Limiting lowers loudness, so the level
    is raised again until both hold; the K filter is applied once and the limiter's slow gain after it."""
    x = np.asarray(x, dtype=float)
    ceiling = 10 ** (ceiling_db / 20)
    k = k_weighted(x, rate)
    level = 10 ** ((target_lufs - gated_loudness(k, rate)) / 20)
    for _ in range(12):
        gain = limiter_gain(x * level, ceiling, rate)
        now = gated_loudness(k * (level * gain), rate)
        if abs(now - target_lufs) < 0.1:
            break
        level *= 10 ** ((target_lufs - now) / 20)
    return x * level * limiter_gain(x * level, ceiling, rate)
