# SPDX-License-Identifier: MIT
"""Sound-effect building blocks: clapping crowds, shots, sirens, engines, weather, glass, metal, water."""

import numpy as np

import audio_dsp as dsp


def _norm(x):
    return x / (np.max(np.abs(x)) + 1e-9)


def burst(rng, seconds, lo, hi, tau, attack=0.0005):
    """Band-limited noise that starts at once and dies away with time constant tau."""
    x = dsp.bandpass(dsp.white(seconds, rng), lo, hi, 2)
    return _norm(x) * dsp.decay(seconds, tau, attack)


def whoosh(rng, seconds, lo=300, hi=3000, peak=0.6, up=True):
    """Air rushing past: a noise band whose centre sweeps while the level swells and falls."""
    x = dsp.white(seconds, rng)
    a, b = (lo, hi) if up else (hi, lo)

    def gain(t, f):
        centre = a * (b / a) ** np.clip(t / seconds, 0, 1)
        return dsp.resonance(f, centre, centre * 0.8)
    y = dsp.moving_filter(x, gain)
    return _norm(y) * dsp.env(seconds, [(0, 0), (seconds * peak, 1), (seconds, 0)], curve=1.5)


# ---------------------------------------------------------------------------------------------- applause

def applause(rng, seconds, clappers, rate=(3.5, 6.0), level=None, groups=12, bright=1.0, room=0.25):
    """Many independent clappers: each keeps its own tempo and hand shape and has its place in the room.

    level: optional per-sample envelope for the whole crowd (entries and exits are per clapper anyway).
    """
    n = dsp.n_of(seconds)
    kernels = []
    for g in range(groups):
        centre = rng.uniform(700, 2600) * bright
        d = 0.03
        k = dsp.peaks(dsp.white(d, rng), [(centre, centre * 0.7, 1.0), (centre * 2.2, centre, 0.4)])
        kernels.append(_norm(k) * dsp.decay(d, rng.uniform(0.004, 0.009), 0.0003))
    pulses = np.zeros((groups, 2, n))
    for c in range(clappers):
        g = c % groups
        r = rng.uniform(*rate)
        start = rng.uniform(0, 0.35)
        stop = seconds - rng.uniform(0.0, 0.6)
        times = np.arange(start, stop, 1 / r) + rng.normal(0, 0.012, len(np.arange(start, stop, 1 / r)))
        times = times[(times >= 0) & (times < seconds)]
        amp = rng.uniform(0.4, 1.0) * rng.uniform(0.75, 1.0, len(times))
        # a clapper's last claps tail off
        amp *= np.clip((stop - times) / 0.5, 0.2, 1.0)
        p = rng.uniform(-1, 1)
        a = (p + 1) * np.pi / 4
        idx = (times * dsp.SR).astype(int)
        np.add.at(pulses[g, 0], idx, amp * np.cos(a))
        np.add.at(pulses[g, 1], idx, amp * np.sin(a))
    out = np.zeros((2, n))
    for g in range(groups):
        out += dsp.convolve(pulses[g], kernels[g][None, :])[:, :n]
    if level is not None:
        out *= level
    return dsp.reverb(out, 1.0, room, seed=int(rng.integers(1 << 30)))


def whistle(rng, seconds, f=2600):
    """A crowd member's two-finger whistle: a pure tone that scoops up and slides down."""
    t = dsp.t_of(seconds)
    fr = f * (0.85 + 0.15 * np.minimum(t / 0.08, 1)) * (1 - 0.08 * np.clip((t - seconds * 0.6) / (seconds * 0.4), 0, 1))
    tone = np.sin(2 * np.pi * np.cumsum(fr) / dsp.SR)
    air = dsp.bandpass(dsp.white(seconds, rng), f * 0.8, f * 1.3) * 0.1
    return (tone + _norm(air) * 0.1) * dsp.adsr(seconds, 0.03, 0.05, 0.9, 0.1)


# ---------------------------------------------------------------------------------------------- shots

