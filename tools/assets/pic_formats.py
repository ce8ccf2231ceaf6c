# SPDX-License-Identifier: MIT
"""File writers for the generated pictures: JPEG (through ImageMagick, then padded to an exact length),
PNG, animated GIF and Windows icon files (written by hand so that every byte is ours and repeatable)."""

import struct
import subprocess
import zlib

import numpy as np

CONVERT = "/usr/bin/convert"

# Filler text for the padding segments; any reader skips comments, so only the length matters.
_PAD_TEXT = b"Qinglan SFX studio picture. "


def to_bytes(img):
    """Float RGB(A) image in 0..1 -> uint8 array."""
    return np.clip(np.asarray(img, dtype=np.float64) * 255.0 + 0.5, 0, 255).astype(np.uint8)


def _filler(n):
    reps = n // len(_PAD_TEXT) + 1
    return (_PAD_TEXT * reps)[:n]


# ---------------------------------------------------------------- JPEG


def encode_jpeg(rgb8, quality, progressive):
    """Encodes an HxWx3 uint8 image; 4:2:0 and stripped metadata keep the output a plain JFIF file."""
    h, w, _ = rgb8.shape
    ppm = b"P6 %d %d 255\n" % (w, h) + rgb8.tobytes()
    args = [CONVERT, "ppm:-", "-strip", "-sampling-factor", "2x2", "-quality", str(quality),
            "-interlace", "JPEG" if progressive else "none", "jpeg:-"]
    return subprocess.run(args, input=ppm, stdout=subprocess.PIPE, check=True).stdout


def _app0_end(jpeg):
    if jpeg[:4] != b"\xff\xd8\xff\xe0" or jpeg[6:11] != b"JFIF\x00":
        raise ValueError("encoder did not write a JFIF header first")
    return 4 + struct.unpack(">H", jpeg[4:6])[0]


def pad_jpeg(jpeg, target):
    """Inserts COM segments right after APP0 so the file is exactly `target` bytes; no re-encoding."""
    pad = target - len(jpeg)
    if pad == 0:
        return jpeg
    if pad < 4:
        raise ValueError("a comment segment needs at least 4 bytes")
    count = -(-pad // 65537)  # a segment holds at most 65533 payload bytes plus marker and length
    sizes = [pad // count + (1 if i < pad % count else 0) for i in range(count)]
    segments = b"".join(b"\xff\xfe" + struct.pack(">H", s - 2) + _filler(s - 4) for s in sizes)
    at = _app0_end(jpeg)
    return jpeg[:at] + segments + jpeg[at:]


def jpeg_exact(rgb8, target, progressive, best=95, worst=5):
    """Highest quality whose output fits under `target` and can be padded to it exactly."""
    cache = {}

    def size_at(q):
        if q not in cache:
            cache[q] = encode_jpeg(rgb8, q, progressive)
        return cache[q]

    def fits(q):
        n = len(size_at(q))
        return n == target or n <= target - 4

    if fits(best):
        q = best
    else:
        lo, hi = worst, best  # sizes grow with quality, nearly monotonically: search, then step down
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if fits(mid):
                lo = mid
            else:
                hi = mid
        q = lo
        while q >= 1 and not fits(q):
            q -= 1
        if q < 1:
            raise ValueError("picture too detailed for %d bytes" % target)
    return pad_jpeg(size_at(q), target), q


def jpeg_info(data):
    """Walks the markers of a JPEG file: JFIF version, frame type, precision, size, components."""
    info = {"jfif": None, "sof": None, "comments": 0}
    if data[:2] != b"\xff\xd8":
        raise ValueError("no SOI")
    pos = 2
    while pos < len(data):
        if data[pos] != 0xFF:
            raise ValueError("marker expected at %d" % pos)
        marker = data[pos + 1]
        if marker == 0xD9:
            break
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        body = data[pos + 4:pos + 2 + length]
        if marker == 0xE0 and body[:5] == b"JFIF\x00" and info["jfif"] is None:
            info["jfif"] = (body[5], body[6])
            info["app0_first"] = pos == 2
        elif marker == 0xFE:
            info["comments"] += 1
        elif marker in (0xC0, 0xC1, 0xC2) and info["sof"] is None:
            info["sof"] = marker
            info["precision"] = body[0]
            info["height"], info["width"] = struct.unpack(">HH", body[1:5])
            info["components"] = body[5]
        if marker == 0xDA:
            break  # entropy-coded data follows; the header is all we need
        pos += 2 + length
    return info


# ---------------------------------------------------------------- PNG


def _png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def _png_filter(raw, bpp):
    """Per-row adaptive filtering (least sum of absolute differences), as common encoders do."""
    h = raw.shape[0]
    x = raw.astype(np.int16)
    left = np.zeros_like(x)
    left[:, bpp:] = x[:, :-bpp]
    up = np.zeros_like(x)
    up[1:] = x[:-1]
    upleft = np.zeros_like(x)
    upleft[1:, bpp:] = x[:-1, :-bpp]
    p = left + up - upleft
    pa, pb, pc = np.abs(p - left), np.abs(p - up), np.abs(p - upleft)
    paeth = np.where((pa <= pb) & (pa <= pc), left, np.where(pb <= pc, up, upleft))
    candidates = [x, x - left, x - up, x - (left + up) // 2, x - paeth]
    cand8 = [(c & 0xFF).astype(np.uint8) for c in candidates]
    scores = np.stack([np.abs(c.astype(np.int8).astype(np.int16)).sum(axis=1) for c in cand8])
    choice = scores.argmin(axis=0)
    out = bytearray()
    for row in range(h):
        out.append(int(choice[row]))
        out += cand8[choice[row]][row].tobytes()
    return bytes(out)


def encode_png(pixels8, target=None):
    """HxWx3 (colour type 2) or HxWx4 (colour type 6) uint8 -> PNG bytes; `target` pads with a tEXt chunk."""
    h, w, ch = pixels8.shape
    colour_type = {3: 2, 4: 6}[ch]
    ihdr = struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)
    idat = zlib.compress(_png_filter(pixels8.reshape(h, w * ch), ch), 9)
    head = b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", ihdr)
    tail = _png_chunk(b"IDAT", idat) + _png_chunk(b"IEND", b"")
    text = b""
    if target is not None:
        pad = target - len(head) - len(tail)
        key = b"Comment\x00"
        if pad < 12 + len(key):
            raise ValueError("PNG is %d bytes, too long for %d" % (len(head) + len(tail), target))
        text = _png_chunk(b"tEXt", key + _filler(pad - 12 - len(key)))
    return head + text + tail


def png_info(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError("not a PNG file")
    w, h, depth, colour_type = struct.unpack(">IIBB", data[16:26])
    return {"width": w, "height": h, "depth": depth, "colour_type": colour_type}


# ---------------------------------------------------------------- GIF


def _lzw(indices, min_code_size):
    """GIF variant of LZW: variable code width from min+1 up to 12 bits, clear code when the table fills."""
    clear = 1 << min_code_size
    end = clear + 1
    out_bits = 0
    nbits = 0
    out = bytearray()
    width = min_code_size + 1

    def emit(code):
        nonlocal out_bits, nbits
        out_bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(out_bits & 0xFF)
            out_bits >>= 8
            nbits -= 8

    table = {}
    next_code = end + 1
    emit(clear)
    prefix = None
    for symbol in indices:
        symbol = int(symbol)
        if prefix is None:
            prefix = symbol
            continue
        key = (prefix, symbol)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            # the decoder widens one code later than the encoder adds, hence the strict comparison
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear)
            table = {}
            next_code = end + 1
            width = min_code_size + 1
        prefix = symbol
    if prefix is not None:
        emit(prefix)
    emit(end)
    if nbits:
        out.append(out_bits & 0xFF)
    return bytes(out)


def _sub_blocks(data):
    return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255)) + b"\x00"


