# SPDX-License-Identifier: MIT
"""Instruments, drums and a small score for the show intros and jingles. All tunes are our own."""

import numpy as np

import audio_dsp as dsp
import audio_voice as voice

_NAMES = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}


def midi(name):
    """'c4' -> 60, 'f#3' -> 54, 'bb2' -> 46; ints pass through."""
    if isinstance(name, (int, np.integer)):
        return int(name)
    n = _NAMES[name[0].lower()]
    rest = name[1:]
    while rest and rest[0] in "#b" and not rest[0].isdigit():
        n += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return n + 12 * (int(rest) + 1)


def hz(note):
    return 440.0 * 2 ** ((midi(note) - 69) / 12)


# ---------------------------------------------------------------------------------------------- instruments

def piano(f, seconds, vel=1.0):
    t = dsp.t_of(seconds)
    out = np.zeros_like(t)
    for k in range(1, 14):
        fk = f * k * np.sqrt(1 + 0.0004 * k * k)  # stiff strings run sharp
        if fk > dsp.SR * 0.45:
            break
        out += (0.9 ** k / k ** 0.6) * np.exp(-t * (1.2 + 0.5 * k) * (f / 260) ** 0.4) * np.sin(2 * np.pi * fk * t)
    hammer = np.exp(-t / 0.004) * np.sin(2 * np.pi * 2.3 * f * t) * 0.3
    return (out + hammer) * dsp.env(seconds, [(0, 0), (0.003, 1), (seconds - 0.05, 1), (seconds, 0)]) * vel


def strings(f, seconds, vel=1.0, attack=0.25, rng=None):
    vib = voice.vibrato(seconds, 5.5, 0.004, rng, onset=0.3)
    # the bow's bright edge rolls off above ~3 kHz; harmonics past that are not worth computing
    amps = [(1 / k) / np.sqrt(1 + (k * f / 3000) ** 4) for k in range(1, 40)]
    out = 0
    for detune in (0.997, 1.0, 1.003):
        out = out + dsp.harmonic(f * detune * vib, amps=amps, top=4500)
    return out * dsp.adsr(seconds, attack, 0.2, 0.85, min(0.4, seconds * 0.4)) * vel * 0.5


def brass(f, seconds, vel=1.0, rng=None):
    """Bright-edged horn: the upper harmonics open up during the attack, as a player's lips speed up."""
    t = dsp.t_of(seconds)
    ctl = np.arange(0, len(t) + 64, 64)
    bright = np.minimum(ctl / dsp.SR / 0.08, 1) * (0.6 + 0.4 * vel)
    ph = 2 * np.pi * np.cumsum(f * voice.vibrato(seconds, 5, 0.003, rng, onset=0.4)) / dsp.SR
    out = np.zeros_like(t)
    idx = np.arange(len(t))
    for k in range(1, 30):
        if k * f > min(7000, dsp.SR * 0.45):
            break
        out += np.interp(idx, ctl, np.exp(-k / (2 + 10 * bright))) * np.sin(k * ph)
    return out * dsp.adsr(seconds, 0.04, 0.1, 0.8, min(0.15, seconds * 0.3)) * vel * 0.35


def pad(f, seconds, vel=1.0, rng=None):
    amps = [(1 / k) / np.sqrt(1 + (k * f / 1800) ** 4) for k in range(1, 40)]
    out = 0
    for detune in (0.994, 0.998, 1.002, 1.006):
        out = out + dsp.harmonic(f * detune, seconds, amps=amps, top=3000)
    return out * dsp.adsr(seconds, min(0.8, seconds * 0.3), 0.3, 0.9, min(1.0, seconds * 0.3)) * vel * 0.25


def bell(f, seconds, vel=1.0):
    """A cast bell: hum, prime, minor third, fifth, nominal and bright upper partials, each with its own decay,
    and the clang of the strike."""
    t = dsp.t_of(seconds)
    ratios = [(0.5, 1.0, 0.9), (1.0, 0.8, 1.0), (1.19, 0.6, 0.7), (1.5, 0.5, 0.5), (2.0, 0.45, 0.6), (2.52, 0.3, 0.35),
              (3.0, 0.25, 0.3), (4.07, 0.15, 0.25), (5.2, 0.1, 0.18), (6.8, 0.07, 0.12), (8.3, 0.05, 0.08)]
    out = sum(a * np.exp(-t / (seconds * d * 0.5)) * np.sin(2 * np.pi * f * r * t) for r, d, a in ratios
              if f * r < dsp.SR * 0.45)
    clang = dsp.bandpass(np.random.default_rng(int(f)).standard_normal(len(t)), f * 2, min(f * 12, dsp.SR * 0.4))
    clang = clang / (np.max(np.abs(clang)) + 1e-9) * np.exp(-t / 0.015) * 0.4
    return (out + clang) * np.minimum(t / 0.001, 1) * vel * 0.4


