# SPDX-License-Identifier: MIT
"""Voices without a recording: a glottal pulse built from harmonics, shaped by vowel formants, with breath.

A laugh is bouts of "ha" syllables whose pitch falls through the bout, ending in an inhale; a crowd is many
such laughers with their own pitch, timing and place in the room. Cries, screams, howls and babble use the
same source with other pitch contours.
"""

import numpy as np

import audio_dsp as dsp

# First four formants of an adult male voice: (frequency, bandwidth, gain).
VOWELS = {
    "a": [(730, 90, 1.0), (1090, 110, 0.6), (2440, 160, 0.25), (3400, 200, 0.1)],
    "e": [(530, 70, 1.0), (1840, 100, 0.45), (2480, 150, 0.3), (3500, 200, 0.1)],
    "i": [(290, 60, 1.0), (2250, 110, 0.35), (2900, 160, 0.3), (3600, 200, 0.1)],
    "o": [(500, 70, 1.0), (850, 90, 0.7), (2400, 150, 0.12), (3400, 200, 0.05)],
    "u": [(320, 60, 1.0), (800, 90, 0.35), (2300, 150, 0.06), (3300, 200, 0.03)],
    "ə": [(550, 80, 1.0), (1450, 110, 0.5), (2500, 160, 0.22), (3500, 200, 0.08)],
    "ae": [(660, 80, 1.0), (1720, 110, 0.5), (2410, 160, 0.25), (3400, 200, 0.1)],
    "m": [(250, 60, 1.0), (1100, 200, 0.04), (2200, 200, 0.02), (3300, 200, 0.01)],
}
# Shorter vocal tracts raise every formant.
TRACT = {"man": 1.0, "woman": 1.17, "child": 1.3, "baby": 1.45}


def formants(vowel, kind, scale=1.0):
    s = TRACT[kind] * scale
    return [(f * s, b * s, g) for f, b, g in VOWELS[vowel]]


def _track(points, kind, times, scale=1.0):
    """Formant frequencies, widths and gains over time, gliding between (time, vowel) points."""
    if isinstance(points, str):
        points = [(0.0, points)]
    ts = np.array([p[0] for p in points])
    out = []
    for i in range(4):
        cols = [np.array([formants(v, kind, scale)[i][j] for _, v in points]) for j in range(3)]
        out.append([np.interp(times, ts, c) for c in cols])
    return out


def voiced(f0, vowels, kind="man", tilt=1.1, jitter=0.01, rough=0.0, rng=None, top=5500.0, scale=1.0):
    """Harmonic voice following the per-sample pitch f0 through the (time, vowel) points; scale stretches the
    formants for a person whose vocal tract is a little shorter or longer than the kind's."""
    rng = rng or np.random.default_rng(1)
    f0 = np.asarray(f0, dtype=float)
    n = len(f0)
    secs = n / dsp.SR
    if jitter:
        f0 = f0 * (1 + jitter * dsp.smooth_random(secs, rng, 25)[:n])
    ph = 2 * np.pi * np.cumsum(f0) / dsp.SR
    step = 64
    ctl = np.arange(0, n + step, step)
    ctl_t = ctl / dsp.SR
    f0c = np.interp(ctl, np.arange(n), f0)
    tracks = _track(vowels, kind, ctl_t, scale)
    top = min(top, dsp.SR * 0.45)
    kmax = int(top / max(40.0, float(np.min(f0)))) + 1
    out = np.zeros(n)
    idx = np.arange(n)
    for k in range(1, kmax + 1):
        fk = k * f0c
        # harmonics fade out towards the top instead of switching off, which would click as the pitch moves
        edge = np.clip((top - fk) / (0.15 * top), 0, 1)
        amp = sum(g * dsp.resonance(fk, fc, bw) for fc, bw, g in tracks) * k ** -tilt * edge
        # a little energy between the formants keeps the voice from sounding like a filter sweep
        amp = amp + 0.03 * k ** -tilt * edge
        if not np.any(amp > 1e-4):
            continue
        out += np.interp(idx, ctl, amp) * np.sin(k * ph)
    if rough:
        wobble = dsp.lowpass(rng.standard_normal(n), 90, 1)
        out *= 1 + rough * wobble / (np.std(wobble) + 1e-9)
    return out / (np.max(np.abs(out)) + 1e-9)


