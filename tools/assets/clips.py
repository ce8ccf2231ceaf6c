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
# more frame remain at the end (0: the file ends on a frame boundary); bytes is the file's exact length. start says
# how the sound begins: "attack" starts on its first sound at once, "fade" marks a deliberate fade-in (a sound that
# approaches or swells by design, an ambience) that keeps its rise and loses only the silence before it.
#id label      rate  kbps mode   crc header       lead-in                 trailers                         frames cut       bytes start
_TABLE = """
1   段子笑声F5 44100 320  stereo -   -            -                       -                                659    703      689290 attack
2   宝宝笑声F6 44100 128  stereo -   -            -                       -                                614    299      256925 attack
3   多人笑声F7 16000 32   stereo -   -            -                       -                                66     0          9504 attack
4   群众笑声F8 44100 128  joint  crc -            -                       -                                155    0         64783 attack
5   暴笑声F9   11025 24   mono   crc -            ID3v2.3:2446            ID3v1:128                        33     0          7746 attack
6   欢呼掌声   44100 192  joint  crc -            -                       -                                160    158      100468 attack
7   激烈掌声   44100 192  joint  crc -            -                       -                                159    155       99838 attack
8   轻微掌声   44100 192  joint  crc -            -                       -                                143    158       89810 attack
9   羡慕声     11025 64   mono   -   Info         -                       -                                25     0         10866 attack
10  鄙视声     44100 192  joint  crc -            -                       -                                117    156       73507 attack
11  不爽声     11025 64   mono   -   Info         -                       -                                23     0         10030 attack
12  尖叫声     44100 192  joint  crc -            -                       -                                361    153      226477 attack
13  搞笑1      44100 128  mono   -   -            -                       -                                28     0         11702 attack
14  搞笑2      44100 192  stereo -   -            zeros:626               -                                115    0         72724 attack
15  搞笑3      44100 128  mono   -   -            -                       -                                24     0         10031 attack
16  搞笑4      44100 128  mono   -   -            -                       -                                46     0         19226 attack
17  搞笑5      44100 128  mono   -   -            -                       -                                19     0          7941 attack
18  搞笑6      44100 128  mono   -   -            -                       -                                30     0         12538 attack
19  搞笑7      44100 128  mono   -   -            -                       -                                43     0         17972 attack
20  贱笑       44100 192  joint  crc -            -                       -                                185    158      116141 attack
21  男吻       44100 128  joint  crc -            -                       -                                61     0         25495 attack
22  女吻       44100 128  mono   crc -            -                       APEv2:83+ID3v1:128               17     337        7653 attack
23  心跳声     22050 80   mono   -   Info         -                       -                                180    0         47282 attack
24  打喷嚏     44100 192  joint  crc -            -                       -                                20     154       12692 attack
25  打呼噜     44100 192  joint  crc -            -                       -                                65     142       40893 attack
26  女麦骚     22050 128  mono   crc -            -                       APEv2:154+ID3v1:128              108    162       45583 attack
27  女呻吟     44100 128  mono   -   -            -                       -                                961    0        401658 attack
28  女孩哭声   22050 64   mono   crc -            -                       -                                267    171       55968 attack
29  女鬼叫声   44100 128  mono   -   -            ID3v2.3:4096            ID3v1:128                        62     0         30137 attack
30  邪恶笑声   22050 128  mono   crc -            -                       APEv2:81+ID3v1:128               70     184       29650 attack
31  气势片头   44100 128  joint  -   -            -                       -                                1225   0        512000 attack
32  fcwr片头   44100 128  stereo -   -            ID3v2.3:4096+zeros:417  ID3v1:128                        2553   0       1071690 attack
33  fcwr入场   44100 128  joint  crc -            -                       APEv2:411+Lyrics3v2:68+ID3v1:128 1319   329      552224 attack
34  fcwr灯亮   44100 128  joint  crc -            -                       APEv2:83+ID3v1:128               201    286       84506 fade
35  fcwr灯灭   44100 128  stereo -   -            ID3v2.3:1024            ID3v1:128                        158    0         67189 attack
36  男人笑声   16000 32   stereo -   -            -                       -                                97     0         13968 attack
37  催电话费   44100 128  mono   -   -            ID3v2.3:256             ID3v1:128                        521    0        218140 attack
38  男人咳嗽   44100 192  joint  crc -            -                       -                                20     154       12692 attack
39  鞭打男人   44100 128  stereo -   -            ID3v2.3:4096+zeros:417  ID3v1:128                        802    0        339844 attack
40  男人叫声   44100 128  mono   -   -            ID3v2.3:4096            ID3v1:128                        24     0         14255 attack
41  女孩哭声   22050 64   mono   crc -            -                       -                                267    171       55968 attack
42  男孩哭声   22050 64   mono   crc -            ID3v2.3:4096            ID3v1:128                        381    172       84017 attack
43  娃娃搞笑   44100 128  joint  crc -            -                       -                                596    0        249103 attack
44  婴儿笑声   44100 192  joint  crc -            -                       -                                278    156      174445 attack
45  婴儿哭声   22050 64   mono   crc -            -                       -                                358    167       74981 attack
46  打饱嗝     22050 80   mono   -   -            zeros:261               ID3v1:128                        24     0          6659 attack
47  哈欠声     22050 80   mono   -   -            zeros:261               APEv2:81+ID3v1:128               187    0         49319 attack
48  小孩笑声   16000 32   stereo -   -            -                       -                                145    0         20880 attack
49  贾乐乐搞笑 44100 128  joint  -   Info         ID3v2.4:1108            ID3v1:128                        899    0        377398 attack
50  搞笑忐忑   44100 48   mono   -   -            ID3v2.3:1024            ID3v1:128                        1860   0        292678 attack
51  霍天乐搞笑 22050 40   mono   -   -            ID3v2.3:256             APEv2:206+ID3v1:128              1186   0        155496 attack
52  霍天乐笑声 44100 192  joint  crc -            -                       -                                135    221       84857 attack
53  做人厚道点 44100 192  joint  crc -            -                       -                                77     152       48426 attack
54  打架现场   44100 128  stereo -   -            zeros:417               ID3v1:128                        1246   0        521322 attack
55  放屁声     44100 128  mono   crc -            -                       APEv2:83+ID3v1:128               30     160       12909 attack
56  八戒背媳妇 24000 32   mono   crc -            -                       -                                2087   0        200352 attack
57  群斗剑击声 11025 32   mono   crc Xing:64-96   ID3v2.3:4352            ID3v1:128                        72     300       35012 attack
58  枪声枪战   22050 128  joint  crc -            ID3v2.3:4096            ID3v1:128                        729    0        308916 attack
59  直升飞机   44100 192  joint  crc -            -                       -                                196    161      123041 fade
60  鬼火声     24000 32   mono   crc -            -                       -                                233    0         22368 attack
61  警车       44100 128  joint  -   -            -                       Lyrics3v2:68                     412    0        172267 fade
62  乌鸦飞过   44100 192  joint  crc -            -                       -                                79     157       49685 attack
63  狼叫       22050 96   joint  crc -            ID3v2.3:2446            ID3v1:128                        185    0         60566 attack
64  打人       44100 128  joint  crc -            ID3v2.3:2446            ID3v1:128                        294    0        125454 attack
65  小孩对骂   44100 64   mono   crc -            ID3v2.3:256             ID3v1:128                        471    0         98813 attack
66  救护车     44100 192  joint  crc -            -                       -                                70     137       44022 attack
67  汽发动车   44100 128  joint  -   -            -                       -                                273    0        114102 attack
68  汽车漂移   44100 128  joint  -   -            -                       -                                176    0         73560 attack
69  火车鸣笛   22050 64   mono   crc Xing:144-160 -                       Lyrics3v2:68                     51     300       24546 attack
70  Windows    44100 128  joint  -   -            -                       ID3v1:128                        1103   0        461137 fade
71  刹车       22050 64   mono   crc Xing:144-160 -                       Lyrics3v2:65                     42     300       20313 attack
72  货车鸣笛   11025 32   mono   crc Xing:64-96   -                       Lyrics3v2:68                     32     300       13920 attack
73  火灾报警   44100 192  mono   crc -            -                       -                                1038   0        650762 attack
74  狗叫音效   11025 24   joint  -   -            -                       ID3v1:128                        424    0         66583 attack
75  砸玻璃声   44100 128  stereo -   -            zeros:417               ID3v1:128                        249    0        104616 attack
76  开枪       44100 192  joint  crc -            -                       -                                92     154       57832 attack
77  敲锣声     44100 128  joint  -   -            ID3v2.3:4096+ID3v2.4:33 ID3v1:128                        183    0         80743 attack
78  赌神出场   44100 128  joint  -   -            -                       -                                1558   0        651180 attack
79  魔幻气氛   44100 192  joint  crc -            -                       Lyrics3v2:69                     863    116      541233 fade
80  新闻联播   44100 192  joint  crc -            -                       -                                823    152      516122 attack
81  打雷       44100 128  joint  -   -            -                       -                                310    0        129567 attack
82  大雨       44100 128  joint  crc -            ID3v2.3:2446            ID3v1:128                        1323   0        555534 fade
83  摩托车     11025 128  mono   crc -            -                       Lyrics3v2:68                     77     580       65013 attack
84  手枪声音   44100 192  joint  crc -            -                       -                                90     138       56562 attack
85  AK47开枪   44100 128  stereo crc -            zeros:417               APEv2:206+ID3v1:128              142    0         60101 attack
86  敲钟声     44100 128  joint  -   -            ID3v2.3:221+data:197    ID3v1:128                        88     290       37616 attack
87  冲马桶     44100 192  mono   crc -            -                       Lyrics3v2:68                     305    567      191851 attack
88  敲门       22050 128  mono   crc -            -                       APEv2:109+ID3v1:128              188    187       79000 attack
89  倒硬币     44100 128  joint  -   -            -                       -                                608    0        254119 attack
90  倒水       44100 128  joint  -   -            -                       -                                336    0        140434 attack
"""