def gunshot(rng, size=1.0, distance=0.0, tail=1.2):
    """Crack, blast of noise, low boom; distance dulls the crack and adds delay to the room."""
    seconds = 0.6 + tail
    t = dsp.t_of(seconds)
    crack = dsp.highpass(dsp.white(seconds, rng), 1500, 2) * np.exp(-t / 0.0025)
    blast = dsp.lowpass(dsp.white(seconds, rng), 2500 / (1 + 2 * distance), 2) * np.exp(-t / (0.05 * size))
    boom_f = 55 + 30 * np.exp(-t / 0.05)
    boom = np.sin(2 * np.pi * np.cumsum(boom_f) / dsp.SR) * np.exp(-t / (0.12 * size)) * np.minimum(t / 0.002, 1)
    x = (_norm(crack) * (1.0 - 0.7 * distance) + _norm(blast) * 0.8 + boom * 0.7 * size)
    # the tail is the shot coming back from walls
    echo = dsp.lowpass(dsp.white(seconds, rng), 1800, 1) * np.exp(-t / (0.25 * tail)) * np.minimum(t / 0.03, 1)
    die = dsp.env(seconds, [(0, 1), (seconds * 0.5, 1), (seconds, 0)])
    return (x * (1 - 0.5 * distance) + _norm(echo) * 0.12 * (1 + distance)) * die


def casing(rng):
    """A spent shell landing and bouncing on a hard floor."""
    seconds = 0.5
    out = dsp.Timeline(seconds, stereo=False)
    at = 0.0
    for i in range(3):
        t = dsp.t_of(0.12)
        ring = sum(np.sin(2 * np.pi * f * t) for f in rng.uniform(3500, 9000, 3)) * np.exp(-t / 0.025)
        out.add(at, ring, 0.25 * 0.6 ** i)
        at += 0.09 * 0.7 ** i + rng.uniform(0.0, 0.03)
    return out.out


def ricochet(rng, seconds=0.5):
    t = dsp.t_of(seconds)
    f = 3200 * np.exp(-t / 0.6) + 800
    return np.sin(2 * np.pi * np.cumsum(f) / dsp.SR) * dsp.env(seconds, [(0, 0), (0.02, 1), (seconds, 0)]) * 0.25


def whip(rng):
    """Swish of the lash, then the crack as its tip goes faster than sound."""
    out = dsp.Timeline(0.6, stereo=False)
    out.add(0, whoosh(rng, 0.22, 600, 5000), 0.35)
    t = dsp.t_of(0.3)
    crack = dsp.highpass(dsp.white(0.3, rng), 2500, 2) * np.exp(-t / 0.006)
    out.add(0.21, _norm(crack) + burst(rng, 0.3, 200, 1500, 0.02) * 0.3)
    return out.out


def punch(rng, weight=1.0):
    """A blow on a body: a dull low thump with a slap of cloth and skin on top."""
    seconds = 0.35
    t = dsp.t_of(seconds)
    f = 70 + 90 * np.exp(-t / 0.02)
    thump = np.sin(2 * np.pi * np.cumsum(f) / dsp.SR) * np.exp(-t / 0.07) * weight
    slap = burst(rng, seconds, 600, 5000, 0.012) * 0.6
    return thump + slap


def slap(rng):
    seconds = 0.25
    return burst(rng, seconds, 1000, 8000, 0.01) + burst(rng, seconds, 200, 900, 0.03) * 0.4


# ---------------------------------------------------------------------------------------------- sirens, horns

def horn_tone(freq, seconds, brightness=1.0):
    """A tone through a small horn speaker: odd-heavy harmonics with a honky resonance."""
    k = np.arange(1, 20)
    amps = (1.0 / k) * np.where(k % 2, 1.0, 0.45) * (1 + 1.5 * dsp.resonance(k * 900, 1800 * brightness, 1500))
    return dsp.harmonic(freq, seconds, amps=list(amps), top=9000)


def siren_wail(seconds, lo, hi, period, phase=0.0):
    t = dsp.t_of(seconds)
    s = 0.5 - 0.5 * np.cos(2 * np.pi * (t / period + phase))
    return lo + (hi - lo) * s ** 0.8


def siren_yelp(seconds, lo, hi, rate):
    t = dsp.t_of(seconds)
    saw = (t * rate) % 1.0
    return lo + (hi - lo) * saw ** 0.6