def chime(f, seconds, vel=1.0):
    t = dsp.t_of(seconds)
    out = sum(a * np.exp(-t / d) * np.sin(2 * np.pi * f * r * t)
              for r, d, a in [(1, 0.9, 1.0), (2.76, 0.35, 0.4), (5.4, 0.15, 0.2), (8.9, 0.08, 0.1)]
              if f * r < dsp.SR * 0.45)
    return out * np.minimum(t / 0.001, 1) * vel * 0.5


def pluck(f, seconds, vel=1.0):
    t = dsp.t_of(seconds)
    out = sum((1 / k) * np.exp(-t * (2 + 1.5 * k)) * np.sin(2 * np.pi * f * k * t) for k in range(1, 12)
              if f * k < dsp.SR * 0.45)
    return out * np.minimum(t / 0.002, 1) * vel * 0.6


def bass(f, seconds, vel=1.0):
    t = dsp.t_of(seconds)
    out = np.sin(2 * np.pi * f * t) + 0.35 * np.sin(4 * np.pi * f * t) + 0.15 * np.sin(6 * np.pi * f * t)
    return out * dsp.adsr(seconds, 0.005, 0.15, 0.7, min(0.08, seconds * 0.3)) * vel * 0.7


def lead(f, seconds, vel=1.0, rng=None):
    vib = voice.vibrato(seconds, 5.8, 0.01, rng, onset=0.25)
    out = dsp.lowpass(dsp.harmonic(f * vib, shape="square", top=8000), 4000, 1)
    return out * dsp.adsr(seconds, 0.01, 0.1, 0.8, min(0.08, seconds * 0.3)) * vel * 0.4


def suona(f, seconds, vel=1.0, rng=None):
    """A reedy, nasal folk horn: bright harmonics with a strong resonance, scooped attacks, wide vibrato."""
    scoop = 1 - 0.04 * np.exp(-dsp.t_of(seconds) / 0.04)
    vib = voice.vibrato(seconds, 6.0, 0.012, rng, onset=0.15)
    k = np.arange(1, 25)
    amps = (1 / k ** 0.5) * (1 + 2.5 * dsp.resonance(k * f, 1400, 1200))
    out = dsp.harmonic(f * scoop * vib, amps=list(amps), top=9000)
    return out * dsp.adsr(seconds, 0.02, 0.08, 0.85, min(0.06, seconds * 0.3)) * vel * 0.3


def organ(f, seconds, vel=1.0):
    t = dsp.t_of(seconds)
    out = sum(a * np.sin(2 * np.pi * f * r * t) for r, a in [(0.5, 0.5), (1, 1), (2, 0.6), (3, 0.3), (4, 0.25)]
              if f * r < dsp.SR * 0.45)
    return out * dsp.adsr(seconds, 0.01, 0.05, 0.9, 0.05) * vel * 0.3


INSTRUMENTS = {"piano": piano, "strings": strings, "brass": brass, "pad": pad, "bell": bell, "chime": chime,
               "pluck": pluck, "bass": bass, "lead": lead, "suona": suona, "organ": organ}


# ---------------------------------------------------------------------------------------------- drums

def kick(rng, vel=1.0, seconds=0.45, top=150, bottom=48):
    t = dsp.t_of(seconds)
    f = bottom + (top - bottom) * np.exp(-t / 0.035)
    body = np.sin(2 * np.pi * np.cumsum(f) / dsp.SR) * np.exp(-t / 0.16)
    click = dsp.highpass(dsp.white(seconds, rng), 2000) * np.exp(-t / 0.003) * 0.3
    return (body + click) * vel


def snare(rng, vel=1.0, seconds=0.3):
    t = dsp.t_of(seconds)
    tone = np.sin(2 * np.pi * 185 * t) * np.exp(-t / 0.05)
    rattle = dsp.bandpass(dsp.white(seconds, rng), 1500, 9000, 1) * np.exp(-t / 0.09)
    return (0.5 * tone + 0.9 * rattle / (np.std(rattle) * 3)) * vel