def breath(seconds, vowel, kind, rng, bright=1.0):
    """Aspiration: noise through the vowel's formants, with some hiss above them."""
    x = dsp.white(seconds, rng)
    bands = [(f, b * 3, g) for f, b, g in formants(vowel, kind)] + [(4500 * bright, 3000, 0.15)]
    y = dsp.spectral(x, lambda f: sum(g * dsp.resonance(f, c, w) for c, w, g in bands) / np.sqrt(1 + (f / 8000) ** 4))
    return y / (np.max(np.abs(y)) + 1e-9)


def glide(seconds, points):
    """Per-sample pitch through (time, hz) points, interpolated on a log scale."""
    ts, fs = zip(*points)
    return np.exp(np.interp(dsp.t_of(seconds), ts, np.log(fs)))


def vibrato(seconds, rate, depth, rng=None, onset=0.0):
    """Multiplier for a pitch track: periodic wobble of depth (fraction) that fades in after onset."""
    t = dsp.t_of(seconds)
    ramp = np.clip(t / onset, 0, 1) if onset else 1.0
    phase = rng.uniform(0, 6.28) if rng is not None else 0.0
    return 1 + depth * ramp * np.sin(2 * np.pi * rate * t + phase)


# ---------------------------------------------------------------------------------------------- laughing

def laugh_bout(rng, kind, syllables, f0_start, f0_end, rate=4.8, vowel="a", breathy=0.25, duty=0.5,
               tilt=1.1, rough=0.15, scale=1.0):
    """One bout of "ha ha ha": voiced bursts on a falling pitch, each led in by an h."""
    gaps = rng.uniform(0.85, 1.15, syllables) / rate
    onsets = np.concatenate([[0.03], 0.03 + np.cumsum(gaps)[:-1]])
    seconds = onsets[-1] + gaps[-1] + 0.12
    t = dsp.t_of(seconds)
    f0 = np.exp(np.interp(t, [0, seconds], [np.log(f0_start), np.log(f0_end)]))
    amp = np.zeros_like(t)
    hiss = np.zeros_like(t)
    for i, (on, gap) in enumerate(zip(onsets, gaps)):
        loud = (1 - 0.45 * i / max(1, syllables - 1)) * rng.uniform(0.8, 1.1)
        length = gap * duty * rng.uniform(0.85, 1.15)
        seg = (t >= on) & (t < on + length + 0.06)
        local = t[seg] - on
        amp[seg] += loud * np.minimum(local / 0.012, 1) * np.exp(-np.maximum(local - length * 0.4, 0) / (length * 0.35))
        # each syllable starts a little sharp and falls
        f0[seg] *= 1 + 0.12 * np.exp(-local / 0.05)
        hs = (t >= on - 0.03) & (t < on + 0.03)
        hiss[hs] += loud * np.hanning(np.count_nonzero(hs) + 2)[1:-1]
    voice = voiced(f0, vowel, kind, tilt=tilt, jitter=0.02, rough=rough, rng=rng, scale=scale)
    air = breath(seconds, vowel, kind, rng)
    return voice * amp + air * (hiss * 0.4 + breathy * 0.7 * amp)


def inhale(rng, kind, seconds=0.35, squeak=0.0, f0=600.0):
    """The breath between bouts, sometimes with a voiced squeak in it."""
    e = dsp.env(seconds, [(0, 0), (seconds * 0.7, 1), (seconds, 0)])
    air = breath(seconds, "i", kind, rng, bright=1.2) * e * 0.35
    if squeak:
        f = glide(seconds, [(0, f0 * 0.9), (seconds, f0 * 1.15)])
        air += voiced(f, "i", kind, tilt=1.4, rng=rng) * e ** 2 * squeak * 0.3
    return air