def doppler(x, seconds, pass_at, speed=20.0, closest=8.0):
    """A source passing a listener: pitch drop through a varying delay, level and pan following distance."""
    t = dsp.t_of(seconds)
    d = np.sqrt(closest ** 2 + (speed * (t - pass_at)) ** 2)
    delay = d / 343.0
    src_t = t - delay
    mono = x if x.ndim == 1 else x.mean(axis=0)
    y = np.interp(src_t * dsp.SR, np.arange(len(mono)), mono, left=0, right=0)
    y = y * (closest / d)
    side = np.clip(speed * (t - pass_at) / (closest * 3), -0.7, 0.7)  # never wholly in one ear
    a = (side + 1) * np.pi / 4
    return np.vstack([np.cos(a) * y, np.sin(a) * y]) * np.sqrt(2)


def pipe_chord(rng, seconds, freqs, breath=0.08, attack=0.05):
    """Whistle or air horn: a few detuned pipes sounding together, with breath noise."""
    out = 0
    for f in freqs:
        wob = 1 + 0.003 * dsp.smooth_random(seconds, rng, 6)
        out = out + dsp.harmonic(f * wob, amps=[1, 0.5, 0.3, 0.15, 0.08, 0.05], top=9000)
    air = dsp.bandpass(dsp.white(seconds, rng), 800, 5000)
    return _norm(out) + _norm(air) * breath


# ---------------------------------------------------------------------------------------------- engines

def engine(rng, seconds, rpm, cylinders=4, rough=0.3, bright=1.0):
    """Combustion pulses at the firing rate, through an exhaust resonance; rpm is a per-sample array."""
    fire = rpm / 60.0 * cylinders / 2.0
    ph = np.cumsum(fire) / dsp.SR
    frac = ph % 1.0
    jitter = 1 + rough * dsp.lowpass(rng.standard_normal(len(frac)), 60, 1) * 3
    pulse = np.exp(-frac / 0.12) * jitter
    noise = dsp.white(seconds, rng)[:len(pulse)] * pulse * 0.5
    x = pulse - np.mean(pulse) + noise
    y = dsp.peaks(x, [(120 * bright, 150, 1.0), (350 * bright, 300, 0.6), (900 * bright, 800, 0.3),
                      (2500 * bright, 2000, 0.08)])
    return _norm(y)


# ---------------------------------------------------------------------------------------------- weather, water

def drops(rng, seconds, per_second, lo=1500, hi=5000, level=1.0, spread=1.0):
    """Many small drops: each a short upward chirp (an air bubble's resonance) or a tick."""
    bus = dsp.Timeline(seconds)
    count = int(per_second * seconds)
    d = 0.03
    t = dsp.t_of(d)
    kinds = []
    for _ in range(24):
        f0 = rng.uniform(lo, hi)
        chirp = np.sin(2 * np.pi * np.cumsum(f0 * (1 + 0.8 * t / d)) / dsp.SR) * np.exp(-t / 0.006)
        kinds.append(chirp)
    for _ in range(count):
        bus.add(rng.uniform(0, seconds), kinds[int(rng.integers(len(kinds)))], level * rng.uniform(0.05, 0.3),
                rng.uniform(-spread, spread))
    return bus.out


def rain_wash(rng, seconds, level=1.0):
    """The steady hiss of rain on every surface, wandering slowly."""
    x = np.vstack([dsp.pink(seconds, rng), dsp.pink(seconds, rng)])
    x = dsp.bandpass(x, 400, 9000, 1)
    swell = 1 + 0.25 * dsp.smooth_random(seconds, rng, 0.6)
    return x / (np.std(x) * 4) * swell * level


def thunder(rng, seconds, at=0.0, near=1.0):
    """A tearing crack, crackle, then a low rumble that rolls in a few swells as far parts of the bolt arrive."""
    t = dsp.t_of(seconds)
    after = np.maximum(t - at, 0)
    on = (t >= at).astype(float)
    rumble = dsp.bandpass(dsp.brown(seconds, rng), 25, 250 + 500 * near, 2)
    swells = np.zeros_like(t)
    for _ in range(4):
        c = at + rng.uniform(0.3, 0.55) * (seconds - at) * rng.random()
        w = rng.uniform(0.4, 1.2)
        swells += rng.uniform(0.5, 1.0) * np.exp(-0.5 * ((t - c) / w) ** 2)
    shape = np.clip(after / 0.08, 0, 1) * np.exp(-after / ((seconds - at) * 0.3)) * (0.5 + swells)
    crack = dsp.bandpass(dsp.white(seconds, rng), 300, 7000) * np.exp(-after / 0.18) * on
    crackle = np.zeros_like(t)
    for c in at + rng.exponential(0.15, 25):
        i = int(c * dsp.SR)
        if i < len(t):
            crackle[i] = rng.uniform(-1, 1)
    crackle = dsp.bandpass(crackle, 500, 6000)
    x = _norm(rumble * shape) + _norm(crack) * 0.55 * near + _norm(crackle) * 0.35 * near
    return np.vstack([x, np.roll(x, dsp.n_of(0.011))])


