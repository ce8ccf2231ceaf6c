# SPDX-License-Identifier: MIT
"""MPEG audio Layer III streams: encoding with lame, frame walking, and the tags around the frames.

The tags are written here byte by byte so that their sizes are exactly the ones the clip table asks for.
"""

import os
import struct
import subprocess
import tempfile
import wave

import numpy as np

# Bit rates (kbit/s) of Layer III by bit-rate index; MPEG-2 and MPEG-2.5 share a table.
_BITRATES = {
    "1": [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, None],
    "2": [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, None],
}
_RATES = {"1": [44100, 48000, 32000], "2": [22050, 24000, 16000], "2.5": [11025, 12000, 8000]}
_VERSIONS = {3: "1", 2: "2", 0: "2.5"}
_MODES = ["stereo", "joint", "dual", "mono"]


def version_for_rate(rate):
    for version, rates in _RATES.items():
        if rate in rates:
            return version
    raise ValueError(f"no MPEG version has a sample rate of {rate} Hz")


def samples_per_frame(version):
    return 1152 if version == "1" else 576


class FrameHeader:
    """One decoded Layer III frame header, or None from parse() when the four bytes are not one."""

    __slots__ = ("version", "bitrate", "rate", "padding", "mode", "crc", "length")

    @staticmethod
    def parse(data, pos):
        if pos + 4 > len(data):
            return None
        b0, b1, b2, b3 = data[pos], data[pos + 1], data[pos + 2], data[pos + 3]
        if b0 != 0xFF or (b1 & 0xE0) != 0xE0:
            return None
        vbits, layer = (b1 >> 3) & 3, (b1 >> 1) & 3
        if vbits == 1 or layer != 1:
            return None
        bindex, rindex = b2 >> 4, (b2 >> 2) & 3
        if bindex in (0, 15) or rindex == 3 or (b3 & 3) == 2:
            return None
        h = FrameHeader()
        h.version = _VERSIONS[vbits]
        h.bitrate = _BITRATES["1" if h.version == "1" else "2"][bindex]
        h.rate = _RATES[h.version][rindex]
        h.padding = (b2 >> 1) & 1
        h.mode = _MODES[b3 >> 6]
        h.crc = not (b1 & 1)
        slot = 144 if h.version == "1" else 72
        h.length = slot * h.bitrate * 1000 // h.rate + h.padding
        return h

    def side_info_size(self):
        if self.version == "1":
            return 17 if self.mode == "mono" else 32
        return 9 if self.mode == "mono" else 17


def header_frame_kind(data, pos, h):
    """'Xing' or 'Info' when the frame at pos carries a frame-count header instead of sound, else ''."""
    # lame puts the tag right after the side information and does not move it for a CRC; allow both places
    for at in (pos + 4 + h.side_info_size(), pos + 6 + h.side_info_size()):
        tag = bytes(data[at:at + 4])
        if tag in (b"Xing", b"Info"):
            return tag.decode("ascii")
    return ""


def find_first_frame(data, start):
    """Offset of the first frame header at or after start that is followed by a second valid header."""
    pos = start
    while pos + 4 <= len(data):
        h = FrameHeader.parse(data, pos)
        if h is not None:
            nxt = FrameHeader.parse(data, pos + h.length)
            if nxt is not None and nxt.version == h.version and nxt.rate == h.rate:
                return pos
        pos += 1
    return -1


# ---------------------------------------------------------------------------------------------- tags

def _syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def _unsyncsafe(b):
    return (b[0] << 21) | (b[1] << 14) | (b[2] << 7) | b[3]