def laugher(rng, kind, seconds, f0, vowel="a", rate=4.8, energy=1.0, start=0.0, bouts=None, squeak=0.3):
    """One person laughing for a while: bouts that fall in pitch, inhales between them."""
    out = dsp.Timeline(seconds, stereo=False)
    at = start
    count = 0
    scale = rng.uniform(0.92, 1.08)  # this person's own vocal tract
    tilt = rng.uniform(0.9, 1.3)
    while at < seconds - 0.3 and (bouts is None or count < bouts):
        syll = int(rng.integers(3, 9))
        top = f0 * rng.uniform(1.05, 1.35)
        b = laugh_bout(rng, kind, syll, top, top * rng.uniform(0.6, 0.8), rate=rate * rng.uniform(0.85, 1.15),
                       vowel=vowel if rng.random() < 0.7 else rng.choice(["a", "ə", "e", "o"]), scale=scale, tilt=tilt)
        out.add(at, b, energy * rng.uniform(0.75, 1.0))
        at += len(b) / dsp.SR
        breath_len = rng.uniform(0.2, 0.45)
        out.add(at, inhale(rng, kind, breath_len, squeak=squeak * rng.random(), f0=f0 * 1.8), energy)
        at += breath_len + rng.uniform(0.02, 0.25)
        count += 1
    return out.out


def crowd_laugh(rng, seconds, voices, kinds=("man", "woman"), f0s=None, spread=0.9, room=0.3, energy_curve=None,
                rate=4.8):
    """Many independent laughers, each panned, entering at random, in one room."""
    bus = dsp.Timeline(seconds)
    for i in range(voices):
        kind = kinds[i % len(kinds)]
        base = {"man": 135, "woman": 260, "child": 330, "baby": 420}[kind]
        f0 = (f0s[i % len(f0s)] if f0s else base) * rng.uniform(0.8, 1.3)
        start = 0.02 if i == 0 else rng.uniform(0, min(0.6, seconds * 0.2))  # someone laughs at once
        x = laugher(rng, kind, seconds, f0, vowel=rng.choice(["a", "a", "ə", "e", "o"]), start=start,
                    rate=rate * rng.uniform(0.8, 1.2), energy=rng.uniform(0.5, 1.0))
        bus.add(0, x, 1.0 / np.sqrt(voices), rng.uniform(-spread, spread))
    out = bus.out
    if energy_curve is not None:
        out = out * energy_curve
    return dsp.reverb(out, 1.1, room, seed=int(rng.integers(1 << 30)))


# ---------------------------------------------------------------------------------------------- crying, screaming

def wail(rng, kind, seconds, f0, rise=1.25, vowel=("a", "ae", "ə"), rough=0.35, vib=0.03, tilt=0.9):
    """One crying breath-out: pitch climbs, holds with a tremble, sinks; vowel opens then closes."""
    f = glide(seconds, [(0, f0 * 0.85), (seconds * 0.25, f0 * rise), (seconds * 0.75, f0 * rise * 0.95),
                        (seconds, f0 * 0.7)]) * vibrato(seconds, rng.uniform(5, 8), vib, rng, onset=0.2)
    v = [(0, vowel[0]), (seconds * 0.5, vowel[1]), (seconds, vowel[2])]
    e = dsp.env(seconds, [(0, 0), (0.06, 0.9), (seconds * 0.3, 1), (seconds * 0.85, 0.8), (seconds, 0)])
    voice = voiced(f, v, kind, tilt=tilt, jitter=0.025, rough=rough, rng=rng)
    return (voice + 0.12 * breath(seconds, vowel[1], kind, rng)) * e


def sob(rng, kind, f0, count=3):
    """Quick catches of breath between wails."""
    out = []
    for _ in range(count):
        d = rng.uniform(0.09, 0.16)
        out.append(inhale(rng, kind, d, squeak=0.8, f0=f0 * 1.3) * 1.6)
        out.append(np.zeros(dsp.n_of(rng.uniform(0.03, 0.09))))
    return np.concatenate(out)