def hat(rng, vel=1.0, seconds=0.08, open_=False):
    seconds = 0.35 if open_ else seconds
    t = dsp.t_of(seconds)
    x = dsp.highpass(dsp.white(seconds, rng), 7000, 3)
    return x / (np.std(x) * 4) * np.exp(-t / (0.12 if open_ else 0.02)) * vel * 0.6


def clap(rng, vel=1.0):
    seconds = 0.25
    t = dsp.t_of(seconds)
    bursts = sum(np.exp(-np.maximum(t - d, 0) / 0.006) * (t >= d) for d in (0, 0.011, 0.022))
    tail = np.exp(-t / 0.07)
    x = dsp.bandpass(dsp.white(seconds, rng), 900, 2500, 1)
    return x / np.std(x) * (bursts * 0.4 + tail * 0.3) * vel * 0.3


def tom(rng, f=110, vel=1.0, seconds=0.6):
    t = dsp.t_of(seconds)
    ff = f * (1 + 0.5 * np.exp(-t / 0.02))
    body = np.sin(2 * np.pi * np.cumsum(ff) / dsp.SR) * np.exp(-t / 0.22)
    skin = dsp.lowpass(dsp.white(seconds, rng), 1500) * np.exp(-t / 0.02) * 0.1
    return (body + skin) * vel


def taiko(rng, vel=1.0, seconds=1.4, f=62):
    """A big barrel drum: deep boom, slap of the skin, room."""
    t = dsp.t_of(seconds)
    ff = f * (1 + 0.6 * np.exp(-t / 0.03))
    boom = np.sin(2 * np.pi * np.cumsum(ff) / dsp.SR) * np.exp(-t / 0.45)
    slap = dsp.bandpass(dsp.white(seconds, rng), 150, 1200) * np.exp(-t / 0.03)
    return (boom + 0.6 * slap / (np.std(slap) * 3 + 1e-9)) * vel


def crash(rng, vel=1.0, seconds=2.5):
    t = dsp.t_of(seconds)
    x = dsp.highpass(dsp.white(seconds, rng), 3500, 2)
    partials = sum(np.sin(2 * np.pi * f * t + rng.uniform(0, 6)) for f in rng.uniform(3000, 9000, 25)) / 25
    return (x / (np.std(x) * 4) + partials * 0.3) * np.exp(-t / (seconds * 0.3)) * np.minimum(t / 0.002, 1) * vel


def cymbal_cn(rng, vel=1.0, seconds=1.2):
    """The bright, trashy hand cymbals of a folk band."""
    t = dsp.t_of(seconds)
    x = dsp.bandpass(dsp.white(seconds, rng), 1500, 9000, 2)
    ring = sum(np.sin(2 * np.pi * f * t) for f in rng.uniform(1800, 6000, 12)) / 12
    return (x / (np.std(x) * 4) + ring * 0.25) * np.exp(-t / 0.28) * vel


def gong(rng, vel=1.0, seconds=4.0, f=110, bend=0.0):
    """A struck gong: a low body of inharmonic partials, a shimmer of many high ones that blooms after the
    strike and fades first; bend > 0 makes the pitch rise, as on an opera gong."""
    t = dsp.t_of(seconds)
    out = np.zeros_like(t)
    drift = 1 + bend * (1 - np.exp(-t / 0.3))
    low = [(1, 1, 1.0), (1.41, 0.7, 0.8), (1.83, 0.5, 0.7), (2.3, 0.5, 0.6), (2.97, 0.35, 0.45), (3.6, 0.3, 0.35)]
    high = [(r, 0.25 / np.sqrt(r), 0.25) for r in rng.uniform(4.5, 40.0, 24)]
    for r, a, d in low + high:
        fr = f * r * drift
        if f * r > dsp.SR * 0.42:
            continue
        bloom = 1 - 0.8 * np.exp(-t / (0.04 + 0.03 * r))
        out += a * bloom * np.exp(-t / (seconds * d * 0.45)) * np.sin(2 * np.pi * np.cumsum(fr) / dsp.SR
                                                                       + rng.uniform(0, 6))
    hit = dsp.lowpass(dsp.white(seconds, rng), 4000) * np.exp(-t / 0.02) * 0.2
    return (out * 0.35 + hit) * vel