SHARED = {41: 28}


class Row:
    def __init__(self, fields):
        (cid, self.label, rate, kbps, self.mode, crc, header, lead, trail, frames, cut, size, self.start) = fields
        self.id, self.rate, self.kbps = int(cid), int(rate), int(kbps)
        self.crc = crc == "crc"
        self.header, _, vbr = header.partition(":")
        self.header = "" if self.header == "-" else self.header
        self.vbr = tuple(int(v) for v in vbr.split("-")) if vbr else None
        self.lead_in = _parts(lead)
        self.trailers = _parts(trail)
        self.frames, self.cut, self.bytes = int(frames), int(cut), int(size)
        if self.start not in ("attack", "fade"):
            raise ValueError(f"clip {cid}: start is {self.start!r}, not attack or fade")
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


# Levels after levelling (dBFS) that place a clip's start. What stays below _SILENT_DB before the sound is cut away
# from every clip; an "attack" clip also loses what comes before it first passes _ONSET_DB, but for _ONSET_LEAD
# seconds. The cut is faded in over _START_FADE seconds.
_SILENT_DB = -60.0
_ONSET_DB = -34.0
_ONSET_LEAD = 0.001
_START_FADE = 0.001


def sound_start(levelled, row):
    """Index of the first sample a clip keeps, from its levelled sound at its own rate."""
    level = np.max(np.abs(np.atleast_2d(levelled)), axis=0)
    heard = np.flatnonzero(level > 10 ** (_SILENT_DB / 20))
    if not len(heard):
        return 0
    start = int(heard[0])
    if row.start == "attack":
        onset = np.flatnonzero(level > 10 ** (_ONSET_DB / 20))
        if len(onset):
            start = max(start, int(onset[0]) - int(_ONSET_LEAD * row.rate))
    return start


