# SPDX-License-Identifier: MIT
"""One recipe per clip: recipe(rng, seconds) -> mono or stereo samples at audio_dsp.SR.

Every recipe builds its sound from the helpers in audio_dsp, audio_voice, audio_fx and audio_music; the
tunes are written here and are our own. Levels inside a recipe are relative: the clip is normalised later.
"""

import os
import subprocess
import tempfile

import numpy as np

import audio_dsp as dsp
import audio_fx as fx
import audio_mp3
import audio_music as mu
import audio_voice as vo
from audio_dsp import Timeline, env


def _room(x, seconds=1.0, wet=0.2, seed=5):
    return dsp.reverb(x, seconds, wet, seed=seed)


def speak(text, pitch=50, speed=150, amplitude=120):
    """Mandarin text through espeak-ng, as a mono signal at the working rate."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "say.wav")
        subprocess.run(["espeak-ng", "-v", "cmn", "-p", str(pitch), "-s", str(speed), "-a", str(amplitude), "-w", path,
                        text], check=True)
        x, rate = audio_mp3.read_wav(path)
    loud = np.nonzero(np.abs(x) > 0.01 * np.max(np.abs(x)))[0]
    x = x[max(0, loud[0] - 100):loud[-1] + 100]  # espeak pads with silence
    return dsp.resample(x, rate, dsp.SR)


# ---------------------------------------------------------------------------------------------- laughter

def laugh_track(rng, seconds):
    """An audience laughing at a joke, calming, then laughing harder at the punchline."""
    curve = env(seconds, [(0, 0.2), (0.6, 1.0), (5.0, 0.8), (7.5, 0.35), (8.5, 0.9), (11.0, 1.0), (14.5, 0.45),
                          (seconds, 0.0)])
    x = vo.crowd_laugh(rng, seconds, 14, kinds=("man", "woman", "woman", "man"), room=0.3, energy_curve=curve)
    claps = fx.applause(rng, seconds, 10, level=env(seconds, [(0, 0), (9.0, 0), (10, 0.5), (13, 0.3), (14.5, 0)]))
    return x + 0.35 * claps


def baby_giggles(rng, seconds):
    bus = Timeline(seconds)
    at = 0.1
    while at < seconds - 0.8:
        b = vo.laugh_bout(rng, "baby", int(rng.integers(3, 7)), rng.uniform(420, 560), rng.uniform(320, 400),
                          rate=rng.uniform(5.5, 7.5), vowel=str(rng.choice(["a", "ae", "e"])), tilt=1.3, rough=0.1)
        bus.add(at, b, rng.uniform(0.7, 1.0), rng.uniform(-0.15, 0.15))
        at += len(b) / dsp.SR
        if rng.random() < 0.4:
            d = rng.uniform(0.35, 0.6)  # a delighted squeal
            f = vo.glide(d, [(0, 500), (d * 0.4, 800), (d, 620)])
            sq = vo.voiced(f, "i", "baby", tilt=1.3, rng=rng) * dsp.adsr(d, 0.04, 0.1, 0.8, 0.15)
            bus.add(at, sq, 0.6)
            at += d
        i = vo.inhale(rng, "baby", rng.uniform(0.2, 0.35), squeak=0.6, f0=700)
        bus.add(at, i, 0.9)
        at += len(i) / dsp.SR + rng.uniform(0.05, 0.6)
    return _room(bus.out, 0.6, 0.12)


def small_group_laugh(rng, seconds):
    return vo.crowd_laugh(rng, seconds, 6, kinds=("man", "woman", "man"), room=0.2,
                          energy_curve=env(seconds, [(0, 0.5), (0.3, 1), (seconds * 0.7, 0.9), (seconds, 0.2)]))


def crowd_roar_laugh(rng, seconds):
    x = vo.crowd_laugh(rng, seconds, 22, kinds=("man", "woman", "man", "woman", "child"), room=0.35, spread=1.0,
                       energy_curve=env(seconds, [(0, 0.3), (0.4, 1), (2.8, 0.9), (seconds, 0.3)]))
    murmur = dsp.lowpass(dsp.pink(seconds, rng), 1200) * 0.05
    return x + murmur


def burst_laugh(rng, seconds):
    """One man exploding into a laugh: a loud, fast, pressed bout with a gasp."""
    bus = Timeline(seconds, stereo=False)
    b = vo.laugh_bout(rng, "man", 7, 260, 170, rate=6.2, vowel="a", tilt=0.8, rough=0.35, duty=0.6)
    bus.add(0.02, b)
    at = len(b) / dsp.SR
    bus.add(at, vo.inhale(rng, "man", 0.25, squeak=0.9, f0=420), 1.0)
    bus.add(at + 0.25, vo.laugh_bout(rng, "man", 4, 230, 180, rate=6.5, tilt=0.8, rough=0.35), 0.8)
    return bus.out


def snicker(rng, seconds):
    """A sly "hehehe" through the nose: breathy, high, quick, with a sniff."""
    bus = Timeline(seconds, stereo=False)
    at = 0.05
    for i in range(4):
        b = vo.laugh_bout(rng, "man", int(rng.integers(4, 8)), 230, 170, rate=7.5, vowel=str(rng.choice(["i", "e"])),
                          breathy=0.35, duty=0.4, tilt=1.3, rough=0.1)
        bus.add(at, b, 0.9 - 0.1 * i)
        at += len(b) / dsp.SR + 0.05
        sniff = vo.breath(0.18, "i", "man", rng, bright=1.5) * env(0.18, [(0, 0), (0.1, 1), (0.18, 0)])
        bus.add(at, sniff, 0.25)
        at += rng.uniform(0.25, 0.45)
        if at > seconds - 0.8:
            break
    return bus.out


def evil_laugh(rng, seconds):
    """"Mwa-ha-ha-ha" low and slow, in a large stone room."""
    bus = Timeline(seconds, stereo=False)
    d = 0.3
    f = vo.glide(d, [(0, 95), (d, 120)])
    bus.add(0.02, vo.voiced(f, [(0, "m"), (0.08, "a")], "man", tilt=0.9, rough=0.3, rng=rng)
            * dsp.adsr(d, 0.04, 0.1, 0.9, 0.08))
    b = vo.laugh_bout(rng, "man", 5, 130, 90, rate=4.2, vowel="a", tilt=0.9, rough=0.4, duty=0.6)
    bus.add(0.34, b)
    x = bus.out + 0.3 * dsp.lowpass(bus.out, 300)  # chest
    return dsp.reverb(x, 2.2, 0.35, seed=11)


def man_laugh(rng, seconds):
    x = vo.laugher(rng, "man", seconds, 150, vowel="a", bouts=2, squeak=0.2)
    return _room(x, 0.7, 0.12)


def child_laugh(rng, seconds):
    x = vo.laugher(rng, "child", seconds, 330, vowel="a", rate=5.5, squeak=0.5)
    return _room(x, 0.6, 0.12)


def baby_laugh(rng, seconds):
    return baby_giggles(rng, seconds)


def wheezy_giggle(rng, seconds):
    """A high, wheezing "hee hee hee" broken by squeaky inhales and a snort."""
    bus = Timeline(seconds, stereo=False)
    at = 0.03
    while at < seconds - 0.5:
        b = vo.laugh_bout(rng, "man", int(rng.integers(4, 7)), 330, 260, rate=6.8, vowel="i", breathy=0.5, duty=0.45,
                          tilt=1.2, rough=0.25)
        bus.add(at, b)
        at += len(b) / dsp.SR
        bus.add(at, vo.inhale(rng, "man", 0.22, squeak=1.0, f0=700), 1.2)
        at += 0.24
    t = dsp.t_of(0.12)
    snort = dsp.lowpass(dsp.white(0.12, rng), 700) * (1 + np.sin(2 * np.pi * 35 * t)) * np.exp(-t / 0.05)
    bus.add(seconds * 0.55, snort / np.max(np.abs(snort)), 0.5)
    return bus.out


# ---------------------------------------------------------------------------------------------- applause

def cheering_applause(rng, seconds):
    level = env(seconds, [(0, 0.3), (0.3, 1), (seconds - 1.0, 0.9), (seconds, 0.2)])
    x = fx.applause(rng, seconds, 45, level=level)
    bus = Timeline(seconds)
    for i in range(6):
        d = rng.uniform(0.5, 1.1)
        f0 = rng.uniform(170, 300) if i % 2 else rng.uniform(300, 420)
        f = vo.glide(d, [(0, f0), (d * 0.3, f0 * 1.35), (d, f0 * 1.1)])
        kind = "man" if f0 < 300 else "woman"
        woo = vo.voiced(f, [(0, "u"), (d, "o")], kind, tilt=0.9, rough=0.2, rng=rng) * dsp.adsr(d, 0.08, 0.1, 0.8, 0.2)
        bus.add(rng.uniform(0.1, seconds - 1.2), woo, 0.25, rng.uniform(-0.8, 0.8))
    for _ in range(2):
        bus.add(rng.uniform(0.3, seconds - 1.0), fx.whistle(rng, rng.uniform(0.5, 0.8), rng.uniform(2300, 3000)), 0.12,
                rng.uniform(-0.6, 0.6))
    return x + _room(bus.out, 1.0, 0.3)


def intense_applause(rng, seconds):
    level = env(seconds, [(0, 0.5), (0.2, 1), (seconds - 0.7, 1), (seconds, 0.3)])
    return fx.applause(rng, seconds, 90, rate=(4.5, 7.0), level=level, groups=16)


def light_applause(rng, seconds):
    level = env(seconds, [(0, 0.6), (0.3, 1), (seconds - 1.2, 0.8), (seconds, 0.1)])
    return fx.applause(rng, seconds, 7, rate=(2.8, 4.0), level=level, groups=7, room=0.18)


# ---------------------------------------------------------------------------------------------- crowd reactions

def envy_wow(rng, seconds):
    """A small group going "wo-o-ow" in admiration."""
    bus = Timeline(seconds, stereo=False)
    for i in range(6):
        kind = ["man", "woman"][i % 2]
        f0 = (140 if kind == "man" else 250) * rng.uniform(0.9, 1.15)
        d = seconds - 0.1 - rng.uniform(0, 0.15)
        f = vo.glide(d, [(0, f0 * 0.9), (d * 0.45, f0 * 1.45), (d, f0 * 1.05)])
        v = vo.voiced(f, [(0, "u"), (d * 0.35, "a"), (d * 0.8, "o")], kind, tilt=1.0, rng=rng)
        bus.add(rng.uniform(0, 0.08), v * dsp.adsr(d, 0.12, 0.2, 0.8, 0.3), 1 / 6)
    return bus.out


def contempt(rng, seconds):
    """"Tsk... che~" then a crowd hissing and booing."""
    bus = Timeline(seconds)
    t = dsp.t_of(0.05)
    tsk = dsp.highpass(dsp.white(0.05, rng), 2500) * np.exp(-t / 0.006)
    bus.add(0.05, tsk, 0.5)
    bus.add(0.25, tsk, 0.5)
    d = 0.6
    f = vo.glide(d, [(0, 260), (d, 150)])
    che = vo.voiced(f, [(0, "i"), (0.15, "e"), (d, "ə")], "woman", tilt=1.1, rng=rng) * dsp.adsr(d, 0.05, 0.2, 0.6, 0.3)
    bus.add(0.5, vo.consonant(rng, "ch", "woman"), 0.6)
    bus.add(0.53, che, 0.8)
    for i in range(8):
        d = rng.uniform(1.4, 1.9)
        hiss = dsp.bandpass(dsp.white(d, rng), 2200, 5500)
        hiss = hiss / np.max(np.abs(hiss)) * dsp.adsr(d, 0.15, 0.2, 0.7, 0.5)
        bus.add(1.1 + rng.uniform(0, 0.3), hiss, 0.12, rng.uniform(-0.9, 0.9))
        f0 = rng.uniform(100, 150)
        boo = vo.voiced(vo.glide(d, [(0, f0), (d, f0 * 0.8)]), "u", "man", rng=rng) * dsp.adsr(d, 0.2, 0.2, 0.7, 0.4)
        bus.add(1.2 + rng.uniform(0, 0.3), boo, 0.12, rng.uniform(-0.9, 0.9))
    return _room(bus.out, 1.0, 0.2)


def annoyed(rng, seconds):
    """"Hmph!" through the nose, then a short huff."""
    bus = Timeline(seconds, stereo=False)
    d = 0.4
    f = vo.glide(d, [(0, 190), (0.08, 210), (d, 120)])
    hm = vo.voiced(f, [(0, "m"), (d, "m")], "man", tilt=1.0, rough=0.2, rng=rng) * dsp.adsr(d, 0.02, 0.1, 0.7, 0.2)
    bus.add(0.05, vo.breath(0.08, "m", "man", rng) * env(0.08, [(0, 0), (0.02, 1), (0.08, 0)]), 0.4)
    bus.add(0.08, hm)
    d2 = 0.45
    huff = vo.breath(d2, "ə", "man", rng) * env(d2, [(0, 0), (0.05, 1), (d2, 0)], curve=2)
    bus.add(0.62, huff, 0.45)
    return bus.out


def screams(rng, seconds):
    """Frightened women screaming over each other, with a crowd shrieking behind."""
    bus = Timeline(seconds)
    at = 0.05
    while at < seconds - 1.0:
        d = min(rng.uniform(0.9, 1.8), seconds - at)
        bus.add(at, vo.scream(rng, "woman", d, rng.uniform(850, 1200), vowel=str(rng.choice(["a", "ae", "i"]))), 0.8,
                rng.uniform(-0.5, 0.5))
        at += d * rng.uniform(0.55, 1.1)
    for _ in range(6):
        d = rng.uniform(0.8, 1.5)
        bus.add(rng.uniform(0, seconds - d), vo.scream(rng, "woman", d, rng.uniform(700, 1000), rough=0.3), 0.25,
                rng.uniform(-1, 1))
    return _room(bus.out, 1.3, 0.25)


# ---------------------------------------------------------------------------------------------- comic sounds

def boing(rng, seconds, f=220):
    t = dsp.t_of(seconds)
    depth = 0.35 * np.exp(-t / (seconds * 0.4))
    fr = f * (1 + depth * np.sin(2 * np.pi * 14 * t)) * (1 + 0.3 * np.exp(-t / 0.05))
    x = np.sin(2 * np.pi * np.cumsum(fr) / dsp.SR) + 0.3 * np.sin(4 * np.pi * np.cumsum(fr) / dsp.SR)
    return x * dsp.decay(seconds, seconds * 0.35, 0.003)


def comic_boing(rng, seconds):
    return boing(rng, seconds, 210)


def slide_whistle_honk(rng, seconds):
    bus = Timeline(seconds)
    d = 1.7
    f = vo.glide(d, [(0, 500), (0.7, 1900), (0.9, 1900), (d, 450)])
    whistle = np.sin(2 * np.pi * np.cumsum(f * vo.vibrato(d, 6, 0.01)) / dsp.SR)
    whistle = whistle + 0.05 * dsp.bandpass(dsp.white(d, rng), 800, 4000)
    bus.add(0.05, whistle * dsp.adsr(d, 0.05, 0.1, 0.9, 0.15), 0.7, -0.3)
    for i, at in enumerate((1.95, 2.35)):
        h = fx.horn_tone(vo.glide(0.3, [(0, 390), (0.3, 370)]), None, 1.3) * dsp.adsr(0.3, 0.01, 0.05, 0.9, 0.05)
        bus.add(at, h, 0.5, 0.3)
    return _room(bus.out, 0.5, 0.1)


def bonk(rng, seconds):
    bus = Timeline(seconds, stereo=False)
    bus.add(0.0, mu.woodblock(rng, 700), 1.0)
    d = 0.45
    f = vo.glide(d, [(0, 900), (d, 180)])
    bus.add(0.08, np.sin(2 * np.pi * np.cumsum(f) / dsp.SR) * dsp.decay(d, 0.18, 0.005), 0.6)
    return bus.out


def sad_trombone(rng, seconds):
    """Two drooping notes with a plunger "wah" on each."""
    bus = Timeline(seconds, stereo=False)
    for at, note, d in ((0.02, "bb3", 0.38), (0.45, "a3", 0.72)):
        f = mu.hz(note) * vo.glide(d, [(0, 1.0), (d * 0.7, 1.0), (d, 0.94)]) * vo.vibrato(d, 5.5, 0.012, rng, 0.2)
        tone = dsp.harmonic(f, amps=list(1 / np.arange(1, 25) ** 0.8), top=8000)

        def wah(t, fr, d=d):
            centre = 500 + 900 * np.clip(np.sin(np.pi * np.clip(t / d, 0, 1)), 0, 1)
            return 0.15 + dsp.resonance(fr, centre, 600)
        bus.add(at, dsp.moving_filter(tone, wah) * dsp.adsr(d, 0.03, 0.1, 0.8, 0.12))
    return bus.out


def zip_pop(rng, seconds):
    bus = Timeline(seconds, stereo=False)
    d = 0.22
    f = vo.glide(d, [(0, 600), (d, 2600)])
    bus.add(0.01, np.sin(2 * np.pi * np.cumsum(f) / dsp.SR) * dsp.adsr(d, 0.01, 0.05, 0.8, 0.05), 0.6)
    t = dsp.t_of(0.12)
    pop = np.sin(2 * np.pi * 480 * t * (1 - 0.5 * t / 0.12)) * np.exp(-t / 0.02)
    bus.add(0.25, pop + fx.burst(rng, 0.12, 300, 3000, 0.005) * 0.5)
    return bus.out


def double_boing(rng, seconds):
    bus = Timeline(seconds, stereo=False)
    bus.add(0.0, boing(rng, 0.45, 260), 1.0)
    bus.add(0.36, boing(rng, 0.42, 330), 0.8)
    return bus.out


def ta_da(rng, seconds):
    """A quick xylophone run up and a bright final chord."""
    bus = Timeline(seconds, stereo=False)
    for i, note in enumerate(("c5", "e5", "g5", "c6", "e6")):
        bus.add(i * 0.055, mu.chime(mu.hz(note), 0.4, 0.8))
    for note in ("c5", "e5", "g5", "c6"):
        bus.add(0.33, mu.brass(mu.hz(note), 0.7, 1.0, rng), 0.4)
        bus.add(0.33, mu.chime(mu.hz(note) * 2, 0.8, 0.3), 0.4)
    return bus.out


def chipmunk_antics(rng, seconds):
    """A squeaky doll voice chattering, giggling and bouncing."""
    bus = Timeline(seconds)
    at = 0.1
    while at < seconds - 1.5:
        d = min(rng.uniform(1.5, 3.0), seconds - at - 0.5)
        talk = vo.babble(rng, "baby", d, rng.uniform(480, 620), syll_rate=8.5, excite=1.4, pause=(0.05, 0.2))
        bus.add(at, talk, 0.8, rng.uniform(-0.3, 0.3))
        at += d + 0.1
        if rng.random() < 0.6:
            g = vo.laugh_bout(rng, "baby", 5, 700, 520, rate=8, vowel="i", tilt=1.2)
            bus.add(at, g, 0.7)
            at += len(g) / dsp.SR
        if rng.random() < 0.5:
            bus.add(at, boing(rng, 0.4, rng.uniform(250, 400)), 0.4, rng.uniform(-0.5, 0.5))
            at += 0.35
        at += rng.uniform(0.1, 0.4)
    return _room(bus.out, 0.6, 0.15)


def comedy_routine(rng, seconds, f0=130, kind="man", syll_rate=6.5, excite=1.3, crowd=10):
    """A comedian's rapid patter, each joke landing on audience laughter and a comic accent."""
    bus = Timeline(seconds)
    at = 0.2
    n = 0
    while at < seconds - 2.5:
        d = rng.uniform(2.5, 4.5)
        talk = vo.babble(rng, kind, d, f0 * rng.uniform(0.95, 1.1), syll_rate=syll_rate, excite=excite)
        bus.add(at, _room(talk, 0.4, 0.08), 1.0)
        at += d
        accent = n % 3
        if accent == 0:
            bus.add(at, boing(rng, 0.5, 240), 0.35)
        elif accent == 1:
            bus.add(at, mu.snare(rng, 1.0), 0.5)
            bus.add(at + 0.15, mu.crash(rng, 0.6, 1.2), 0.35)
        else:
            bus.add(at, sad_trombone(rng, 1.2), 0.4)
        ld = min(rng.uniform(1.8, 2.8), seconds - at)
        if ld < 0.8:
            break
        laugh = vo.crowd_laugh(rng, ld, crowd, kinds=("man", "woman"), room=0.3,
                               energy_curve=env(ld, [(0, 0.3), (0.3, 1), (ld, 0)]))
        bus.add(at + 0.1, laugh, 0.8)
        at += ld * 0.7
        n += 1
    return bus.out


