# SPDX-License-Identifier: MIT
"""The 89 sound clips of the board: their stream formats, how each file is put together, and the check that
the files on disk still match the table.

Every sound is synthesised by a recipe in clips_recipes.py with a fixed seed, so a new run writes the same
bytes. 按钮41 plays the clip of 按钮28, so there is no 41.mp3.
"""

import os
import time

import numpy as np

import audio_dsp as dsp
import audio_mp3 as mp3
import clips_recipes

# Common loudness of every clip and the highest sample peak allowed after decoding.
TARGET_LUFS = -16.0
PEAK_LIMIT_DB = -1.0
_CEILING_DB = -2.0  # before encoding: the codec adds overshoot

# One row per button. rate/kbps/mode/crc describe the first frame; header is the Xing or Info frame (with the
# sound frames' bit-rate range for Xing); lead-in and trailers list what sits before the first frame and after
# the last, in file order, with sizes in bytes; frames counts whole sound frames; cut is how many bytes of one
# more frame remain at the end (0: the file ends on a frame boundary).
#id label      rate  kbps mode   crc header       lead-in                 trailers                         frames cut
_TABLE = """
1   段子笑声F5 44100 320  stereo -   -            -                       -                                659    703
2   宝宝笑声F6 44100 128  stereo -   -            -                       -                                614    299
3   多人笑声F7 16000 32   stereo -   -            -                       -                                66     0
4   群众笑声F8 44100 128  joint  crc -            -                       -                                155    0
5   暴笑声F9   11025 24   mono   crc -            ID3v2.3:2446            ID3v1:128                        33     0
6   欢呼掌声   44100 192  joint  crc -            -                       -                                160    158
7   激烈掌声   44100 192  joint  crc -            -                       -                                159    155
8   轻微掌声   44100 192  joint  crc -            -                       -                                143    158
9   羡慕声     11025 64   mono   -   Info         -                       -                                25     0
10  鄙视声     44100 192  joint  crc -            -                       -                                117    156
11  不爽声     11025 64   mono   -   Info         -                       -                                23     0
12  尖叫声     44100 192  joint  crc -            -                       -                                361    153
13  搞笑1      44100 128  mono   -   -            -                       -                                28     0
14  搞笑2      44100 192  stereo -   -            zeros:626               -                                115    0
15  搞笑3      44100 128  mono   -   -            -                       -                                24     0
16  搞笑4      44100 128  mono   -   -            -                       -                                46     0
17  搞笑5      44100 128  mono   -   -            -                       -                                19     0
18  搞笑6      44100 128  mono   -   -            -                       -                                30     0
19  搞笑7      44100 128  mono   -   -            -                       -                                43     0
20  贱笑       44100 192  joint  crc -            -                       -                                185    158
21  男吻       44100 128  joint  crc -            -                       -                                61     0
22  女吻       44100 128  mono   crc -            -                       APEv2:83+ID3v1:128               17     337
23  心跳声     22050 80   mono   -   Info         -                       -                                180    0
24  打喷嚏     44100 192  joint  crc -            -                       -                                20     154
25  打呼噜     44100 192  joint  crc -            -                       -                                65     142
26  女麦骚     22050 128  mono   crc -            -                       APEv2:154+ID3v1:128              108    162
27  女呻吟     44100 128  mono   -   -            -                       -                                961    0
28  女孩哭声   22050 64   mono   crc -            -                       -                                267    171
29  女鬼叫声   44100 128  mono   -   -            ID3v2.3:4096            ID3v1:128                        62     0
30  邪恶笑声   22050 128  mono   crc -            -                       APEv2:81+ID3v1:128               70     184
31  气势片头   44100 128  joint  -   -            -                       -                                1225   0
32  fcwr片头   44100 128  stereo -   -            ID3v2.3:4096+zeros:417  ID3v1:128                        2553   0
33  fcwr入场   44100 128  joint  crc -            -                       APEv2:411+Lyrics3v2:68+ID3v1:128 1319   329
34  fcwr灯亮   44100 128  joint  crc -            -                       APEv2:83+ID3v1:128               201    286
35  fcwr灯灭   44100 128  stereo -   -            ID3v2.3:1024            ID3v1:128                        158    0
36  男人笑声   16000 32   stereo -   -            -                       -                                97     0
37  催电话费   44100 128  mono   -   -            ID3v2.3:256             ID3v1:128                        521    0
38  男人咳嗽   44100 192  joint  crc -            -                       -                                20     154
39  鞭打男人   44100 128  stereo -   -            ID3v2.3:4096+zeros:417  ID3v1:128                        802    0
40  男人叫声   44100 128  mono   -   -            ID3v2.3:4096            ID3v1:128                        24     0
41  女孩哭声   22050 64   mono   crc -            -                       -                                267    171
42  男孩哭声   22050 64   mono   crc -            ID3v2.3:4096            ID3v1:128                        381    172
43  娃娃搞笑   44100 128  joint  crc -            -                       -                                596    0
44  婴儿笑声   44100 192  joint  crc -            -                       -                                278    156
45  婴儿哭声   22050 64   mono   crc -            -                       -                                358    167
46  打饱嗝     22050 80   mono   -   -            zeros:261               ID3v1:128                        24     0
47  哈欠声     22050 80   mono   -   -            zeros:261               APEv2:81+ID3v1:128               187    0
48  小孩笑声   16000 32   stereo -   -            -                       -                                145    0
49  贾乐乐搞笑 44100 128  joint  -   Info         ID3v2.4:1108            ID3v1:128                        899    0
50  搞笑忐忑   44100 48   mono   -   -            ID3v2.3:1024            ID3v1:128                        1860   0
51  霍天乐搞笑 22050 40   mono   -   -            ID3v2.3:256             APEv2:206+ID3v1:128              1186   0
52  霍天乐笑声 44100 192  joint  crc -            -                       -                                135    221
53  做人厚道点 44100 192  joint  crc -            -                       -                                77     152
54  打架现场   44100 128  stereo -   -            zeros:417               ID3v1:128                        1246   0
55  放屁声     44100 128  mono   crc -            -                       APEv2:83+ID3v1:128               30     160
56  八戒背媳妇 24000 32   mono   crc -            -                       -                                2087   0
57  群斗剑击声 11025 32   mono   crc Xing:64-96   ID3v2.3:4352            ID3v1:128                        72     300
58  枪声枪战   22050 128  joint  crc -            ID3v2.3:4096            ID3v1:128                        729    0
59  直升飞机   44100 192  joint  crc -            -                       -                                196    161
60  鬼火声     24000 32   mono   crc -            -                       -                                233    0
61  警车       44100 128  joint  -   -            -                       Lyrics3v2:68                     412    0
62  乌鸦飞过   44100 192  joint  crc -            -                       -                                79     157
63  狼叫       22050 96   joint  crc -            ID3v2.3:2446            ID3v1:128                        185    0
64  打人       44100 128  joint  crc -            ID3v2.3:2446            ID3v1:128                        294    0
65  小孩对骂   44100 64   mono   crc -            ID3v2.3:256             ID3v1:128                        471    0
66  救护车     44100 192  joint  crc -            -                       -                                70     137
67  汽发动车   44100 128  joint  -   -            -                       -                                273    0
68  汽车漂移   44100 128  joint  -   -            -                       -                                176    0
69  火车鸣笛   22050 64   mono   crc Xing:144-160 -                       Lyrics3v2:68                     51     300
70  Windows    44100 128  joint  -   -            -                       ID3v1:128                        1103   0
71  刹车       22050 64   mono   crc Xing:144-160 -                       Lyrics3v2:65                     42     300
72  货车鸣笛   11025 32   mono   crc Xing:64-96   -                       Lyrics3v2:68                     32     300
73  火灾报警   44100 192  mono   crc -            -                       -                                1038   0
74  狗叫音效   11025 24   joint  -   -            -                       ID3v1:128                        424    0
75  砸玻璃声   44100 128  stereo -   -            zeros:417               ID3v1:128                        249    0
76  开枪       44100 192  joint  crc -            -                       -                                92     154
77  敲锣声     44100 128  joint  -   -            ID3v2.3:4096+ID3v2.4:33 ID3v1:128                        183    0
78  赌神出场   44100 128  joint  -   -            -                       -                                1558   0
79  魔幻气氛   44100 192  joint  crc -            -                       Lyrics3v2:69                     863    116
80  新闻联播   44100 192  joint  crc -            -                       -                                823    152
81  打雷       44100 128  joint  -   -            -                       -                                310    0
82  大雨       44100 128  joint  crc -            ID3v2.3:2446            ID3v1:128                        1323   0
83  摩托车     11025 128  mono   crc -            -                       Lyrics3v2:68                     77     580
84  手枪声音   44100 192  joint  crc -            -                       -                                90     138
85  AK47开枪   44100 128  stereo crc -            zeros:417               APEv2:206+ID3v1:128              142    0
86  敲钟声     44100 128  joint  -   -            ID3v2.3:221+data:197    ID3v1:128                        88     290
87  冲马桶     44100 192  mono   crc -            -                       Lyrics3v2:68                     305    567
88  敲门       22050 128  mono   crc -            -                       APEv2:109+ID3v1:128              188    187
89  倒硬币     44100 128  joint  -   -            -                       -                                608    0
90  倒水       44100 128  joint  -   -            -                       -                                336    0
"""