def id3v2_tag(total_size, fields, version=3):
    """An ID3v2.3 or v2.4 tag of exactly total_size bytes (header included), padded with zeros.

    fields: list of (frame id, text). v2.3 texts are UTF-16 with BOM, v2.4 texts UTF-8.
    """
    body = b""
    for frame_id, text in fields:
        if frame_id == "COMM":
            payload = (b"\x03" + b"chi" + b"\x00" + text.encode("utf-8")) if version == 4 else \
                (b"\x01" + b"chi" + b"\xff\xfe\x00\x00" + text.encode("utf-16-le"))
        elif version == 4:
            payload = b"\x03" + text.encode("utf-8")
        else:
            payload = b"\x01" + b"\xff\xfe" + text.encode("utf-16-le")
        size = _syncsafe(len(payload)) if version == 4 else struct.pack(">I", len(payload))
        frame = frame_id.encode("ascii") + size + b"\x00\x00" + payload
        if 10 + len(body) + len(frame) > total_size:
            break  # a small tag keeps only the fields that fit
        body += frame
    body += b"\x00" * (total_size - 10 - len(body))
    return b"ID3" + bytes([version, 0, 0]) + _syncsafe(len(body)) + body


def id3v1_tag(title, artist, album, year, comment, track, genre=12):
    def field(text, width):
        return text.encode("latin-1")[:width].ljust(width, b"\x00")
    return (b"TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4)
            + field(comment, 28) + b"\x00" + bytes([track, genre]))


def _ape_item(key, value):
    v = value.encode("utf-8")
    return struct.pack("<II", len(v), 0) + key.encode("ascii") + b"\x00" + v


def apev2_tag(total_size, items):
    """An APEv2 tag of exactly total_size bytes: header and footer, or the footer alone for a small tag so that
    an item still fits. The last item's value is padded with spaces (items that do not fit are dropped)."""
    with_header = total_size >= 128
    fixed = 64 if with_header else 32
    chosen = []
    for key, value in items:
        if fixed + sum(len(_ape_item(k, v)) for k, v in chosen) + len(_ape_item(key, value)) <= total_size:
            chosen.append((key, value))
    if not chosen:
        raise ValueError(f"an APEv2 tag of {total_size} bytes cannot hold an item")
    room = total_size - fixed - sum(len(_ape_item(k, v)) for k, v in chosen)
    key, value = chosen[-1]
    chosen[-1] = (key, value + " " * room)
    data = b"".join(_ape_item(k, v) for k, v in chosen)
    size = len(data) + 32  # items plus footer, as the format counts it

    def block(is_header):
        # bit 31: the tag has a header; bit 29: this block is that header
        flags = (0x80000000 if with_header else 0) | (0x20000000 if is_header else 0)
        return b"APETAGEX" + struct.pack("<IIII", 2000, size, len(chosen), flags) + b"\x00" * 8
    tag = (block(True) if with_header else b"") + data + block(False)
    assert len(tag) == total_size
    return tag


def lyrics3v2_tag(total_size, title, lyrics):
    """A Lyrics3 v2.00 block of exactly total_size bytes; the lyrics are padded with spaces to reach it."""
    def fld(fid, text):
        b = text.encode("latin-1")
        return fid.encode("ascii") + b"%05d" % len(b) + b
    head = b"LYRICSBEGIN" + fld("IND", "10") + fld("ETT", title)
    lyr_room = total_size - len(head) - 8 - 15
    if lyr_room < 0:
        head = b"LYRICSBEGIN" + fld("IND", "10")
        lyr_room = total_size - len(head) - 8 - 15
    body = head + fld("LYR", (lyrics + " " * lyr_room)[:lyr_room])
    tag = body + b"%06d" % len(body) + b"LYRICS200"
    assert len(tag) == total_size, (len(tag), total_size)
    return tag


def split_trailers(data):
    """(end of audio, [(kind, size), ...] in file order) for ID3v1, APEv2 and Lyrics3v2 at the end of data."""
    end = len(data)
    found = []
    while True:
        if end >= 128 and data[end - 128:end - 125] == b"TAG":
            found.append(("ID3v1", 128))
            end -= 128
            continue
        if end >= 15 and data[end - 9:end] == b"LYRICS200":
            size = int(data[end - 15:end - 9]) + 15
            if data[end - size:end - size + 11] == b"LYRICSBEGIN":
                found.append(("Lyrics3v2", size))
                end -= size
                continue
        if end >= 32 and data[end - 32:end - 24] == b"APETAGEX":
            _, size, _, flags = struct.unpack("<IIII", data[end - 24:end - 8])
            size += 32 if flags & 0x80000000 else 0
            found.append(("APEv2", size))
            end -= size
            continue
        break
    found.reverse()
    return end, found