def woodblock(rng, f=900, vel=1.0):
    seconds = 0.15
    t = dsp.t_of(seconds)
    return (np.sin(2 * np.pi * f * t) + 0.4 * np.sin(2 * np.pi * f * 2.7 * t)) * np.exp(-t / 0.025) * vel


def timpani(rng, f=98, vel=1.0, seconds=2.0):
    t = dsp.t_of(seconds)
    out = sum(a * np.exp(-t / d) * np.sin(2 * np.pi * f * r * t)
              for r, a, d in [(1, 1, 0.9), (1.5, 0.5, 0.6), (1.98, 0.35, 0.5), (2.44, 0.2, 0.3)])
    thump = dsp.lowpass(dsp.white(seconds, rng), 600) * np.exp(-t / 0.03) * 0.2
    return (out + thump) * np.minimum(t / 0.003, 1) * vel


def roll(rng, seconds, hit, rate=18.0, crescendo=(0.2, 1.0)):
    """A drum roll: fast strokes of `hit` (a function of rng and vel) with a rising level."""
    out = dsp.Timeline(seconds + 1.5, stereo=False)
    count = int(seconds * rate)
    for i in range(count):
        vel = crescendo[0] + (crescendo[1] - crescendo[0]) * i / max(1, count - 1)
        out.add(i / rate + rng.uniform(-0.004, 0.004), hit(rng, vel * rng.uniform(0.85, 1.0)))
    return out.out


DRUMS = {"kick": kick, "snare": snare, "hat": hat, "clap": clap, "crash": crash, "taiko": taiko,
         "cymbal": cymbal_cn, "openhat": lambda rng, vel=1.0: hat(rng, vel, open_=True)}


# ---------------------------------------------------------------------------------------------- score

class Score:
    """Notes and drum hits placed in beats at a tempo, mixed to stereo."""

    def __init__(self, seconds, bpm, rng):
        self.bus = dsp.Timeline(seconds)
        self.spb = 60.0 / bpm
        self.rng = rng
        self.seconds = seconds

    def at(self, beat):
        return beat * self.spb

    def note(self, beat, beats, note, inst="piano", vel=1.0, position=0.0, legato=1.0):
        if self.at(beat) >= self.seconds:
            return
        f = hz(note)
        d = beats * self.spb * legato
        fn = INSTRUMENTS[inst]
        tail = {"piano": 1.2, "bell": 2.5, "chime": 1.5, "pluck": 0.6}.get(inst, 0.0)
        kwargs = {"rng": self.rng} if inst in ("strings", "brass", "pad", "lead", "suona") else {}
        self.bus.add(self.at(beat), fn(f, d + tail, vel, **kwargs), 1.0, position)

    def chord(self, beat, beats, notes, inst="pad", vel=1.0, spread=0.5):
        for i, n in enumerate(notes):
            p = (i / max(1, len(notes) - 1) - 0.5) * 2 * spread
            self.note(beat, beats, n, inst, vel / np.sqrt(len(notes)), p)

    def melody(self, beat, text, inst="lead", vel=1.0, position=0.0, legato=0.95):
        """text: 'e5:1 g5:0.5 r:0.5 a5:2' (note:beats, r for a rest). Returns the beat after the last note."""
        for item in text.split():
            name, _, beats = item.partition(":")
            beats = float(beats or 1)
            if name != "r":
                self.note(beat, beats, name, inst, vel, position, legato)
            beat += beats
        return beat

    def hit(self, beat, drum, vel=1.0, position=0.0, gain=1.0):
        if self.at(beat) < self.seconds:
            self.bus.add(self.at(beat), DRUMS[drum](self.rng, vel), gain, position)

    def pattern(self, beat, bars, text, drum, vel=1.0, position=0.0, beats_per_bar=4, gain=1.0):
        """text: one character per step over a bar ('x' hit, 'o' soft hit, '.' rest)."""
        step = beats_per_bar / len(text)
        for b in range(bars):
            for i, ch in enumerate(text):
                if ch in "xo":
                    self.hit(beat + b * beats_per_bar + i * step, drum, vel * (1.0 if ch == "x" else 0.55), position,
                             gain)

    def add(self, beat, sig, gain=1.0, position=0.0):
        self.bus.add(self.at(beat), sig, gain, position)

    def mix(self, room=1.6, wet=0.22, seed=3):
        return dsp.reverb(self.bus.out, room, wet, seed=seed)