def bubbles(rng, seconds, per_second, lo=300, hi=1500, level=1.0):
    """Gurgle: bubbles whose resonance rises as they close."""
    out = dsp.Timeline(seconds, stereo=False)
    for _ in range(int(per_second * seconds)):
        d = rng.uniform(0.02, 0.08)
        t = dsp.t_of(d)
        f = rng.uniform(lo, hi) * (1 + 1.2 * t / d)
        b = np.sin(2 * np.pi * np.cumsum(f) / dsp.SR) * np.exp(-t / (d * 0.4))
        out.add(rng.uniform(0, seconds), b, level * rng.uniform(0.2, 1.0))
    return out.out


# ---------------------------------------------------------------------------------------------- glass, metal, wood

def tinkle(rng, seconds=0.25, lo=2500, hi=9000):
    """A small hard piece ringing: a few high inharmonic partials."""
    t = dsp.t_of(seconds)
    top = min(hi, dsp.SR * 0.45)
    fs = rng.uniform(lo, top, 4)
    return sum(np.sin(2 * np.pi * f * t + rng.uniform(0, 6)) * np.exp(-t / rng.uniform(0.02, 0.09)) for f in fs) / 4


def clang(rng, seconds=1.0, base=1200.0):
    """Metal on metal: strong inharmonic partials with a long ring and a noisy strike."""
    t = dsp.t_of(seconds)
    out = np.zeros_like(t)
    for r in (1.0, 1.37, 2.11, 2.93, 3.71):
        f = base * r * rng.uniform(0.97, 1.03)
        if f < dsp.SR * 0.45:
            out += np.sin(2 * np.pi * f * t) * np.exp(-t / rng.uniform(0.12, 0.4)) / r ** 0.3
    strike = burst(rng, seconds, 1500, 9000, 0.006)
    ring_out = dsp.env(seconds, [(0, 1), (seconds * 0.6, 1), (seconds, 0)])
    return (_norm(out) * 0.7 + strike * 0.5) * ring_out


def coin(rng):
    """One coin landing: a bright clink, sometimes a short spin."""
    seconds = 0.4
    t = dsp.t_of(seconds)
    top = dsp.SR * 0.45
    fs = [f for f in rng.uniform(2000, 12000, 5) if f < top]
    ring = sum(np.sin(2 * np.pi * f * t) * np.exp(-t / rng.uniform(0.03, 0.18)) for f in fs)
    return _norm(ring) * np.minimum(t / 0.0005, 1) * dsp.env(seconds, [(0, 1), (seconds * 0.6, 1), (seconds, 0)])


def knock(rng, hard=1.0):
    """Knuckle on a wooden door: a hollow resonance with a click on top."""
    seconds = 0.25
    t = dsp.t_of(seconds)
    body = dsp.peaks(dsp.white(seconds, rng), [(180, 60, 1.0), (420, 120, 0.6), (900, 300, 0.3)])
    click = dsp.highpass(dsp.white(seconds, rng), 2000) * np.exp(-t / 0.002)
    return (_norm(body) * np.exp(-t / 0.04) + _norm(click) * 0.3 * hard) * hard


def thud(rng, weight=1.0, seconds=0.5):
    """Something heavy landing on a floor."""
    t = dsp.t_of(seconds)
    f = 50 + 60 * np.exp(-t / 0.03)
    return (np.sin(2 * np.pi * np.cumsum(f) / dsp.SR) * np.exp(-t / 0.1) + burst(rng, seconds, 100, 1200, 0.04) * 0.5) \
        * weight
