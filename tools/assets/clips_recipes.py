# SPDX-License-Identifier: MIT
"""One recipe per clip: recipe(rng, seconds) -> mono or stereo samples at audio_dsp.SR."""

import numpy as np

import audio_dsp as dsp
from audio_dsp import env, decay


def _placeholder(rng, seconds):
    # a soft chord under filtered noise: something audible while the real recipe is written
    t = dsp.t_of(seconds)
    tone = sum(np.sin(2 * np.pi * f * t) for f in (220, 277, 330)) / 3
    noise = dsp.bandpass(dsp.white(seconds, rng), 300, 3000) * 0.3
    return (tone + noise) * env(seconds, [(0, 0), (0.02, 1), (seconds * 0.8, 0.6), (seconds, 0)])


RECIPES = {cid: _placeholder for cid in range(1, 91)}