def split_lead_in(data):
    """(offset of the first frame header, [(kind, size), ...]) for what precedes the first frame."""
    pos = 0
    found = []
    while data[pos:pos + 3] == b"ID3":
        major, flags = data[pos + 3], data[pos + 5]
        size = 10 + _unsyncsafe(data[pos + 6:pos + 10]) + (10 if major == 4 and flags & 0x10 else 0)
        found.append((f"ID3v2.{major}", size))
        pos += size
    zeros = 0
    while pos + zeros < len(data) and data[pos + zeros] == 0:
        zeros += 1
    if zeros:
        found.append(("zeros", zeros))
        pos += zeros
    first = find_first_frame(data, pos)
    if first < 0:
        raise ValueError("no MPEG audio frame found")
    if first > pos:
        found.append(("data", first - pos))
    return first, found


def walk_frames(data, first, end):
    """Frame headers from first up to end: (complete frames, bytes left in a cut-short last frame or 0)."""
    frames = []
    pos = first
    while pos + 4 <= end:
        h = FrameHeader.parse(data, pos)
        if h is None:
            raise ValueError(f"lost frame sync at byte {pos}")
        if pos + h.length > end:
            return frames, end - pos
        frames.append((pos, h))
        pos += h.length
    if pos != end:
        return frames, end - pos
    return frames, 0


# ---------------------------------------------------------------------------------------------- encoding