SHARED = {41: 28}


class Row:
    def __init__(self, fields):
        (cid, self.label, rate, kbps, self.mode, crc, header, lead, trail, frames, cut) = fields
        self.id, self.rate, self.kbps = int(cid), int(rate), int(kbps)
        self.crc = crc == "crc"
        self.header, _, vbr = header.partition(":")
        self.header = "" if self.header == "-" else self.header
        self.vbr = tuple(int(v) for v in vbr.split("-")) if vbr else None
        self.lead_in = _parts(lead)
        self.trailers = _parts(trail)
        self.frames, self.cut = int(frames), int(cut)
        self.version = mp3.version_for_rate(self.rate)
        self.spf = mp3.samples_per_frame(self.version)

    @property
    def seconds(self):
        return self.frames * self.spf / self.rate


def _parts(text):
    if text == "-":
        return []
    return [(kind, int(size)) for kind, size in (p.split(":") for p in text.split("+"))]


CATALOGUE = {row.id: row for row in (Row(line.split()) for line in _TABLE.strip().splitlines())}


def clip_path(root, cid):
    return os.path.join(root, "assets", "clips", f"{cid:02d}.mp3")


def distinct_ids():
    return [cid for cid in sorted(CATALOGUE) if cid not in SHARED]


# ---------------------------------------------------------------------------------------------- building