def jittery_song(rng, seconds):
    """A frantic wordless vocal showpiece: syllables darting over a pentatonic line, percussion pushing on."""
    bpm = 132
    sc = mu.Score(seconds, bpm, rng)
    beats = seconds / sc.spb
    scale = ["d4", "e4", "g4", "a4", "b4", "d5", "e5", "g5", "a5"]
    phrase_bank = []
    for _ in range(6):
        steps = rng.integers(0, len(scale), 8)
        durs = rng.choice([0.25, 0.25, 0.5, 0.5, 1.0], 8)
        phrase_bank.append(list(zip(steps, durs)))
    notes = []
    b = 2.0
    k = 0
    while b < beats - 4:
        phrase = phrase_bank[[0, 1, 0, 2, 3, 1, 4, 5][k % 8]]
        for step, dur in phrase:
            notes.append((b, float(dur), scale[step]))
            b += float(dur)
        b += 1.0
        k += 1
    # the voice: one pitch track sliding between notes, syllables gated per note
    n = dsp.n_of(seconds)
    f = np.full(n, mu.hz("a4"))
    amp = np.zeros(n)
    vowels = []
    for beat, dur, note in notes:
        s, e = int(sc.at(beat) * dsp.SR), min(n, int(sc.at(beat + dur) * dsp.SR))
        f[s:e] = mu.hz(note)
        L = e - s
        if L <= 0:
            continue
        local = np.arange(L) / dsp.SR
        amp[s:e] = np.minimum(local / 0.015, 1) * np.minimum((L - np.arange(L)) / dsp.SR / 0.03, 1)
        vowels.append((sc.at(beat) + 0.02, str(rng.choice(["a", "i", "e", "o", "a"]))))
    f = dsp.lowpass(np.log(f), 25, 1)
    f = np.exp(f) * vo.vibrato(seconds, 6.5, 0.015, rng)
    sung = vo.voiced(f, vowels or "a", "woman", tilt=1.0, jitter=0.01, rough=0.05, rng=rng) * amp
    sc.add(0, sung, 0.9)
    for bar in range(int(beats // 4)):
        sc.hit(bar * 4, "kick", 0.8)
        sc.hit(bar * 4 + 2, "kick", 0.6)
        sc.add(bar * 4 + 1, mu.woodblock(rng, 1100), 0.3, -0.4)
        sc.add(bar * 4 + 3, mu.woodblock(rng, 800), 0.3, 0.4)
        sc.add(bar * 4 + 3.5, mu.woodblock(rng, 1100), 0.2, 0.4)
        if bar % 4 == 3:
            sc.add(bar * 4, mu.gong(rng, 0.5, 1.5, 420, bend=0.15), 0.3)
        for i in range(4):
            sc.note(bar * 4 + i, 1, ["d3", "a2", "g2", "a2"][(bar + i) % 4], "pluck", 0.5)
    return sc.mix(0.9, 0.15)


def pigsy_folk(rng, seconds):
    """A jolly folk tune on a reedy horn, two-beat drums, cymbals and a plodding bass: a clumsy wedding march."""
    bpm = 116
    sc = mu.Score(seconds, bpm, rng)
    a = "g4:0.5 a4:0.5 c5:1 a4:0.5 g4:0.5 e4:1 d4:0.5 e4:0.5 g4:0.5 a4:0.5 g4:2 "
    b = "c5:0.5 d5:0.5 e5:1 d5:0.5 c5:0.5 a4:1 c5:0.75 a4:0.25 g4:0.5 e4:0.5 d4:2 "
    c = "e4:0.5 g4:0.5 a4:0.5 c5:0.5 d5:1 c5:0.5 a4:0.5 g4:0.5 a4:0.25 g4:0.25 e4:0.5 d4:0.5 c4:2 "
    beat = 4.0
    end = seconds / sc.spb - 4
    parts = [a, b, a, c, b, c]
    i = 0
    while beat < end:
        beat = sc.melody(beat, parts[i % len(parts)], "suona", 1.0, 0.0)
        i += 1
    for bar in range(int(end // 2) + 2):
        bt = bar * 2
        sc.add(bt, mu.taiko(rng, 0.7, 0.8, 90), 0.6)
        sc.add(bt + 1, mu.tom(rng, 180, 0.5), 0.4)
        if bar % 2 == 1:
            sc.hit(bt + 1, "cymbal", 0.6, gain=0.5)
        sc.note(bt, 1, ["c3", "g2"][bar % 2], "bass", 0.8)
        sc.note(bt + 1, 1, ["g2", "d3"][bar % 2], "bass", 0.6)
        sc.add(bt + 0.5, mu.woodblock(rng, 950), 0.25)
        sc.add(bt + 1.5, mu.woodblock(rng, 950), 0.25)
    sc.add(0, mu.gong(rng, 1.0, 3.0, 300, bend=0.2), 0.5)
    sc.add(end + 2, mu.gong(rng, 1.0, 3.0, 300, bend=0.2), 0.6)
    return sc.mix(1.0, 0.15)


# ---------------------------------------------------------------------------------------------- bodies

def kiss(rng, f0, low=False):
    """Lips parting with a smack and a short voiced "mwah"."""
    d = 0.28
    bus = Timeline(d, stereo=False)
    t = dsp.t_of(0.06)
    smack = dsp.bandpass(dsp.white(0.06, rng), 900, 4000) * np.exp(-t / 0.006)
    bus.add(0.0, smack / np.max(np.abs(smack)), 0.9)
    bus.add(0.0, np.sin(2 * np.pi * 300 * t) * np.exp(-t / 0.01), 0.3)
    vd = 0.22
    f = vo.glide(vd, [(0, f0), (vd, f0 * 0.85)])
    mwah = vo.voiced(f, [(0, "m"), (0.06, "u"), (vd, "a")], "man" if low else "woman", rng=rng)
    bus.add(0.02, mwah * dsp.adsr(vd, 0.03, 0.08, 0.6, 0.1), 0.35)
    return bus.out


def man_kiss(rng, seconds):
    bus = Timeline(seconds)
    bus.add(0.1, kiss(rng, 120, True), 1.0, -0.1)
    bus.add(0.75, kiss(rng, 115, True), 1.0, 0.1)
    return _room(bus.out, 0.4, 0.1)


def woman_kiss(rng, seconds):
    bus = Timeline(seconds, stereo=False)
    bus.add(0.03, kiss(rng, 280), 1.0)
    return bus.out


def heartbeat(rng, seconds):
    bus = Timeline(seconds, stereo=False)
    period = 60 / 76
    at = 0.1
    while at < seconds - 0.3:
        for off, f, g in ((0.0, 52, 1.0), (0.28, 64, 0.7)):
            d = 0.2
            t = dsp.t_of(d)
            fr = f * (1 + 0.4 * np.exp(-t / 0.02))
            beat = np.sin(2 * np.pi * np.cumsum(fr) / dsp.SR) * np.minimum(t / 0.01, 1) * np.exp(-t / 0.05)
            bus.add(at + off, beat, g)
        at += period
    return dsp.lowpass(bus.out, 200, 2)


def sneeze(rng, seconds):
    bus = Timeline(seconds, stereo=False)
    d = 0.2
    f = vo.glide(d, [(0, 260), (d, 380)])
    bus.add(0.0, vo.voiced(f, "a", "man", rng=rng) * env(d, [(0, 0), (d, 1)], 1.5) * 0.5
            + vo.breath(d, "a", "man", rng) * env(d, [(0, 0.1), (d, 1)]) * 0.3)
    dd = 0.28
    burst = dsp.bandpass(dsp.white(dd, rng), 1500, 8000)
    burst = burst / np.max(np.abs(burst)) * dsp.decay(dd, 0.06, 0.003)
    bus.add(0.21, burst, 1.0)
    f2 = vo.glide(0.16, [(0, 330), (0.16, 220)])
    bus.add(0.23, vo.voiced(f2, "u", "man", rough=0.4, rng=rng) * dsp.adsr(0.16, 0.01, 0.05, 0.6, 0.08), 0.4)
    return bus.out


def snore(rng, seconds):
    """An inhale that rattles in the throat, then the air let out."""
    d = 1.05
    t = dsp.t_of(d)
    flutter = 0.5 + 0.5 * np.sin(2 * np.pi * 32 * t + 0.6 * np.sin(2 * np.pi * 3 * t))
    rasp = vo.voiced(np.full(len(t), 64.0), "ə", "man", tilt=0.7, rough=0.6, rng=rng)
    air = vo.breath(d, "o", "man", rng)
    inhale = (rasp * 0.7 + air * 0.4) * flutter ** 3 * env(d, [(0, 0), (0.3, 1), (0.8, 1), (d, 0)])
    bus = Timeline(seconds, stereo=False)
    bus.add(0.02, dsp.lowpass(inhale, 2500))
    e = seconds - 1.15
    bus.add(1.12, vo.breath(e, "u", "man", rng) * env(e, [(0, 0), (0.1, 0.5), (e, 0)]), 0.35)
    return bus.out


def flirty_hum(rng, seconds):
    """A coy "mm-hm~" that slides up, a breathy "ai-yo~", a little giggle."""
    bus = Timeline(seconds, stereo=False)
    d = 0.9
    f = vo.glide(d, [(0, 230), (0.35, 330), (0.55, 300), (d, 380)])
    bus.add(0.05, (vo.voiced(f, "m", "woman", tilt=1.2, rng=rng) + vo.breath(d, "m", "woman", rng) * 0.03)
            * dsp.adsr(d, 0.08, 0.1, 0.8, 0.25))
    d = 1.0
    f = vo.glide(d, [(0, 330), (0.3, 420), (d, 260)]) * vo.vibrato(d, 5, 0.02, rng, 0.3)
    v = vo.voiced(f, [(0, "a"), (0.3, "i"), (0.5, "o"), (d, "o")], "woman", tilt=1.3, rng=rng)
    bus.add(1.0, (v + vo.breath(d, "a", "woman", rng) * 0.1) * dsp.adsr(d, 0.06, 0.2, 0.7, 0.4))
    bus.add(2.1, vo.laugh_bout(rng, "woman", 3, 360, 300, rate=7, vowel="i", breathy=0.5, duty=0.35, tilt=1.3), 0.6)
    return _room(bus.out, 0.6, 0.12)


def weary_moans(rng, seconds):
    """Long tired groans and sighs: a voice sinking on "ai~", "mm~", "o~" with breath between."""
    bus = Timeline(seconds, stereo=False)
    at = 0.2
    while at < seconds - 1.5:
        d = min(rng.uniform(1.2, 2.4), seconds - at - 0.3)
        top = rng.uniform(250, 330)
        f = vo.glide(d, [(0, top * 0.9), (d * 0.2, top), (d, top * rng.uniform(0.6, 0.75))])
        f = f * vo.vibrato(d, 4.5, 0.012, rng, 0.4)
        v1 = str(rng.choice(["a", "ə", "m", "o"]))
        v = vo.voiced(f, [(0, v1), (d, "m" if rng.random() < 0.5 else "ə")], "woman", tilt=1.4, rough=0.1, rng=rng)
        air = vo.breath(d, v1, "woman", rng)
        bus.add(at, (v * 0.8 + air * 0.18) * dsp.adsr(d, 0.15, 0.3, 0.7, d * 0.4), rng.uniform(0.7, 1.0))
        at += d + 0.1
        i = rng.uniform(0.4, 0.8)
        bus.add(at, vo.inhale(rng, "woman", i), 0.5)
        at += i + rng.uniform(0.2, 0.9)
    return _room(bus.out, 0.7, 0.12)


def girl_cry(rng, seconds):
    return vo.crying(rng, "child", seconds, 420, wail_len=(0.6, 1.3), rough=0.3, tilt=1.0)


def ghost_wail(rng, seconds):
    d = seconds - 0.1
    f = vo.glide(d, [(0, 520), (0.3, 780), (d * 0.6, 700), (d, 430)]) * vo.vibrato(d, 5.0, 0.04, rng)
    v = vo.voiced(f, [(0, "u"), (d * 0.5, "o"), (d, "u")], "woman", tilt=1.6, rng=rng)
    trem = 1 - 0.35 * (0.5 + 0.5 * np.sin(2 * np.pi * 7 * dsp.t_of(d)))
    air = vo.breath(d, "u", "woman", rng) * 0.3
    x = (v + air) * trem * dsp.adsr(d, 0.25, 0.2, 0.9, 0.5)
    return dsp.reverb(x, 2.5, 0.45, seed=13)


def phone_bill(rng, seconds):
    """An old desk phone rings twice, then a synthetic voice reads a balance reminder down the line."""
    bus = Timeline(seconds, stereo=False)
    for start in (0.2, 2.9):
        d = 1.6
        t = dsp.t_of(d)
        strikes = (np.sin(2 * np.pi * 20 * t) > 0).astype(float)
        bells = sum(np.sin(2 * np.pi * f * t) for f in (1150, 1410, 2900)) * (0.6 + 0.4 * strikes)
        bus.add(start, bells * dsp.adsr(d, 0.01, 0.05, 0.9, 0.05), 0.5)
    words = speak("您好，您的话费余额已不足，请尽快充值，谢谢。", pitch=65, speed=170)
    words = dsp.bandpass(words, 320, 3400, 3)
    bus.add(max(5.0, seconds - 0.3 - len(words) / dsp.SR), words, 1.0)
    return bus.out


def cough(rng, seconds):
    bus = Timeline(seconds, stereo=False)
    for at, g in ((0.01, 1.0), (0.27, 0.6)):
        d = 0.22
        burst = dsp.peaks(dsp.white(d, rng), [(f * 0.9, b * 4, gg) for f, b, gg in vo.formants("a", "man")])
        rasp = vo.voiced(vo.glide(d, [(0, 150), (d, 110)]), "ə", "man", tilt=0.8, rough=0.8, rng=rng)
        x = (burst / np.max(np.abs(burst)) + rasp * 0.5) * dsp.decay(d, 0.05, 0.004)
        bus.add(at, x, g)
    return bus.out


def whipping(rng, seconds):
    bus = Timeline(seconds)
    at = 0.3
    while at < seconds - 1.5:
        bus.add(at, fx.whip(rng), 1.0, rng.uniform(-0.2, 0.2))
        d = rng.uniform(0.45, 0.9)
        cry = vo.scream(rng, "man", d, rng.uniform(240, 330), vowel=str(rng.choice(["a", "ae", "o"])), rough=0.7)
        bus.add(at + 0.32, cry, rng.uniform(0.5, 0.7), 0.1)
        at += rng.uniform(1.6, 2.6)
    return _room(bus.out, 0.9, 0.18)


def man_shout(rng, seconds):
    d = seconds - 0.06
    return vo.scream(rng, "man", d, 260, vowel="a", rough=0.6)


def boy_cry(rng, seconds):
    return vo.crying(rng, "child", seconds, 360, wail_len=(0.8, 1.6), rough=0.4, tilt=0.95)


def infant_cry(rng, seconds):
    return vo.crying(rng, "baby", seconds, 470, wail_len=(0.6, 1.2), rough=0.5, tilt=0.75)


def burp(rng, seconds):
    d = 0.5
    f = vo.glide(d, [(0, 95), (0.2, 85), (d, 70)])
    v = vo.voiced(f, [(0, "o"), (d, "ə")], "man", tilt=0.7, jitter=0.08, rough=0.9, rng=rng)
    return v * dsp.adsr(d, 0.015, 0.1, 0.7, 0.2)


def yawn(rng, seconds):
    bus = Timeline(seconds, stereo=False)
    d = 1.6
    f = vo.glide(d, [(0, 180), (d, 260)])
    v = vo.voiced(f, [(0, "ə"), (d, "a")], "man", tilt=1.5, rng=rng) * env(d, [(0, 0), (d * 0.85, 0.7), (d, 0)], 2)
    air = vo.breath(d, "a", "man", rng) * env(d, [(0, 0), (d * 0.5, 0.5), (d * 0.85, 0.7), (d, 0)]) * 0.5
    bus.add(0.1, v + air)
    d2 = 2.6
    f2 = vo.glide(d2, [(0, 300), (0.4, 320), (d2, 110)]) * vo.vibrato(d2, 4, 0.01, rng)
    v2 = vo.voiced(f2, [(0, "a"), (d2 * 0.6, "o"), (d2 * 0.9, "m")], "man", tilt=1.1, rng=rng)
    bus.add(1.7, (v2 + vo.breath(d2, "o", "man", rng) * 0.2) * dsp.adsr(d2, 0.1, 0.3, 0.8, 1.2))
    bus.add(4.35, vo.breath(0.4, "m", "man", rng) * env(0.4, [(0, 0.4), (0.4, 0)]), 0.2)
    return bus.out


def spoken_phrase(rng, seconds):
    words = speak("做人厚道点", pitch=40, speed=210, amplitude=150)
    bus = Timeline(seconds)
    bus.add(0.04, words)
    return _room(bus.out, 0.5, 0.12)


def fart(rng, seconds):
    d = 0.62
    t = dsp.t_of(d)
    f = vo.glide(d, [(0, 110), (0.2, 140), (0.45, 95), (d, 80)])
    v = vo.voiced(f, [(0, "o"), (d, "u")], "man", tilt=0.5, jitter=0.1, rough=1.0, rng=rng)
    sputter = 0.6 + 0.4 * np.sign(np.sin(2 * np.pi * (9 + 5 * t) * t))
    return dsp.lowpass(v * sputter, 900, 2) * dsp.adsr(d, 0.01, 0.1, 0.8, 0.15)


# ---------------------------------------------------------------------------------------------- music

def epic_intro(rng, seconds):
    """Big drums, a driving string figure in D minor, brass chords growing to a final hit."""
    sc = mu.Score(seconds, 96, rng)
    beats = seconds / sc.spb
    chords = [["d3", "f3", "a3", "d4"], ["bb2", "d3", "f3", "bb3"], ["c3", "e3", "g3", "c4"], ["a2", "c#3", "e3", "a3"]]
    bars = int(beats // 4) - 2
    for bar in range(bars):
        ch = chords[bar % 4]
        grow = min(1.0, 0.35 + bar / (bars * 0.8))
        for i in range(8):
            note = mu.midi(ch[[0, 2, 1, 2, 0, 2, 3, 2][i]]) + 12
            sc.note(bar * 4 + i * 0.5, 0.5, note, "strings", 0.5 * grow, (i % 2 - 0.5) * 0.6, 0.9)
        if bar >= 2:
            sc.chord(bar * 4, 4, ch, "brass", 0.9 * grow)
        sc.add(bar * 4, mu.taiko(rng, grow), 0.9)
        sc.add(bar * 4 + 1.5, mu.taiko(rng, 0.6 * grow, f=80), 0.6, -0.3)
        sc.add(bar * 4 + 2, mu.taiko(rng, 0.9 * grow), 0.8, 0.3)
        if bar >= 4:
            sc.add(bar * 4 + 3, mu.taiko(rng, 0.5 * grow, f=90), 0.5)
            sc.add(bar * 4 + 3.5, mu.taiko(rng, 0.7 * grow, f=90), 0.5)
        if bar % 4 == 0:
            sc.hit(bar * 4, "crash", 0.6 * grow)
        sc.note(bar * 4, 4, mu.midi(ch[0]) - 12, "bass", 0.9)
    if bars > 6:
        sc.melody(6 * 4, "d5:2 e5:1 f5:1 a5:3 g5:1 f5:2 e5:1 d5:1 e5:4", "brass", 0.8, 0.0)
        sc.melody(10 * 4, "d5:2 e5:1 f5:1 a5:3 c6:1 bb5:2 a5:2 g5:2 a5:4", "brass", 0.9, 0.0)
    end = bars * 4
    sc.add(end, mu.roll(rng, 1.5, lambda r, v: mu.taiko(r, v, 0.8, 95), 14, (0.3, 1.0)), 0.6)
    sc.chord(end + 2, 6, ["d3", "a3", "d4", "f4", "a4"], "brass", 1.2)
    sc.add(end + 2, mu.taiko(rng, 1.3), 1.0)
    sc.hit(end + 2, "crash", 1.0)
    return sc.mix(2.0, 0.25)


def romance_intro(rng, seconds):
    """A glossy show opening: piano arpeggios, strings, a pop beat that enters and builds, a bell melody."""
    sc = mu.Score(seconds, 92, rng)
    beats = seconds / sc.spb
    prog = [["f3", "a3", "c4", "e4"], ["g3", "b3", "d4", "g4"], ["e3", "g3", "b3", "d4"], ["a3", "c4", "e4", "a4"],
            ["d3", "f3", "a3", "c4"], ["g3", "b3", "d4", "f4"], ["c3", "e3", "g3", "c4"], ["c3", "e3", "g3", "b3"]]
    bars = int(beats // 4) - 1
    mel = ["e5:1.5 d5:0.5 c5:1 e5:1", "d5:2 b4:1 g4:1", "b4:1.5 c5:0.5 d5:1 g5:1", "e5:4",
           "f5:1.5 e5:0.5 d5:1 c5:1", "d5:1.5 c5:0.5 b4:1 g4:1", "c5:1 d5:1 e5:1 g5:1", "e5:3 r:1"]
    for bar in range(bars):
        ch = prog[bar % 8]
        b0 = bar * 4
        for i in range(8):
            note = ch[[0, 1, 2, 3, 2, 1, 2, 3][i]]
            sc.note(b0 + i * 0.5, 0.5, mu.midi(note) + 12, "piano", 0.45, (i % 4 - 1.5) * 0.2)
        if bar >= 4:
            sc.chord(b0, 4, [mu.midi(n) + 12 for n in ch[:3]], "strings", 0.7)
        sc.note(b0, 2, mu.midi(ch[0]) - 12, "bass", 0.8 if bar >= 8 else 0.4)
        sc.note(b0 + 2, 2, mu.midi(ch[0]) - 12, "bass", 0.7 if bar >= 8 else 0.3)
        if bar >= 8:
            sc.pattern(b0, 1, "x.......x.x.....", "kick", 0.8)
            sc.pattern(b0, 1, "....x.......x...", "snare", 0.6)
            sc.pattern(b0, 1, "x.x.x.x.x.x.x.x.", "hat", 0.5, 0.3)
        if bar >= 8 and bar % 8 == 0:
            sc.hit(b0, "crash", 0.5)
        if bar >= 12:
            sc.melody(b0, mel[bar % 8], "bell", 0.55, 0.1)
            sc.melody(b0, mel[bar % 8], "lead", 0.25, -0.1)
    end = bars * 4
    sc.chord(end, 6, ["c3", "g3", "c4", "e4", "g4", "c5"], "strings", 1.0)
    sc.note(end, 4, "c5", "bell", 0.6)
    sc.hit(end, "crash", 0.6)
    return sc.mix(1.8, 0.22)


def entrance_groove(rng, seconds):
    """An upbeat entrance: four-on-the-floor, clapping backbeat, bouncing bass, brass stabs and a hook."""
    sc = mu.Score(seconds, 122, rng)
    beats = seconds / sc.spb
    prog = [["a3", "c4", "e4"], ["f3", "a3", "c4"], ["c4", "e4", "g4"], ["g3", "b3", "d4"]]
    bars = int(beats // 4) - 1
    hook = ["e5:0.5 e5:0.5 r:0.5 d5:0.5 e5:1 g5:1", "a5:0.5 g5:0.5 e5:0.5 d5:0.5 c5:2",
            "c5:0.5 d5:0.5 e5:0.5 g5:0.5 a5:1 g5:1", "e5:1 d5:1 b4:2"]
    for bar in range(bars):
        ch = prog[bar % 4]
        b0 = bar * 4
        sc.pattern(b0, 1, "x...x...x...x...", "kick", 0.9)
        if bar >= 2:
            sc.pattern(b0, 1, "....x.......x...", "clap", 0.9)
            sc.pattern(b0, 1, "..x...x...x...x.", "openhat", 0.5)
        bass_line = [0, 0, 12, 0, 0, 12, 7, 0]
        for i, off in enumerate(bass_line):
            sc.note(b0 + i * 0.5, 0.45, mu.midi(ch[0]) - 24 + off, "bass", 0.8)
        if bar >= 4:
            for st in (0.5, 1.5, 2.5, 3.5):
                sc.chord(b0 + st, 0.3, [mu.midi(n) + 12 for n in ch], "brass", 0.6)
        if bar >= 8:
            sc.melody(b0, hook[bar % 4], "lead", 0.5)
        if bar % 8 == 0:
            sc.hit(b0, "crash", 0.6)
    end = bars * 4
    sc.chord(end, 3, ["a3", "c4", "e4", "a4"], "brass", 1.1)
    sc.hit(end, "crash", 0.9)
    sc.hit(end, "kick", 1.0)
    return sc.mix(1.2, 0.18)


def light_on(rng, seconds):
    """A rising whoosh that blooms into a bright chord with sparkles."""
    bus = Timeline(seconds)
    bus.add(0.0, fx.whoosh(rng, 0.9, 300, 6000, peak=0.95), 0.5)
    for i, note in enumerate(("c5", "e5", "g5", "c6", "e6", "g6")):
        bus.add(0.85 + 0.02 * i, mu.chime(mu.hz(note), 3.5, 0.6), 0.5, (i - 2.5) * 0.3)
    for note in ("c4", "g4", "c5", "e5"):
        bus.add(0.85, mu.pad(mu.hz(note), 4.0, 1.0, rng), 0.6)
    bus.add(0.85, mu.kick(rng, 0.8), 0.6)
    for _ in range(12):
        bus.add(rng.uniform(1.0, 3.5), mu.chime(rng.uniform(2500, 5000), 0.6, 0.3), 0.25, rng.uniform(-1, 1))
    return _room(bus.out, 1.8, 0.3)


def light_off(rng, seconds):
    """A heavy switch clunks, the power sinks away and a dark chord dies out."""
    bus = Timeline(seconds)
    bus.add(0.05, fx.thud(rng, 0.8, 0.4), 0.9)
    bus.add(0.05, fx.burst(rng, 0.1, 800, 5000, 0.01), 0.45)
    d = 1.6
    f = vo.glide(d, [(0, 900), (d, 50)])
    drop = dsp.harmonic(f, amps=[1, 0.5, 0.3, 0.2, 0.1], top=6000) * env(d, [(0, 0), (0.02, 1), (d, 0)])
    bus.add(0.1, drop, 0.5)
    for note in ("c3", "eb3", "g3", "c4"):
        bus.add(0.3, mu.pad(mu.hz(note), 3.6, 1.0, rng), 0.6)
    bus.add(0.1, mu.taiko(rng, 0.8, 1.4, 50), 0.7)
    return _room(bus.out, 2.0, 0.3)


def gambler_theme(rng, seconds):
    """A slow-motion hero's entrance: pulsing synth brass in C minor, heavy half-time drums, rising theme."""
    sc = mu.Score(seconds, 84, rng)
    beats = seconds / sc.spb
    prog = [["c3", "eb3", "g3"], ["ab2", "c3", "eb3"], ["bb2", "d3", "f3"], ["g2", "b2", "d3"]]
    bars = int(beats // 4) - 2
    theme = ["c5:1.5 eb5:0.5 g5:2", "ab5:1.5 g5:0.5 f5:1 eb5:1", "d5:1.5 eb5:0.5 f5:2", "g5:3 b4:1",
             "c5:1 eb5:1 g5:1 c6:1", "bb5:1.5 ab5:0.5 g5:2", "f5:1 eb5:1 d5:1 f5:1", "g5:4"]
    sc.add(0, fx.whoosh(rng, 3.0, 80, 2000, peak=0.9), 0.4)
    for bar in range(bars):
        ch = prog[bar % 4]
        b0 = bar * 4
        for i in range(8):
            sc.chord(b0 + i * 0.5, 0.4, [mu.midi(n) + 12 for n in ch], "brass", 0.35 + 0.25 * (i % 2 == 0))
        sc.note(b0, 4, mu.midi(ch[0]) - 12, "bass", 1.0)
        sc.hit(b0, "kick", 1.0)
        sc.hit(b0 + 2, "snare", 0.9)
        sc.add(b0 + 2, mu.taiko(rng, 0.7), 0.5)
        sc.pattern(b0, 1, "x.x.x.x.x.x.x.x.", "hat", 0.4, 0.2)
        if bar >= 2:
            sc.chord(b0, 4, [mu.midi(n) + 24 for n in ch], "strings", 0.6)
        if bar >= 4:
            sc.melody(b0, theme[(bar - 4) % 8], "lead", 0.5)
            sc.melody(b0, theme[(bar - 4) % 8], "brass", 0.5)
        if bar % 4 == 0:
            sc.hit(b0, "crash", 0.7)
    end = bars * 4
    sc.chord(end, 7, ["c3", "g3", "c4", "eb4", "g4"], "brass", 1.2)
    sc.chord(end, 7, ["c4", "g4", "c5"], "strings", 1.0)
    sc.add(end, mu.taiko(rng, 1.3), 1.0)
    sc.hit(end, "crash", 1.0)
    return sc.mix(2.0, 0.25)


def magic_air(rng, seconds):
    """Slow bright chords with a raised fourth, twinkles everywhere and soft gusts."""
    sc = mu.Score(seconds, 60, rng)
    chords = [["f3", "a3", "c4", "e4", "b4"], ["g3", "b3", "d4", "f#4"], ["e3", "g3", "b3", "d4", "a4"],
              ["d3", "f#3", "a3", "c#4", "e4"]]
    at = 0.0
    i = 0
    while at < seconds - 2:
        sc.chord(at, 5.5, chords[i % 4], "pad", 1.2, 0.8)
        sc.note(at, 5.5, mu.midi(chords[i % 4][0]) - 12, "pad", 0.5)
        at += 5.0
        i += 1
    for _ in range(int(seconds * 3)):
        t = rng.uniform(0, seconds - 1)
        note = int(rng.choice([72, 74, 76, 79, 81, 83, 84, 86, 88, 91]))
        sc.add(t, mu.chime(mu.hz(note), 1.5, rng.uniform(0.2, 0.6)), 0.5, rng.uniform(-1, 1))
    for k in range(4):
        sc.add(rng.uniform(0, seconds - 4), fx.whoosh(rng, 3.5, 500, 4000), 0.15)
    return sc.mix(3.5, 0.45, seed=21)


def news_theme(rng, seconds):
    """A bright, stately news opener: timpani roll, brass fanfare in C major, sweeping strings, final chord."""
    sc = mu.Score(seconds, 100, rng)
    beats = seconds / sc.spb
    sc.add(0, mu.roll(rng, 2.2, lambda r, v: mu.timpani(r, 98, v, 1.2), 16, (0.2, 1.0)), 0.7)
    b = 4.0
    fan = ["c5:0.75 g4:0.25 c5:0.5 e5:0.5 g5:2", "a5:0.75 g5:0.25 e5:0.5 c5:0.5 d5:2",
           "e5:0.75 d5:0.25 c5:0.5 e5:0.5 g5:1 c6:1", "b5:0.75 a5:0.25 g5:0.5 f5:0.5 g5:2"]
    prog = [["c3", "e3", "g3", "c4"], ["f3", "a3", "c4", "f4"], ["a2", "c3", "e3", "a3"], ["g2", "b2", "d3", "g3"]]
    bars = int((beats - 4) // 4) - 1
    for bar in range(bars):
        ch = prog[bar % 4]
        b0 = b + bar * 4
        sc.melody(b0, fan[bar % 4], "brass", 1.0, 0.0)
        sc.chord(b0, 4, [mu.midi(n) + 12 for n in ch], "strings", 0.8)
        sc.note(b0, 4, mu.midi(ch[0]) - 12, "bass", 0.8)
        sc.add(b0, mu.timpani(rng, mu.hz(ch[0]) / 2, 0.8), 0.6)
        sc.add(b0 + 2, mu.timpani(rng, mu.hz(ch[0]) * 0.75, 0.5), 0.4)
        for i in range(8):
            sc.note(b0 + i * 0.5, 0.5, mu.midi(ch[i % 4]) + 24, "pluck", 0.3, 0.4)
        if bar % 4 == 0:
            sc.hit(b0, "crash", 0.5)
    end = b + bars * 4
    sc.chord(end, 6, ["c3", "g3", "c4", "e4", "g4", "c5"], "brass", 1.3)
    sc.chord(end, 6, ["c4", "e4", "g4", "c5"], "strings", 1.0)
    sc.add(end, mu.timpani(rng, 65, 1.2, 3.0), 0.8)
    sc.hit(end, "crash", 0.8)
    return sc.mix(2.2, 0.25)


def desktop_sounds(rng, seconds):
    """A tour of made-up desktop system sounds: start-up swell, notices, an error, a log-off, a shut-down."""
    bus = Timeline(seconds)

    def swell(notes, d, bright=1.0):
        out = Timeline(d)
        for i, n in enumerate(notes):
            out.add(0.0, mu.pad(mu.hz(n), d, 1.0, rng), 0.5, (i / max(1, len(notes) - 1) - 0.5))
        return out.out

    def arp(notes, step, inst="chime", vel=0.7, d=2.0):
        out = Timeline(step * len(notes) + d)
        for i, n in enumerate(notes):
            out.add(i * step, mu.INSTRUMENTS[inst](mu.hz(n), d, vel), 0.6, (i % 3 - 1) * 0.3)
        return out.out

    bus.add(0.3, swell(["eb3", "bb3", "eb4", "g4", "d5"], 5.0), 0.8)
    bus.add(1.2, arp(["bb4", "eb5", "f5", "bb5", "g5"], 0.22, "chime", 0.6, 3.0), 0.7)
    bus.add(6.5, arp(["a5", "e6"], 0.09, "chime", 0.7, 1.2))
    bus.add(8.5, arp(["c4", "c4"], 0.16, "organ", 0.8, 0.3), 0.8)
    bus.add(10.5, arp(["g5", "d5"], 0.12, "bell", 0.6, 1.5), 0.9)
    bus.add(12.5, arp(["f4", "a4", "c5", "f5"], 0.07, "pluck", 0.8, 1.2), 0.9)
    bus.add(12.8, swell(["f3", "c4", "f4", "a4"], 2.5), 0.5)
    bus.add(15.5, arp(["e5", "b5"], 0.1, "chime", 0.7, 1.0))
    bus.add(17.5, arp(["d4"], 0.1, "organ", 0.9, 0.45), 0.8)
    bus.add(19.5, arp(["c6", "g5", "e5", "c5"], 0.12, "chime", 0.6, 2.0), 0.9)
    bus.add(22.5, swell(["ab3", "eb4", "c5", "g5"], 4.5), 0.8)
    bus.add(22.8, arp(["g5", "eb5", "c5", "ab4", "eb4"], 0.28, "bell", 0.5, 2.5), 0.6)
    return _room(bus.out, 1.5, 0.25)


# ---------------------------------------------------------------------------------------------- scenes

def brawl(rng, seconds):
    """A street fight: an agitated crowd, blows, shouts, things falling, a bottle breaking."""
    crowd = Timeline(seconds)
    for i in range(7):
        talk = vo.babble(rng, ["man", "man", "woman"][i % 3], seconds, [120, 150, 240][i % 3] * rng.uniform(0.9, 1.2),
                         syll_rate=7, excite=1.6, rough=0.25)
        crowd.add(0, talk, 0.16, rng.uniform(-1, 1))
    bus = Timeline(seconds)
    bus.add(0, _room(crowd.out, 0.8, 0.3))
    at = 1.5
    while at < seconds - 1.5:
        kind = rng.random()
        if kind < 0.55:
            for k in range(int(rng.integers(1, 4))):
                bus.add(at + k * rng.uniform(0.18, 0.3), fx.punch(rng, rng.uniform(0.7, 1.0)), 0.7,
                        rng.uniform(-0.4, 0.4))
            bus.add(at + 0.15, vo.scream(rng, "man", rng.uniform(0.3, 0.6), rng.uniform(200, 280), "a", 0.7), 0.35,
                    rng.uniform(-0.5, 0.5))
        elif kind < 0.7:
            bus.add(at, fx.thud(rng, 1.0, 0.6), 0.8)
            bus.add(at + 0.05, fx.burst(rng, 0.5, 200, 4000, 0.08), 0.3)
        elif kind < 0.8:
            bus.add(at, glass_smash(rng, 2.5), 0.4, rng.uniform(-0.6, 0.6))
        else:
            bus.add(at, vo.scream(rng, "woman", rng.uniform(0.6, 1.0), rng.uniform(800, 1000)), 0.3,
                    rng.uniform(-0.8, 0.8))
        at += rng.uniform(0.6, 1.6)
    return _room(bus.out, 1.0, 0.15)


def beating(rng, seconds):
    bus = Timeline(seconds)
    at = 0.3
    while at < seconds - 0.8:
        if rng.random() < 0.7:
            bus.add(at, fx.punch(rng, rng.uniform(0.8, 1.1)), 1.0, rng.uniform(-0.2, 0.2))
        else:
            bus.add(at, fx.slap(rng), 0.9, rng.uniform(-0.2, 0.2))
        if rng.random() < 0.5:
            d = rng.uniform(0.25, 0.5)
            f = vo.glide(d, [(0, rng.uniform(200, 260)), (d, 150)])
            grunt = vo.voiced(f, [(0, "ə"), (d, "o")], "man", tilt=0.9, rough=0.6, rng=rng) * dsp.adsr(d, 0.01, 0.1,
                                                                                                     0.6, 0.1)
            bus.add(at + 0.08, grunt, 0.5)
        at += rng.uniform(0.3, 0.8)
    return _room(bus.out, 0.6, 0.12)


def kids_quarrel(rng, seconds):
    bus = Timeline(seconds, stereo=False)
    at = 0.1
    who = 0
    while at < seconds - 0.8:
        d = min(rng.uniform(0.8, 1.8), seconds - at - 0.2)
        f0 = [330, 390][who] * rng.uniform(0.95, 1.1)
        talk = vo.babble(rng, "child", d, f0, syll_rate=7.5, excite=1.8, phrase=(4, 9), pause=(0.03, 0.1),
                         tilt=0.9, rough=0.2)
        bus.add(at, talk, 1.0)
        at += d * rng.uniform(0.7, 1.0)  # they cut each other off
        who = 1 - who
    return bus.out


def sword_fight(rng, seconds):
    bus = Timeline(seconds, stereo=False)
    at = 0.1
    while at < seconds - 0.6:
        bus.add(at, fx.whoosh(rng, 0.18, 800, 4000, up=True), 0.3)
        bus.add(at + 0.16, fx.clang(rng, 1.2, rng.uniform(900, 1600)), rng.uniform(0.6, 1.0))
        at += rng.uniform(0.25, 0.6)
    return bus.out


def gunfight(rng, seconds):
    bus = Timeline(seconds)
    at = 0.2
    while at < seconds - 1.0:
        where = rng.uniform(-1, 1)
        dist = rng.uniform(0, 0.8)
        shots = int(rng.choice([1, 1, 2, 3, 6]))
        gap = 0.1 if shots >= 6 else rng.uniform(0.15, 0.4)
        for k in range(shots):
            bus.add(at + k * gap, fx.gunshot(rng, rng.uniform(0.8, 1.2), dist, 1.0), 0.8, where)
        if rng.random() < 0.3:
            bus.add(at + shots * gap + 0.05, fx.ricochet(rng, 0.45), 0.6, -where)
        if dist < 0.3 and rng.random() < 0.5:
            bus.add(at + 0.3, fx.casing(rng), 0.5, where * 0.5)
        at += shots * gap + rng.uniform(0.2, 1.2)
    return bus.out


def helicopter(rng, seconds):
    n = dsp.n_of(seconds)
    t = dsp.t_of(seconds)
    blade = 18.0  # blade passes per second
    ph = (t * blade) % 1.0
    chop = 0.35 + np.exp(-ph / 0.1)
    body = dsp.lowpass(dsp.white(seconds, rng), 600, 2) * chop * 3
    thump = np.sin(2 * np.pi * 36 * t) * chop
    turbine = np.sin(2 * np.pi * 3200 * t) * 0.05 + dsp.bandpass(dsp.white(seconds, rng), 3000, 6000) * 0.08
    x = dsp.lowpass(body / np.std(body) + thump * 0.8, 2000) + turbine
    return fx.doppler(x[:n], seconds, seconds * 0.5, speed=35, closest=25)


def ghost_fire(rng, seconds):
    bus = Timeline(seconds)
    flame = dsp.moving_filter(dsp.white(seconds, rng),
                              lambda tt, f: dsp.resonance(f, 500 + 350 * np.sin(2 * np.pi * 0.4 * tt), 700))
    flame = flame / np.max(np.abs(flame)) * (0.6 + 0.4 * dsp.smooth_random(seconds, rng, 3))
    bus.add(0, flame, 0.5)
    for i in range(3):
        d = rng.uniform(2.0, 3.0)
        f = vo.glide(d, [(0, rng.uniform(600, 900)), (d, rng.uniform(250, 400))]) * vo.vibrato(d, 5, 0.02, rng)
        at = rng.uniform(0.2, seconds - d)
        tone = np.sin(2 * np.pi * np.cumsum(f) / dsp.SR) * dsp.adsr(d, 0.4, 0.3, 0.7, 0.8)
        bus.add(at, tone, 0.3, rng.uniform(-0.6, 0.6))
    t = dsp.t_of(seconds)
    drone = np.sin(2 * np.pi * 55 * t) + 0.5 * np.sin(2 * np.pi * 58.3 * t)
    bus.add(0, drone * env(seconds, [(0, 0), (1, 1), (seconds - 1, 1), (seconds, 0)]), 0.2)
    bus.add(0.2, fx.whoosh(rng, 2.0, 200, 2500), 0.4)
    return dsp.reverb(bus.out, 2.5, 0.4, seed=17)


def police_siren(rng, seconds):
    half = seconds * 0.55
    f1 = fx.siren_wail(dsp.n_of(half) / dsp.SR, 650, 1500, 2.6, phase=0.0)
    f2 = fx.siren_yelp(seconds - half, 700, 1550, 3.3)
    f = np.concatenate([f1, f2])
    tone = fx.horn_tone(f, None)
    return fx.doppler(tone, seconds, seconds * 0.6, speed=15, closest=12)


def crow_flyby(rng, seconds):
    bus = Timeline(seconds)
    for i, at in enumerate((0.25, 0.75, 1.25)):
        d = 0.33
        f = vo.glide(d, [(0, 520), (0.08, 600), (d, 440)])
        caw = vo.voiced(f, [(0, "a"), (d, "ae")], "child", tilt=0.5, jitter=0.06, rough=1.0, rng=rng)
        caw = caw + vo.breath(d, "a", "child", rng) * 0.3
        bus.add(at, caw * dsp.adsr(d, 0.02, 0.1, 0.7, 0.1), 0.8 - 0.15 * i, -0.6 + 0.5 * i)
    for k in range(8):
        bus.add(0.1 + k * 0.23, fx.whoosh(rng, 0.2, 200, 900), 0.25, -0.8 + 0.2 * k)
    return _room(bus.out, 1.2, 0.2)


def wolf_howl(rng, seconds):
    bus = Timeline(seconds)
    d = 3.0
    f = vo.glide(d, [(0, 380), (0.5, 640), (2.0, 620), (d, 420)]) * vo.vibrato(d, 4.5, 0.01, rng, 0.8)
    howl = vo.voiced(f, [(0, "u"), (0.6, "o"), (2.2, "o"), (d, "u")], "woman", tilt=1.7, rng=rng)
    bus.add(0.1, howl * dsp.adsr(d, 0.3, 0.2, 0.9, 0.8), 1.0, -0.3)
    d2 = 2.4
    f2 = vo.glide(d2, [(0, 420), (0.4, 700), (1.6, 680), (d2, 480)]) * vo.vibrato(d2, 5, 0.012, rng, 0.6)
    howl2 = vo.voiced(f2, [(0, "u"), (0.5, "o"), (d2, "u")], "woman", tilt=1.8, rng=rng)
    bus.add(2.2, dsp.lowpass(howl2, 2500) * dsp.adsr(d2, 0.3, 0.2, 0.9, 0.7), 0.4, 0.6)
    wind = dsp.bandpass(dsp.pink(seconds, rng), 200, 1200) * 0.04
    return dsp.reverb(bus.out, 2.8, 0.35, seed=19) + wind


def ambulance(rng, seconds):
    t = dsp.t_of(seconds)
    f = np.where((t // 0.45) % 2 == 0, 960.0, 770.0)
    f = dsp.lowpass(f, 40, 1)
    return _room(fx.horn_tone(f, None), 0.5, 0.1)


def car_start(rng, seconds):
    n = dsp.n_of(seconds)
    t = dsp.t_of(seconds)
    # starter motor cranking, then the engine catches, revs twice and settles to idle
    rpm = np.interp(t, [0, 1.2, 1.35, 1.6, 2.5, 3.0, 3.6, 4.3, 4.8, seconds],
                    [220, 260, 900, 1400, 950, 2800, 1100, 3400, 900, 850])
    eng = fx.engine(rng, seconds, rpm, 4, rough=0.25)[:n]
    eng *= np.clip((t - 1.2) / 0.1, 0, 1)
    crank_ph = (t * 11) % 1.0
    crank = dsp.bandpass(dsp.white(seconds, rng), 300, 3000) * (0.4 + 0.6 * np.exp(-crank_ph / 0.15))
    whine = np.sin(2 * np.pi * 1800 * t) * 0.15
    starter = (crank / np.std(crank) * 0.25 + whine) * (t < 1.3) * np.minimum(t / 0.05, 1)
    x = eng + starter * 0.5
    return np.vstack([x, np.roll(x, 40)])


def car_drift(rng, seconds):
    n = dsp.n_of(seconds)
    t = dsp.t_of(seconds)
    rpm = np.interp(t, [0, 0.6, 1.0, 3.5, seconds], [3000, 5200, 4800, 5500, 3000])
    eng = fx.engine(rng, seconds, rpm, 6, rough=0.2, bright=1.3)[:n]
    sq_f = 1050 + 120 * dsp.smooth_random(seconds, rng, 8)
    squeal = dsp.harmonic(sq_f, amps=[1, 0.4, 0.2], top=8000) * (1 + 0.4 * dsp.smooth_random(seconds, rng, 40))
    squeal += dsp.bandpass(dsp.white(seconds, rng), 800, 3000) * 0.4
    squeal *= env(seconds, [(0, 0), (0.7, 0), (0.9, 1), (3.6, 0.9), (4.2, 0), (seconds, 0)])
    x = eng * 0.6 + squeal * 0.5
    return fx.doppler(x, seconds, seconds * 0.45, speed=25, closest=10)


def train_whistle(rng, seconds):
    d = seconds - 0.08
    x = fx.pipe_chord(rng, d, [311, 370, 466], breath=0.15) * dsp.adsr(d, 0.06, 0.1, 0.9, 0.25)
    return _room(x, 1.5, 0.3)


def brake_squeal(rng, seconds):
    d = seconds - 0.05
    f = 2900 + 150 * dsp.smooth_random(d, rng, 12)
    sq = dsp.harmonic(f, d, amps=[1, 0.3]) * (1 + 0.5 * dsp.smooth_random(d, rng, 30))
    grind = dsp.bandpass(dsp.white(d, rng), 500, 4000) * 0.3
    return (sq + grind) * dsp.adsr(d, 0.05, 0.1, 0.9, 0.25)


def truck_horn(rng, seconds):
    d = seconds - 0.1
    x = 0
    for f in (185, 233):
        x = x + dsp.harmonic(f * (1 + 0.002 * dsp.smooth_random(d, rng, 5)), amps=list(1 / np.arange(1, 30) ** 0.7),
                             top=5000)
    x = dsp.peaks(x, [(500, 400, 1.0), (1500, 800, 0.6)])
    return _room(x / np.max(np.abs(x)) * dsp.adsr(d, 0.04, 0.1, 0.9, 0.15), 1.2, 0.25)


def fire_alarm(rng, seconds):
    """An alarm bell rattling away, then an electronic whoop taking over, both in a corridor."""
    t = dsp.t_of(seconds)
    # the hammer hits the gong 18 times a second; every hit rings the same partials again
    hits = np.zeros_like(t)
    times = np.arange(0.02, 13.5, 1 / 18.0) + rng.normal(0, 0.002, len(np.arange(0.02, 13.5, 1 / 18.0)))
    hits[(times * dsp.SR).astype(int)] = rng.uniform(0.8, 1.0, len(times))
    tr = dsp.t_of(0.4)
    ring = sum(a * np.sin(2 * np.pi * f * tr) * np.exp(-tr / d)
               for f, a, d in ((1180, 1.0, 0.25), (2950, 0.5, 0.12), (4400, 0.35, 0.08), (6100, 0.2, 0.05)))
    bell = dsp.convolve(hits, ring)[:len(t)]
    sweep = 600 + 700 * ((t % 1.2) / 1.2)
    whoop = fx.horn_tone(sweep, None) * ((t % 1.2) < 1.0)
    mix = bell * env(seconds, [(0, 1), (12, 1), (13.5, 0.3), (seconds, 0.3)]) + \
        whoop * env(seconds, [(0, 0), (11.5, 0), (13, 0.8), (seconds, 0.8)]) * 0.7
    return _room(mix, 1.0, 0.2)


def dogs_barking(rng, seconds):
    bus = Timeline(seconds)
    dogs = [(420, 0.4, "child"), (300, -0.5, "man"), (600, 0.7, "baby")]
    at = 0.1
    while at < seconds - 0.8:
        f0, where, kind = dogs[int(rng.integers(len(dogs)))]
        for k in range(int(rng.integers(1, 4))):
            d = rng.uniform(0.12, 0.2)
            f = vo.glide(d, [(0, f0 * 1.2), (d * 0.3, f0 * 1.4), (d, f0 * 0.8)])
            bark = vo.voiced(f, [(0, "a"), (d, "ə")], kind, tilt=0.6, jitter=0.05, rough=0.8, rng=rng)
            bark = bark + vo.breath(d, "a", kind, rng) * 0.4
            bus.add(at + k * rng.uniform(0.22, 0.35), bark * dsp.adsr(d, 0.005, 0.05, 0.6, 0.06), 0.9, where)
        if rng.random() < 0.15:
            gd = rng.uniform(0.8, 1.4)
            growl = vo.voiced(np.full(dsp.n_of(gd), f0 * 0.3), "o", "man", tilt=0.6, rough=1.0, rng=rng)
            bus.add(at + 0.8, growl * dsp.adsr(gd, 0.1, 0.1, 0.8, 0.2), 0.3, where)
        at += rng.uniform(0.7, 2.2)
    return _room(bus.out, 1.4, 0.2)


def glass_smash(rng, seconds):
    """A pane bursting: the crash, a shower of shards, then stragglers dropping out of the frame and settling."""
    bus = Timeline(seconds)
    bus.add(0.05, fx.burst(rng, 0.5, 800, 12000, 0.12), 0.9)
    bus.add(0.05, fx.thud(rng, 0.6, 0.3), 0.5)
    for k in range(int(140 * min(1.0, seconds / 6))):
        at = 0.05 + rng.exponential(0.5)
        if at < seconds - 0.3:
            bus.add(at, fx.tinkle(rng, 0.25), 0.6 * np.exp(-at / 1.2) + 0.05, rng.uniform(-0.8, 0.8))
    if seconds > 4:
        late = seconds * 0.45
        bus.add(late, fx.burst(rng, 0.3, 1500, 12000, 0.05), 0.35, 0.4)
        for k in range(30):
            at = late + rng.exponential(0.6)
            if at < seconds - 0.3:
                bus.add(at, fx.tinkle(rng, 0.25), 0.25 * np.exp(-(at - late) / 0.8) + 0.03, rng.uniform(-0.6, 0.8))
    return _room(bus.out, 0.8, 0.15)


def single_shot(rng, seconds):
    bus = Timeline(seconds)
    bus.add(0.1, fx.gunshot(rng, 1.2, 0.0, 1.8), 1.0)
    bus.add(0.6, fx.casing(rng), 0.4, 0.3)
    return _room(bus.out, 1.6, 0.2)


def gong_strikes(rng, seconds):
    bus = Timeline(seconds)
    bus.add(0.05, mu.gong(rng, 1.0, seconds, 150, bend=-0.02), 1.0)
    bus.add(2.4, mu.gong(rng, 0.6, seconds - 2.4, 150, bend=-0.02), 0.7)
    return _room(bus.out, 1.5, 0.15)


def thunderstorm(rng, seconds):
    x = fx.thunder(rng, seconds, at=0.3, near=1.0)
    rain = fx.rain_wash(rng, seconds, 0.08)
    return x + rain


def heavy_rain(rng, seconds):
    wash = fx.rain_wash(rng, seconds, 1.0)
    drops = fx.drops(rng, seconds, 90, level=1.0)
    far = fx.thunder(rng, seconds, at=seconds * 0.55, near=0.2) * 0.5
    return wash + drops + far


def motorbike(rng, seconds):
    n = dsp.n_of(seconds)
    t = dsp.t_of(seconds)
    rpm = np.interp(t, [0, 0.4, 1.2, 1.5, 2.6, seconds], [2000, 5500, 7500, 6000, 8500, 6000])
    x = fx.engine(rng, seconds, rpm, 1, rough=0.35, bright=1.5)[:n]
    return fx.doppler(x, seconds, seconds * 0.55, speed=30, closest=8)


def pistol(rng, seconds):
    bus = Timeline(seconds)
    bus.add(0.05, fx.gunshot(rng, 0.8, 0.0, 1.2), 1.0)
    bus.add(0.85, fx.gunshot(rng, 0.8, 0.0, 1.2), 0.95)
    bus.add(0.5, fx.casing(rng), 0.3, 0.4)
    return _room(bus.out, 1.2, 0.15)


def rifle_bursts(rng, seconds):
    bus = Timeline(seconds)
    at = 0.05
    for burst in (5, 3, 7):
        for k in range(burst):
            bus.add(at + k * 0.1, fx.gunshot(rng, 1.0, 0.0, 0.7), 0.8)
            if rng.random() < 0.5:
                bus.add(at + k * 0.1 + 0.35, fx.casing(rng), 0.25, rng.uniform(-0.5, 0.5))
        at += burst * 0.1 + 0.35
    return _room(bus.out, 1.0, 0.15)


def bell_strikes(rng, seconds):
    bus = Timeline(seconds)
    bus.add(0.02, mu.bell(mu.hz("f4"), seconds, 1.0), 1.0)
    bus.add(1.1, mu.bell(mu.hz("f4"), seconds - 1.1, 0.8), 0.8)
    return _room(bus.out, 1.5, 0.2)


def toilet_flush(rng, seconds):
    lever = fx.knock(rng, 0.6) * 0.5
    rush = dsp.moving_filter(dsp.white(seconds, rng),
                             lambda tt, f: dsp.resonance(f, 700 + 600 * np.clip(tt / 2.5, 0, 1), 1500))
    rush = rush / np.max(np.abs(rush)) * env(seconds, [(0, 0), (0.4, 1), (3.0, 0.9), (4.5, 0.3), (seconds, 0.1)])
    gurgle = fx.bubbles(rng, seconds, 30, 200, 900) * env(seconds, [(0, 0), (2.5, 0.2), (3.5, 1), (5.5, 0.2),
                                                                   (seconds, 0)])
    refill = dsp.bandpass(dsp.white(seconds, rng), 1200, 5000) * env(seconds, [(0, 0), (4.5, 0), (5.5, 0.05),
                                                                              (seconds, 0.03)])
    bus = Timeline(seconds, stereo=False)
    bus.add(0.0, lever)
    bus.add(0.0, rush + gurgle * 0.6 + refill)
    return bus.out


def door_knocks(rng, seconds):
    bus = Timeline(seconds, stereo=False)
    at = 0.2
    for group in (3, 3, 4):
        for k in range(group):
            bus.add(at + k * 0.2 + rng.uniform(-0.01, 0.01), fx.knock(rng, rng.uniform(0.8, 1.0)))
        at += group * 0.2 + 1.0
    return dsp.reverb(bus.out, 0.5, 0.15, seed=23)


def coins_pouring(rng, seconds):
    bus = Timeline(seconds)
    density = env(seconds, [(0, 5), (1.0, 35), (8.0, 45), (12.5, 20), (14.5, 3), (seconds, 0)])
    t = 0.0
    while t < seconds - 0.5:
        rate = float(density[min(len(density) - 1, int(t * dsp.SR))]) + 1e-3
        t += rng.exponential(1 / rate)
        bus.add(t, fx.coin(rng), rng.uniform(0.2, 0.6), rng.uniform(-0.6, 0.6))
    pile = dsp.highpass(dsp.white(seconds, rng), 3000) * env(seconds, [(0, 0), (1, 0.05), (12, 0.05), (14, 0),
                                                                       (seconds, 0)])
    return _room(bus.out, 0.6, 0.12) + np.vstack([pile, pile]) * 0.5


def pouring_water(rng, seconds):
    """A stream into a jug: splash, bubbles, and the cavity's note rising as it fills."""
    stream = dsp.moving_filter(dsp.white(seconds, rng),
                               lambda tt, f: 0.3 * dsp.resonance(f, 1200, 2500)
                               + dsp.resonance(f, 300 + 900 * np.clip(tt / (seconds - 1.0), 0, 1), 150))
    level = env(seconds, [(0, 0), (0.3, 1), (seconds - 1.2, 1), (seconds - 0.6, 0), (seconds, 0)])
    x = stream / np.max(np.abs(stream)) * level
    x = x + fx.bubbles(rng, seconds, 40, 400, 1500, 0.5) * level
    return _room(x, 0.5, 0.12)


RECIPES = {
    1: laugh_track, 2: baby_giggles, 3: small_group_laugh, 4: crowd_roar_laugh, 5: burst_laugh,
    6: cheering_applause, 7: intense_applause, 8: light_applause, 9: envy_wow, 10: contempt,
    11: annoyed, 12: screams, 13: comic_boing, 14: slide_whistle_honk, 15: bonk,
    16: sad_trombone, 17: zip_pop, 18: double_boing, 19: ta_da, 20: snicker,
    21: man_kiss, 22: woman_kiss, 23: heartbeat, 24: sneeze, 25: snore,
    26: flirty_hum, 27: weary_moans, 28: girl_cry, 29: ghost_wail, 30: evil_laugh,
    31: epic_intro, 32: romance_intro, 33: entrance_groove, 34: light_on, 35: light_off,
    36: man_laugh, 37: phone_bill, 38: cough, 39: whipping, 40: man_shout,
    42: boy_cry, 43: chipmunk_antics, 44: baby_laugh, 45: infant_cry,
    46: burp, 47: yawn, 48: child_laugh,
    49: lambda rng, s: comedy_routine(rng, s, 125, "man", 6.5, 1.3, 10),
    50: jittery_song,
    51: lambda rng, s: comedy_routine(rng, s, 175, "man", 7.5, 1.6, 8),
    52: wheezy_giggle, 53: spoken_phrase, 54: brawl, 55: fart,
    56: pigsy_folk, 57: sword_fight, 58: gunfight, 59: helicopter, 60: ghost_fire,
    61: police_siren, 62: crow_flyby, 63: wolf_howl, 64: beating, 65: kids_quarrel,
    66: ambulance, 67: car_start, 68: car_drift, 69: train_whistle, 70: desktop_sounds,
    71: brake_squeal, 72: truck_horn, 73: fire_alarm, 74: dogs_barking, 75: glass_smash,
    76: single_shot, 77: gong_strikes, 78: gambler_theme, 79: magic_air, 80: news_theme,
    81: thunderstorm, 82: heavy_rain, 83: motorbike, 84: pistol, 85: rifle_bursts,
    86: bell_strikes, 87: toilet_flush, 88: door_knocks, 89: coins_pouring, 90: pouring_water,
}