def encode_gif(frames, palette, delays_cs, target=None):
    """Animated GIF89a looping forever; frames are HxW uint8 palette indices, palette a list of RGB."""
    h, w = frames[0].shape
    bits = max(1, (len(palette) - 1).bit_length())
    table = bytearray()
    for i in range(1 << bits):
        table += bytes(palette[i]) if i < len(palette) else b"\x00\x00\x00"
    head = b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80 | 0x70 | (bits - 1), 0, 0) + bytes(table)
    head += b"\x21\xff\x0bNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\x00"
    body = b""
    min_code = max(2, bits)
    for frame, delay in zip(frames, delays_cs):
        body += b"\x21\xf9\x04" + struct.pack("<BHB", 1 << 2, delay, 0) + b"\x00"  # disposal: leave in place
        body += b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, 0)
        body += bytes([min_code]) + _sub_blocks(_lzw(frame.reshape(-1), min_code))
    comment = b""
    if target is not None:
        pad = target - len(head) - len(body) - 1
        if pad < 4:
            raise ValueError("GIF is too long for %d bytes" % target)
        # comment extension: introducer (2), sub-blocks of 1 + up to 255 bytes, terminator (1)
        for text_len in range(pad - 3, 0, -1):
            comment = b"\x21\xfe" + _sub_blocks(_filler(text_len))
            if len(comment) == pad:
                break
        else:
            raise ValueError("cannot pad GIF to %d bytes" % target)
    return head + comment + body + b"\x3b"


# ---------------------------------------------------------------- ICO


def _ico_bitmap(rgba8):
    """One icon image as a 32-bit BMP (its header, bottom-up pixels) and its AND mask."""
    h, w, _ = rgba8.shape
    mask_row = ((w + 31) // 32) * 4
    bgra = rgba8[::-1, :, [2, 1, 0, 3]]  # bottom-up rows, blue first
    transparent = rgba8[::-1, :, 3] == 0
    mask = np.zeros((h, mask_row * 8), dtype=np.uint8)
    mask[:, :w] = transparent
    mask_bytes = np.packbits(mask, axis=1).tobytes()
    pixels = bgra.tobytes()
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(pixels) + len(mask_bytes), 0, 0, 0, 0)
    return header + pixels + mask_bytes


def encode_ico(*images):
    """Icon file with one image per given RGBA array, smallest first. Images up to 64 px are 32-bit BMPs with their
    AND mask, which every loader reads; larger ones are PNG, as Windows stores its 256 px icons."""
    blobs = [encode_png(rgba8) if rgba8.shape[0] > 64 else _ico_bitmap(rgba8) for rgba8 in images]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    for rgba8, blob in zip(images, blobs):
        h, w, _ = rgba8.shape
        directory += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    return directory + b"".join(blobs)