def _work_rate(rate):
    # synthesise at a full rate and come down once at the end; 16 and 24 kHz divide 48 kHz more cleanly
    return 48000 if rate in (16000, 24000) else 44100


def render(row):
    """The clip's sound at its own rate as float samples (mono or stereo as the row wants), not yet levelled."""
    work = _work_rate(row.rate)
    dsp.set_rate(work)
    rng = np.random.default_rng(9000 + row.id)
    sig = np.asarray(clips_recipes.RECIPES[row.id](rng, row.seconds), dtype=float)
    n = dsp.n_of(row.seconds)
    if sig.shape[-1] < n:
        sig = np.concatenate([sig, np.zeros(sig.shape[:-1] + (n - sig.shape[-1],))], axis=-1)
    sig = sig[..., :n]
    if row.mode == "mono":
        sig = dsp.to_mono(sig)
    elif sig.ndim == 1:
        sig = np.vstack([sig, sig])
    sig = dsp.fade(sig, 0.002, 0.06)
    sig = dsp.resample(sig, work, row.rate)
    dsp.set_rate(row.rate)
    # a high pass rather than removing the mean: a mean taken over the whole clip would leave an offset, and
    # a click at each end, wherever the clip is silent
    return dsp.highpass(sig, 18, 2)


def _encode_frames(row, sig, want):
    """Encode so that lame produces exactly `want` sound frames (it adds its own delay and end padding)."""
    n = want * row.spf - 1200 - (400 if row.spf == 1152 else 200)
    for _ in range(4):
        x = sig[..., :n]
        if x.shape[-1] < n:
            x = np.concatenate([x, np.zeros(x.shape[:-1] + (n - x.shape[-1],))], axis=-1)
        data = mp3.encode(x, row.rate, row.kbps, row.mode, row.crc, row.header, row.vbr)
        frames, _ = mp3.walk_frames(data, 0, len(data))
        got = len(frames) - (1 if row.header else 0)
        if got == want:
            return data, frames
        n += (want - got) * row.spf
    raise RuntimeError(f"clip {row.id}: lame gives {got} frames, not {want}")


def _tag_texts(row):
    return {"title": row.label, "artist": "青岚音效", "album": "青岚音效 原创音效",
            "comment": "原创音效，由 tools/make-assets 合成", "ascii": f"Qinglan SFX {row.id:02d}"}