def start_on_sound(raw, row):
    """The rendered clip moved forward to its start (sound_start), kept at its length with silence at the end."""
    start = sound_start(dsp.normalise(raw, row.rate, TARGET_LUFS, _CEILING_DB), row)
    x = np.concatenate([raw[..., start:], np.zeros(raw.shape[:-1] + (start,))], axis=-1)
    a = max(1, int(_START_FADE * row.rate))
    x[..., :a] *= np.linspace(0, 1, a)
    return x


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
    """The clip's file. With row.bytes set it has exactly that length: the cut frame keeps as many bytes as that
    needs, or, in a file that ends on a frame boundary, frames without bit reservoir gain or lose padding slots."""
    want = row.frames + (1 if row.cut else 0)
    stream, frames = _encode_frames(row, sig, want)
    lead, trailers = _lead_in(row, stream, frames), _trailers(row)
    room = row.bytes - len(lead) - len(trailers) if row.bytes else None
    if row.cut:
        last_pos, last = frames[-1]
        keep = row.cut if room is None else room - last_pos
        if not 0 < keep < last.length:
            raise RuntimeError(f"clip {row.id}: {keep} bytes of the cut frame would be needed for {row.bytes} bytes")
        stream = stream[:last_pos + keep]
    elif room is not None and room != len(stream):
        if row.header:
            raise RuntimeError(f"clip {row.id}: {len(stream)} bytes of frames, {room} needed for {row.bytes} bytes")
        stream = mp3.repad(stream, room - len(stream))
    return lead + stream + trailers


def make_clip(row, out_dir):
    raw = start_on_sound(render(row), row)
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
    if len(data) != row.bytes:
        bad.append("bytes")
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
