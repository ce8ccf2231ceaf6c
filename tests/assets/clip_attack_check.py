#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""How soon each committed clip is heard, decoded by the program's own audio library as a play decodes it.

  clip_attack_check.py LIBQLAUDIO [CLIP_DIR]

For every distinct clip: the time of the first sample above -40 dBFS. The median over all clips must be at most
10 ms, and every clip whose table row starts on its "attack" must get there within 30 ms ("fade" rows are deliberate
fade-ins). Lists the clips that miss by number; non-zero exit then.
"""

import ctypes
import os
import sys

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "assets"))

import clips  # noqa: E402

HEARD = 10 ** (-40 / 20)
MEDIAN_LIMIT_MS = 10.0
ATTACK_LIMIT_MS = 30.0


def load(path):
    lib = ctypes.CDLL(path)
    lib.qlaudio_decode.restype = ctypes.c_int64
    lib.qlaudio_decode.argtypes = [ctypes.c_char_p, ctypes.c_uint64, ctypes.c_uint32,
                                   ctypes.POINTER(ctypes.c_uint32), ctypes.POINTER(ctypes.c_uint32)]
    lib.qlaudio_decode_samples.restype = ctypes.c_int64
    lib.qlaudio_decode_samples.argtypes = [ctypes.c_char_p, ctypes.c_uint64, ctypes.c_uint32, ctypes.c_void_p,
                                           ctypes.c_uint64]
    return lib


def first_heard_ms(lib, data):
    """Milliseconds from the start of a play to the first sample above -40 dBFS (None: refused or never)."""
    rate = ctypes.c_uint32()
    n = lib.qlaudio_decode(data, len(data), 0, ctypes.byref(rate), None)
    if n <= 0:
        return None
    stereo = np.zeros(2 * n, dtype=np.float32)
    if lib.qlaudio_decode_samples(data, len(data), 0, stereo.ctypes.data, n) != n:
        return None
    heard = np.flatnonzero(np.abs(stereo) > HEARD)
    return None if not len(heard) else 1000.0 * (heard[0] // 2) / rate.value


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    lib = load(sys.argv[1])
    clip_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "assets", "clips")
    times, late = {}, []
    for cid in clips.distinct_ids():
        row = clips.CATALOGUE[cid]
        with open(os.path.join(clip_dir, f"{cid:02d}.mp3"), "rb") as f:
            ms = first_heard_ms(lib, f.read())
        times[cid] = ms
        too_late = ms is None or (row.start == "attack" and ms > ATTACK_LIMIT_MS)
        if too_late:
            late.append(cid)
        shown = "never" if ms is None else f"{ms:6.1f} ms"
        print(f"{cid:2d} {row.rate:5d} Hz {row.start:<6} {shown}{'  LATE' if too_late else ''}")
    heard = [ms for ms in times.values() if ms is not None] or [float("inf")]
    median = float(np.median(heard))
    attack = [ms for cid, ms in times.items() if ms is not None and clips.CATALOGUE[cid].start == "attack"]
    print(f"first sample above -40 dBFS: median {median:.1f} ms (at most {MEDIAN_LIMIT_MS:g}), worst "
          f"{max(heard):.1f} ms, {sum(ms <= ATTACK_LIMIT_MS for ms in heard)} of {len(times)} clips within "
          f"{ATTACK_LIMIT_MS:g} ms, worst attack clip {max(attack or [float('inf')]):.1f} ms")
    if late:
        print("late: clips " + ", ".join(str(cid) for cid in late))
    return 1 if late or median > MEDIAN_LIMIT_MS else 0


if __name__ == "__main__":
    sys.exit(main())