def write_wav(path, samples, rate):
    """samples: float array (n,) or (2, n) in -1..1."""
    x = np.atleast_2d(samples)
    pcm = np.clip(np.round(x.T * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(x.shape[0])
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm.tobytes())


def read_wav(path):
    with wave.open(path, "rb") as w:
        ch, rate, n = w.getnchannels(), w.getframerate(), w.getnframes()
        pcm = np.frombuffer(w.readframes(n), dtype="<i2").astype(np.float64) / 32768.0
    pcm = pcm.reshape(-1, ch).T
    return (pcm[0] if ch == 1 else pcm), rate


def crc16(data, crc=0xFFFF):
    """The frame check of MPEG audio: CRC-16, polynomial 0x8005, over header bytes 2-3 and the side info."""
    for b in data:
        for i in range(7, -1, -1):
            top = (crc >> 15) ^ ((b >> i) & 1)
            crc = (crc << 1) & 0xFFFF
            if top:
                crc ^= 0x8005
    return crc


def widen(stream, kbps):
    """Re-frame a stream that was encoded without bit reservoir at a higher bit rate: every frame keeps its
    sound data and gets zero ancillary bytes up to the new frame size (with the usual padding slots).

    lame caps MPEG-2.5 at 64 kbit/s; this is how a 128 kbit/s MPEG-2.5 stream is made.
    """
    out = bytearray()
    pos, acc = 0, 0
    while pos + 4 <= len(stream):
        h = FrameHeader.parse(stream, pos)
        table = _BITRATES["1" if h.version == "1" else "2"]
        slot = 144 if h.version == "1" else 72
        exact = slot * kbps * 1000 / h.rate
        base = int(exact)
        acc += exact - base
        padding = 1 if acc >= 1 else 0
        acc -= padding
        head = bytearray(stream[pos:pos + 4])
        head[2] = (table.index(kbps) << 4) | (head[2] & 0x0C) | (padding << 1) | (head[2] & 1)
        body = bytearray(stream[pos + 4:pos + h.length])
        if h.crc:
            si = h.side_info_size()
            body[0:2] = crc16(bytes(head[2:4]) + bytes(body[2:2 + si])).to_bytes(2, "big")
        frame = bytes(head) + bytes(body)
        out += frame + b"\x00" * (base + padding - len(frame))
        pos += h.length
    return bytes(out)


# lame delays its input by this many samples; an Info or Xing frame declares it, so a gapless decoder cuts it away.
ENCODER_DELAY = 576
# Silence the sound must leave at the start of the first frame kept, so that dropping the frame before it changes
# none of the decoded samples (that frame's filter and transform windows then saw only silence). Found by
# encoding sounds at every offset and comparing the decodes with and without the dropped frame.
SETTLE = 256


def start_at_once(samples, rate):
    """The samples with silence in front so that, once lame's first frame is dropped (see drop_first_frame), the
    sound begins SETTLE samples into the stream instead of ENCODER_DELAY samples."""
    x = np.atleast_2d(samples)
    lead = samples_per_frame(version_for_rate(rate)) + SETTLE - ENCODER_DELAY
    out = np.concatenate([np.zeros((x.shape[0], lead)), x], axis=1)
    return out[0] if np.ndim(samples) == 1 else out


def drop_first_frame(stream):
    """A stream without a header frame and without bit reservoir (--nores) minus its first frame, which holds only
    the encoder's delay: a decoder that knows nothing of that delay then starts on the sound."""
    h = FrameHeader.parse(stream, 0)
    return stream[h.length:]


def repad(stream, delta):
    """A stream without bit reservoir made `delta` bytes longer or shorter by setting or clearing the padding slot
    of |delta| frames, from the end backwards: a slot added is a zero byte of ancillary data after the sound data,
    a slot removed must be such a zero byte. The frame checks are written anew."""
    frames, _ = walk_frames(stream, 0, len(stream))
    parts = [bytearray(stream[pos:pos + h.length]) for pos, h in frames]
    tail = stream[frames[-1][0] + frames[-1][1].length:] if frames else b""
    for i in reversed(range(len(parts))):
        if delta == 0:
            break
        frame = parts[i]
        padded = bool(frame[2] & 2)
        if delta > 0 and not padded:
            frame[2] |= 2
            frame.append(0)
            delta -= 1
        elif delta < 0 and padded and frame[-1] == 0:
            frame[2] &= ~2
            del frame[-1]
            delta += 1
        else:
            continue
        h = FrameHeader.parse(bytes(frame), 0)
        if h.crc:
            si = h.side_info_size()
            frame[4:6] = crc16(bytes(frame[2:4]) + bytes(frame[6:6 + si])).to_bytes(2, "big")
    if delta:
        raise RuntimeError(f"no frames left to change the length by {delta} more bytes")
    return b"".join(bytes(p) for p in parts) + tail


def encode(samples, rate, kbps, mode, crc, header, vbr_range=None):
    """Encode with lame and return the raw stream bytes (no ID3 tags; lame writes none for WAV input).

    header: '' for no Xing/Info frame, 'Info' for constant bit rate with one, 'Xing' for variable bit rate
    between vbr_range = (lowest, highest) kbit/s. With a header frame the decoder learns lame's delay and padding
    from it; without one the stream is encoded without bit reservoir and starts on the sound (start_at_once).
    """
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in.wav"), os.path.join(tmp, "out.mp3")
        write_wav(src, samples if header else start_at_once(samples, rate), rate)
        wide = kbps if (rate < 16000 and kbps > 64 and not header) else 0
        if wide:
            kbps = 64
        args = ["lame", "--quiet", "--noreplaygain", "--resample", f"{rate / 1000:g}",
                "-m", {"stereo": "s", "joint": "j", "mono": "m"}[mode]]
        if header == "Xing":
            args += ["-V", "2", "-b", str(vbr_range[0]), "-B", str(vbr_range[1]), "-F"]
        else:
            args += ["-b", str(kbps), "--cbr"]
        if crc:
            args.append("-p")
        if not header:
            args += ["-t", "--nores"]
        subprocess.run(args + [src, dst], check=True)
        with open(dst, "rb") as f:
            data = f.read()
        if not header:
            data = drop_first_frame(data)
        return widen(data, wide) if wide else data


def decode(path):
    """Decoded samples and rate of an mp3 file, through mpg123."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.wav")
        subprocess.run(["mpg123", "-q", "-w", out, path], check=True, stderr=subprocess.DEVNULL)
        return read_wav(out)