def crying(rng, kind, seconds, f0, wail_len=(0.7, 1.5), rough=0.35, tilt=0.9):
    out = dsp.Timeline(seconds, stereo=False)
    at = 0.05
    while at < seconds - 0.4:
        d = min(rng.uniform(*wail_len), seconds - at)
        out.add(at, wail(rng, kind, d, f0 * rng.uniform(0.9, 1.12), rough=rough, tilt=tilt), rng.uniform(0.75, 1.0))
        at += d
        s = sob(rng, kind, f0, int(rng.integers(1, 4)))
        out.add(at, s, 0.9)
        at += len(s) / dsp.SR + rng.uniform(0.0, 0.15)
    return out.out


def scream(rng, kind, seconds, f0, vowel="a", rough=0.5):
    f = glide(seconds, [(0, f0 * 0.7), (0.12, f0 * 1.1), (seconds * 0.7, f0), (seconds, f0 * 0.8)])
    f = f * vibrato(seconds, 7.5, 0.035, rng, onset=0.1)
    e = dsp.env(seconds, [(0, 0), (0.05, 1), (seconds * 0.8, 0.85), (seconds, 0)])
    v = voiced(f, [(0, vowel), (seconds, "ae")], kind, tilt=0.7, jitter=0.03, rough=rough, rng=rng)
    return (v + 0.15 * breath(seconds, vowel, kind, rng)) * e


# ---------------------------------------------------------------------------------------------- talking

_CONSONANTS = {
    "s": (5500, 4000, 0.06), "sh": (2800, 1800, 0.08), "h": (1500, 2500, 0.05), "t": (4000, 4000, 0.015),
    "k": (2000, 1500, 0.02), "p": (800, 1200, 0.012), "ch": (3200, 2000, 0.05), "f": (6000, 5000, 0.05),
}


def consonant(rng, name, kind="man"):
    centre, width, dur = _CONSONANTS[name]
    x = dsp.peaks(dsp.white(dur, rng), [(centre * TRACT[kind] ** 0.5, width, 1.0)])
    e = dsp.env(dur, [(0, 0), (min(0.005, dur / 3), 1), (dur, 0)])
    return x / (np.max(np.abs(x)) + 1e-9) * e


def babble(rng, kind, seconds, f0, syll_rate=6.0, excite=1.0, phrase=(4, 10), pause=(0.15, 0.5),
           vowels=("a", "i", "o", "u", "e", "ə"), tilt=1.0, rough=0.1):
    """Speech-like syllables in phrases with a falling intonation; no words, only the shape of talk."""
    out = dsp.Timeline(seconds, stereo=False)
    at = 0.05
    while at < seconds - 0.3:
        count = int(rng.integers(*phrase))
        lens = rng.uniform(0.7, 1.3, count) / syll_rate
        d = min(float(np.sum(lens)) + 0.1, seconds - at)
        t = dsp.t_of(d)
        accents = np.interp(t, np.linspace(0, d, count + 1), rng.uniform(0.9, 1.0 + 0.5 * excite, count + 1))
        f = f0 * accents * np.interp(t, [0, d], [1.1, 0.85])
        pts, amp = [], np.zeros_like(t)
        on = 0.0
        for L in lens:
            pts.append((on + L * 0.5, str(rng.choice(vowels))))
            seg = (t >= on) & (t < on + L)
            local = t[seg] - on
            amp[seg] = np.minimum(local / 0.02, 1) * np.minimum((L - local) / 0.03, 1) * rng.uniform(0.6, 1.0)
            on += L
        v = voiced(f, pts, kind, tilt=tilt, jitter=0.02, rough=rough, rng=rng) * amp
        phrase_bus = dsp.Timeline(d, stereo=False)
        phrase_bus.add(0, v)
        on = 0.0
        for L in lens:
            if rng.random() < 0.6:
                c = consonant(rng, str(rng.choice(list(_CONSONANTS))), kind)
                phrase_bus.add(max(0.0, on - len(c) / dsp.SR * 0.5), c, 0.35)
            on += L
        out.add(at, phrase_bus.out, rng.uniform(0.8, 1.0))
        at += d + rng.uniform(*pause)
    return out.out