def _lead_in(row, stream, frames):
    texts = _tag_texts(row)
    out = b""
    for kind, size in row.lead_in:
        if kind.startswith("ID3v2"):
            out += mp3.id3v2_tag(size, [("TIT2", texts["title"]), ("TPE1", texts["artist"]),
                                        ("TALB", texts["album"]), ("COMM", texts["comment"])],
                                 version=int(kind[-1]))
        elif kind == "zeros":
            out += b"\x00" * size
        elif kind == "data":
            out += _headerless_fragment(stream, frames, size)
        else:
            raise ValueError(kind)
    return out


def _headerless_fragment(stream, frames, size):
    """The tail of a sound frame, as left behind when a file is cut in the middle of a frame. It must not hold
    anything that looks like a frame header, or a decoder could lock onto it."""
    for pos, h in frames[len(frames) // 2:]:
        chunk = stream[pos + h.length - size:pos + h.length]
        if chunk[0] != 0 and chunk[-1] != 0xFF and \
                not any(chunk[i] == 0xFF and chunk[i + 1] & 0xE0 == 0xE0 for i in range(len(chunk) - 1)):
            return chunk
    raise RuntimeError("no frame tail without a sync pattern")


def _trailers(row):
    texts = _tag_texts(row)
    out = b""
    for kind, size in row.trailers:
        if kind == "ID3v1":
            out += mp3.id3v1_tag(texts["ascii"], "Qinglan", "Qinglan sound board", "2026", "original recording",
                                 row.id)
        elif kind == "APEv2":
            out += mp3.apev2_tag(size, [("Title", texts["title"]), ("Artist", texts["artist"]),
                                        ("Comment", "original")])
        elif kind == "Lyrics3v2":
            out += mp3.lyrics3v2_tag(size, texts["ascii"], "original")
        else:
            raise ValueError(kind)
    return out


def build(row, sig):
    want = row.frames + (1 if row.cut else 0)
    stream, frames = _encode_frames(row, sig, want)
    if row.cut:
        last_pos, last = frames[-1]
        stream = stream[:last_pos + min(row.cut, last.length - 1)]
    return _lead_in(row, stream, frames) + stream + _trailers(row)


def make_clip(row, out_dir):
    raw = render(row)
    path = os.path.join(out_dir, f"{row.id:02d}.mp3")
    # the codec shifts loudness a little and can push peaks past the ceiling: measure the decoded file and
    # aim again from the same render until both are where they belong
    aim, ceiling = TARGET_LUFS, _CEILING_DB
    for _ in range(6):
        data = build(row, dsp.normalise(raw, row.rate, aim, ceiling))
        with open(path, "wb") as f:
            f.write(data)
        pcm, _ = mp3.decode(path)
        peak_db = 20 * np.log10(np.max(np.abs(pcm)) + 1e-12)
        off = TARGET_LUFS - dsp.loudness(pcm, row.rate)
        if abs(off) < 0.3 and peak_db < PEAK_LIMIT_DB - 0.1:
            break
        aim += off
        if peak_db > PEAK_LIMIT_DB - 0.1:
            ceiling -= peak_db - (PEAK_LIMIT_DB - 0.3)
    return data


def make_all(repo_root, ids=None, out_dir=None):
    out_dir = out_dir or os.path.join(repo_root, "assets", "clips")
    os.makedirs(out_dir, exist_ok=True)
    ids = [i for i in (ids or distinct_ids()) if i not in SHARED]
    started = time.time()
    for cid in ids:
        t0 = time.time()
        make_clip(CATALOGUE[cid], out_dir)
        print(f"clip {cid:02d} {CATALOGUE[cid].label}: {time.time() - t0:.1f} s", flush=True)
    if 24 in ids or 38 in ids:
        _equalise(out_dir, 24, 38)
    print(f"{len(ids)} clips in {time.time() - started:.0f} s")


def _equalise(out_dir, a, b):
    """Clips 24 and 38 must have one byte length; their last, cut frame takes up the difference."""
    pa, pb = os.path.join(out_dir, f"{a:02d}.mp3"), os.path.join(out_dir, f"{b:02d}.mp3")
    if not (os.path.exists(pa) and os.path.exists(pb)):
        return
    da, db = open(pa, "rb").read(), open(pb, "rb").read()
    if len(db) > len(da):
        with open(pb, "wb") as f:
            f.write(db[:len(da)])
    elif len(db) < len(da):
        with open(pa, "wb") as f:
            f.write(da[:len(db)])


# ---------------------------------------------------------------------------------------------- verifying

def inspect(data):
    """Everything the table states about one file, read back from its bytes."""
    first, lead = mp3.split_lead_in(data)
    end, trailers = mp3.split_trailers(data)
    frames, cut = mp3.walk_frames(data, first, end)
    h = frames[0][1]
    kind = mp3.header_frame_kind(data, first, h)
    sound = frames[1:] if kind else frames
    return {"version": h.version, "rate": h.rate, "kbps": h.bitrate, "mode": h.mode, "crc": h.crc,
            "header": kind, "lead_in": lead, "trailers": trailers, "frames": len(sound), "cut": cut,
            "vbr": (min(f.bitrate for _, f in sound), max(f.bitrate for _, f in sound)),
            "seconds": len(sound) * mp3.samples_per_frame(h.version) / h.rate}


def _fmt_parts(parts):
    return "+".join(f"{k}:{s}" for k, s in parts) or "-"


def check(row, data, pcm):
    """(info, [differences from the row])."""
    info = inspect(data)
    bad = []
    for key in ("version", "rate", "kbps", "mode", "crc", "header", "lead_in", "trailers"):
        if info[key] != getattr(row, key):
            bad.append(key)
    if row.vbr and not (row.vbr[0] <= info["vbr"][0] and info["vbr"][1] <= row.vbr[1]):
        bad.append("vbr")
    if abs(info["seconds"] - row.seconds) > max(0.2, 0.1 * row.seconds):
        bad.append("seconds")
    if bool(info["cut"]) != bool(row.cut):
        bad.append("cut")
    info["lufs"] = dsp.loudness(pcm, info["rate"])
    info["peak"] = 20 * np.log10(np.max(np.abs(pcm)) + 1e-12)
    if abs(info["lufs"] - TARGET_LUFS) > 1.0:
        bad.append("loudness")
    if info["peak"] > PEAK_LIMIT_DB:
        bad.append("peak")
    return info, bad


def verify(repo_root, clip_dir=None):
    clip_dir = clip_dir or os.path.join(repo_root, "assets", "clips")
    print(f"{'id':>2} {'label':<10} {'ver':<3} {'rate':>5} {'kbps':>4} {'mode':<6} {'crc':<3} {'hdr':<4} "
          f"{'lead-in':<23} {'trailers':<32} {'frames':>6} {'sec':>6} {'cut':>4} {'LUFS':>6} {'peak':>5}  flags")
    failures = 0
    total = 0
    lengths = {}
    for cid in sorted(CATALOGUE):
        row = CATALOGUE[cid]
        path = os.path.join(clip_dir, f"{SHARED.get(cid, cid):02d}.mp3")
        if not os.path.exists(path):
            print(f"{cid:2d} missing {path}")
            failures += 1
            continue
        data = open(path, "rb").read()
        lengths[cid] = data
        if cid in SHARED:
            print(f"{cid:2d} {row.label}  shares {SHARED[cid]:02d}.mp3")
            continue
        total += len(data)
        pcm, _ = mp3.decode(path)
        info, bad = check(row, data, pcm)
        failures += bool(bad)
        label = row.label + " " * max(0, 10 - sum(2 if ord(c) > 0x2E80 else 1 for c in row.label))
        print(f"{cid:2d} {label} {info['version']:<3} {info['rate']:5d} {info['kbps']:4d} {info['mode']:<6} "
              f"{'crc' if info['crc'] else '-':<3} {info['header'] or '-':<4} {_fmt_parts(info['lead_in']):<23} "
              f"{_fmt_parts(info['trailers']):<32} {info['frames']:6d} {info['seconds']:6.2f} {info['cut']:4d} "
              f"{info['lufs']:6.1f} {info['peak']:5.1f}  {' '.join('DIFF:' + b for b in bad) or 'ok'}")
    if 24 in lengths and 38 in lengths:
        same_len = len(lengths[24]) == len(lengths[38])
        print(f"24/38: {len(lengths[24])} and {len(lengths[38])} bytes, "
              f"{'different' if lengths[24] != lengths[38] else 'IDENTICAL'} contents")
        if not same_len or lengths[24] == lengths[38]:
            failures += 1
    print(f"total {total} bytes in {len(distinct_ids())} clips; loudness target {TARGET_LUFS} LUFS, "
          f"peaks below {PEAK_LIMIT_DB} dBFS; {failures} row(s) differ")
    return failures == 0
