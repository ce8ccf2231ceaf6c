#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Checks of the clip generator's own machinery: the tags it writes and reads back, the frame surgery, the
loudness meter and limiter, and that a run reproduces the committed bytes."""

import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "assets"))

import audio_dsp as dsp  # noqa: E402
import audio_mp3 as mp3  # noqa: E402
import clips  # noqa: E402


def _tone(rate, seconds, channels):
    t = np.arange(int(rate * seconds)) / rate
    x = 0.3 * np.sin(2 * np.pi * 440 * t)
    return x if channels == 1 else np.vstack([x, x])


class FileLayout(unittest.TestCase):
    """Each lead-in and trailer combination of the clip table, built around a real stream, reads back the same."""

    CASES = [
        ("nothing around", "-", "-", 0),
        ("ID3v2.3 and ID3v1, cut", "ID3v2.3:2446", "ID3v1:128", 150),
        ("two ID3v2 tags", "ID3v2.3:4096+ID3v2.4:33", "ID3v1:128", 0),
        ("ID3v2.4 alone", "ID3v2.4:1108", "ID3v1:128", 0),
        ("tag then zeros", "ID3v2.3:4096+zeros:417", "ID3v1:128", 0),
        ("zeros only", "zeros:626", "-", 0),
        ("headerless frame data", "ID3v2.3:221+data:197", "ID3v1:128", 120),
        ("small APEv2 without header", "-", "APEv2:81+ID3v1:128", 100),
        ("APEv2, Lyrics3v2, ID3v1", "-", "APEv2:411+Lyrics3v2:68+ID3v1:128", 200),
        ("Lyrics3v2 alone", "-", "Lyrics3v2:65", 0),
    ]

    def test_layouts_round_trip(self):
        for name, lead, trail, cut in self.CASES:
            with self.subTest(name):
                row = clips.Row(["99", "测试", "44100", "128", "joint", "crc", "-", lead, trail, "20", str(cut), "0",
                                 "attack"])
                data = clips.build(row, _tone(44100, 1.0, 2))
                info = clips.inspect(data)
                self.assertEqual(info["lead_in"], row.lead_in)
                self.assertEqual(info["trailers"], row.trailers)
                self.assertEqual(info["frames"], 20)
                self.assertEqual(bool(info["cut"]), bool(cut))
                self.assertEqual((info["version"], info["kbps"], info["mode"], info["crc"]), ("1", 128, "joint", True))

    def test_header_frames_are_recognised(self):
        for name, rate, kbps, header, vbr in [("Info, MPEG-2.5", 11025, 64, "Info", None),
                                               ("Xing with CRC, MPEG-2", 22050, 64, "Xing", (144, 160))]:
            with self.subTest(name):
                row = clips.Row(["99", "x", str(rate), str(kbps), "mono", "crc" if vbr else "-",
                                 header + (f":{vbr[0]}-{vbr[1]}" if vbr else ""), "-", "-", "30", "0", "0", "attack"])
                info = clips.inspect(clips.build(row, _tone(rate, 1.0, 1)))
                self.assertEqual(info["header"], header)
                self.assertEqual(info["frames"], 30)
                if vbr:
                    self.assertTrue(vbr[0] <= info["vbr"][0] <= info["vbr"][1] <= vbr[1], info["vbr"])


class FrameSurgery(unittest.TestCase):
    def test_widened_mpeg25_stream_decodes_whole_with_valid_checks(self):
        stream = mp3.encode(_tone(11025, 1.0, 1), 11025, 128, "mono", True, "")
        frames, cut = mp3.walk_frames(stream, 0, len(stream))
        self.assertEqual(cut, 0)
        self.assertTrue(all(h.bitrate == 128 and h.crc for _, h in frames))
        for pos, h in frames:
            si = h.side_info_size()
            expect = mp3.crc16(stream[pos + 2:pos + 4] + stream[pos + 6:pos + 6 + si])
            self.assertEqual(int.from_bytes(stream[pos + 4:pos + 6], "big"), expect)
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "w.mp3")
            with open(path, "wb") as f:
                f.write(stream)
            pcm, rate = mp3.decode(path)
        self.assertEqual(rate, 11025)
        self.assertGreater(np.sqrt(np.mean(pcm ** 2)), 0.1)  # the sound survived the re-framing

    def test_dropping_the_delay_frame_changes_no_decoded_sample(self):
        # A burst from the first sample on, through lame as a stream without header frame is made; the frame that
        # holds only lame's delay goes, and the rest must decode exactly as it did behind that frame.
        for rate, mode in ((44100, "joint"), (22050, "mono"), (11025, "mono")):
            with self.subTest(rate=rate):
                rng = np.random.default_rng(rate)
                burst = 0.5 * rng.standard_normal(rate // 4) * np.exp(-np.arange(rate // 4) / (0.05 * rate))
                x = mp3.start_at_once(burst if mode == "mono" else np.vstack([burst, burst]), rate)
                with tempfile.TemporaryDirectory() as tmp:
                    src, whole_path, kept_path = (os.path.join(tmp, n) for n in ("in.wav", "w.mp3", "k.mp3"))
                    mp3.write_wav(src, x, rate)
                    subprocess.run(["lame", "--quiet", "--resample", f"{rate / 1000:g}", "-m", mode[0], "-b", "64",
                                    "--cbr", "-t", "--nores", src, whole_path], check=True)
                    with open(whole_path, "rb") as f:
                        whole = f.read()
                    with open(kept_path, "wb") as f:
                        f.write(mp3.drop_first_frame(whole))
                    (a, _), (b, _) = mp3.decode(whole_path), mp3.decode(kept_path)
                spf = mp3.samples_per_frame(mp3.version_for_rate(rate))
                # equal but for rounding in the synthesis (its ring buffer now starts one granule over)
                np.testing.assert_allclose(np.atleast_2d(a)[..., spf:], np.atleast_2d(b), rtol=0, atol=1e-3)
                # after the decoder's own delay of 529 samples the burst is heard within SETTLE samples
                heard = np.flatnonzero(np.max(np.abs(np.atleast_2d(b)), axis=0) > 0.01)
                self.assertLessEqual(heard[0], 529 + mp3.SETTLE)

    def test_repadding_changes_the_length_and_nothing_heard(self):
        stream = mp3.encode(_tone(44100, 1.0, 2), 44100, 128, "joint", True, "")
        with tempfile.TemporaryDirectory() as tmp:
            decoded = {}
            for delta in (0, 1, -3):  # at 128 kbit/s and 44.1 kHz all but one in 40 frames are padded
                changed = mp3.repad(stream, delta)
                self.assertEqual(len(changed), len(stream) + delta)
                frames, cut = mp3.walk_frames(changed, 0, len(changed))
                self.assertEqual(cut, 0)
                for pos, h in frames:
                    si = h.side_info_size()
                    self.assertEqual(int.from_bytes(changed[pos + 4:pos + 6], "big"),
                                     mp3.crc16(changed[pos + 2:pos + 4] + changed[pos + 6:pos + 6 + si]))
                path = os.path.join(tmp, f"{delta}.mp3")
                with open(path, "wb") as f:
                    f.write(changed)
                decoded[delta] = mp3.decode(path)[0]
        np.testing.assert_array_equal(decoded[1], decoded[0])
        np.testing.assert_array_equal(decoded[-3], decoded[0])

    def test_tags_have_the_exact_sizes_asked_for(self):
        for size in (81, 83, 109, 154, 206, 411):
            self.assertEqual(len(mp3.apev2_tag(size, [("Title", "女吻"), ("Artist", "青岚音效")])), size)
        for size in (65, 68, 69):
            self.assertEqual(len(mp3.lyrics3v2_tag(size, "Qinglan SFX 01", "original")), size)
        for size, version in ((33, 4), (221, 3), (256, 3), (4352, 3)):
            self.assertEqual(len(mp3.id3v2_tag(size, [("TIT2", "段子笑声F5"), ("TPE1", "青岚音效")], version)), size)


class Levels(unittest.TestCase):
    def test_full_scale_sine_reads_the_reference_loudness(self):
        # a full-scale 997 Hz sine in one channel is the meters' reference: -3.01 LUFS at any rate
        for rate in (11025, 22050, 44100, 48000):
            t = np.arange(rate * 3) / rate
            self.assertAlmostEqual(dsp.loudness(np.sin(2 * np.pi * 997 * t), rate), -3.01, delta=0.1)

    def test_normalise_reaches_target_without_passing_the_ceiling(self):
        rate = 44100
        rng = np.random.default_rng(1)
        spiky = rng.standard_normal(rate * 3) * 0.05
        spiky[::9000] = 1.0  # clicks far above the body of the sound
        out = dsp.normalise(spiky, rate, -16.0, -2.0)
        self.assertLessEqual(np.max(np.abs(out)), 10 ** (-2.0 / 20) + 1e-9)
        self.assertAlmostEqual(dsp.loudness(out, rate), -16.0, delta=0.3)


class Reproducible(unittest.TestCase):
    def test_regenerated_clips_equal_the_committed_files(self):
        ids = [22, 46, 86]  # small clips covering a cut frame, zero runs, tags and headerless data
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make-assets"), "clips", *map(str, ids),
                            "--out", tmp], check=True, stdout=subprocess.DEVNULL)
            for cid in ids:
                with self.subTest(clip=cid):
                    with open(os.path.join(tmp, f"{cid:02d}.mp3"), "rb") as f:
                        fresh = f.read()
                    with open(clips.clip_path(ROOT, cid), "rb") as f:
                        self.assertEqual(fresh, f.read())


if __name__ == "__main__":
    unittest.main()
