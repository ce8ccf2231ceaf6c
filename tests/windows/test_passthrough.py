#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The real microphone passed through into the picked output on Windows, under Wine as a user meets it: a fake real
microphone (a PipeWire source fed a 440 Hz tone, the server's default source, which Wine captures from), the picked
output "Headset (USB) [2]" standing in for the chat's virtual cable, and an effect of 1 kHz on button 1. What the cable
carries, the mute from the command line, the two levels, the microphone unplugged and back while the effect plays, and
the settings in the GBK 配置.ini across a restart.

usage: test_passthrough.py PROGRAM_EXE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import test_program  # noqa: E402
from harness import SINKS, create_null_sink, key_press, wait_for  # noqa: E402
from test_look import choose_in_tray_menu, tray_icons  # noqa: E402
from test_microphone import (ABSENT_DB, EFFECT_HZ, SEGMENT, VOICE_HZ, FakeMicrophone, level_db,  # noqa: E402
                             loudest_db, node_id, record, stands_out_db)
from test_program import WineProgram, focus_by_click, run  # noqa: E402
from test_output_follow import present, restore_sinks, unplug  # noqa: E402

CABLE = "sink2"
MONITOR = "sink3"
PASSED = "混入真实麦克风=1\r\n真实麦克风=\r\n"
MUTE_KEY = "ctrl+alt+m"


def capture_sources():
    """Where the board's recording streams are linked, for a failure's message."""
    names = dict(line.split("\t")[:2] for line in run("pactl", "list", "short", "sources").stdout.splitlines())
    return [names.get(o.split("Source: ")[1].split()[0], "?") for o in wine_captures() if "Source: " in o]


def wine_captures():
    """Recording streams Wine has open on the sound server: the board's capture of the real microphone."""
    outputs = run("pactl", "list", "source-outputs").stdout.split("Source Output #")[1:]
    return [o for o in outputs if "wine" in o.lower() or "qinglan" in o.lower()]


class Passthrough(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="qlsfx-passthrough-")
        cls.effect = os.path.join(cls.folder, "effect.wav")
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", cls.effect, "synth", "30", "sine", str(EFFECT_HZ),
                        "gain", "-12"], check=True)
        run("pactl", "set-default-sink", "sink1")
        cls.mic = FakeMicrophone("fake-mic", VOICE_HZ, cls.folder)
        run("pactl", "set-default-source", "fake-mic")

    @classmethod
    def tearDownClass(cls):
        cls.mic.unplug()
        restore_sinks()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def start(self, section=None, program=None, shortcuts="", monitor=None):
        """The board on the cable with the effect on button 1, `section` as its [麦克风] lines (None: no section) and
        the output described as `monitor` as its monitor, or `program` started again with the settings it left."""
        p = program
        if not p:
            p = WineProgram()
            self.addCleanup(p.stop)
            with open(p.settings, "wb") as f:
                f.write(f"[设置]\r\n通道=99\r\n通道名称={SINKS[CABLE]}\r\n[音效]\r\n按钮1=Z:".encode("gbk") +
                        self.effect.replace("/", "\\").encode("gbk") + b"\r\n")
                if section is not None:
                    f.write(("[麦克风]\r\n" + section).encode("gbk"))
                if shortcuts:
                    f.write(("[快捷键]\r\n" + shortcuts).encode("gbk"))
                if monitor:
                    f.write(f"[监听]\r\n通道名称={monitor}\r\n".encode("gbk"))
        p.start()
        time.sleep(1.0)  # the capture runs, and its first packets are through
        return p

    def cli(self, p, *args):
        done = subprocess.run(["wine", p.exe, *args], cwd=p.folder, capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))

    def levels(self, p, sinks=(CABLE,), seconds=2.0, play=True):
        """Plays button 1 (from its start) while recording each sink; the voice's and the effect's level per sink."""
        self.cli(p, "--stop")
        recordings = {s: record(f"{s}.monitor", seconds) for s in sinks}
        if play:
            self.cli(p, "--play", "1")
        got = {}
        for sink, recording in recordings.items():
            samples = recording.result()
            got[sink] = {"voice": loudest_db(samples, VOICE_HZ), "effect": loudest_db(samples, EFFECT_HZ),
                         "voice stands out": stands_out_db(samples, VOICE_HZ)}
        return got

    def replug(self):
        """The fake microphone back as the default, whatever a failed case left."""
        if node_id(self.mic.name) is None:
            self.mic.plug()
        run("pactl", "set-default-source", "fake-mic")

    def assert_voice_arrives(self, p, why, timeout=10):
        """The voice reaches the cable within the timeout: under Wine on a busy machine a capture takes a while to
        start."""
        if wait_for(lambda: self.levels(p, seconds=0.6, play=False)[CABLE]["voice stands out"] > ABSENT_DB, timeout):
            return
        heard = self.levels(p, sinks=list(SINKS), seconds=0.6, play=False)
        self.fail(f"{why}: recorded from {capture_sources()}, heard {heard}")

    def ini(self, p):
        with open(p.settings, "rb") as f:
            return f.read().decode("gbk")

    def test_nothing_is_captured_until_a_microphone_is_picked_in_the_tray_menu(self):
        p = self.start(shortcuts="麦克风静音=Ctrl+Alt+M\r\n")
        got = self.levels(p)[CABLE]
        self.assertGreater(got["effect"], -20, "the effect is heard on the picked output")
        self.assertLess(got["voice stands out"], ABSENT_DB, "no voice on the picked output")
        self.assertEqual(wine_captures(), [], "nothing records the microphone")

        # 混入的真实麦克风 ▸ 默认麦克风: the voice joins the effect.
        self.assertTrue(wait_for(tray_icons, 15), "no icon docked in trayer")
        icon = tray_icons()[0]
        choose_in_tray_menu(self, icon, ["Down", "Right"])
        self.assertTrue(wait_for(lambda: len(wine_captures()) == 1, 10), "the picked microphone is recorded")
        self.assert_voice_arrives(p, "the voice on the cable")
        self.assertIn("混入真实麦克风=1", self.ini(p))

        # 麦克风静音 in the menu, then the mute shortcut while the board has the keyboard.
        choose_in_tray_menu(self, icon, ["Down", "Down"])
        self.assertTrue(wait_for(lambda: wine_captures() == [], 5), "muted: nothing records the microphone")
        self.assertIn("静音=1", self.ini(p))
        focus_by_click(p.window[0])
        key_press(MUTE_KEY)
        self.assertTrue(wait_for(lambda: len(wine_captures()) == 1, 10), "the shortcut unmutes")
        self.assertIn("静音=0", self.ini(p))
        self.assertEqual(p.close(), 0)

    def test_voice_with_the_effect_on_the_cable_mute_and_levels_kept_across_a_restart(self):
        p = self.start(PASSED, monitor=SINKS[MONITOR])
        self.assertTrue(wait_for(lambda: len(wine_captures()) == 1, 10), "the microphone is recorded once")
        self.assert_voice_arrives(p, "the voice on the cable")
        reference = self.levels(p, (CABLE, MONITOR, "sink1"))
        cable, monitor, default = reference[CABLE], reference[MONITOR], reference["sink1"]
        print(f"\n  dBFS          voice 440 Hz  effect 1 kHz\n  cable         {cable['voice']:12.1f}"
              f"  {cable['effect']:12.1f}\n  monitor       {monitor['voice']:12.1f}  {monitor['effect']:12.1f}"
              f"\n  default       {default['voice']:12.1f}  {default['effect']:12.1f}")
        self.assertGreater(cable["voice"], -30, f"the voice is on the cable: {reference}")
        self.assertGreater(cable["voice stands out"], ABSENT_DB)
        self.assertGreater(cable["effect"], -20, "the effect is on the cable")
        self.assertGreater(monitor["effect"], -20, f"the effect is on the monitor: {reference}")
        self.assertLess(monitor["voice stands out"], ABSENT_DB, f"never the voice (your own ears): {reference}")
        self.assertLess(default["effect"], -60, "nothing plays on the default output")

        # The voice alone, while nothing plays: the output runs for it.
        time.sleep(4)
        idle = self.levels(p, play=False)[CABLE]
        self.assertGreater(idle["voice stands out"], ABSENT_DB, "the voice flows while no effect plays")

        self.cli(p, "--mute")
        muted = self.levels(p)[CABLE]
        self.assertLess(muted["voice stands out"], ABSENT_DB, "--mute takes the voice away")
        self.assertAlmostEqual(muted["effect"], cable["effect"], delta=1.5, msg="and leaves the effect")
        self.assertTrue(wait_for(lambda: wine_captures() == [], 5), "a muted microphone is not recorded at all")
        self.cli(p, "--toggle-mute")
        self.assert_voice_arrives(p, "--toggle-mute brings the voice back")
        self.cli(p, "--toggle-mute")
        self.assertIn("静音=1", self.ini(p))
        self.assertEqual(p.close(), 0)

        # Kept in 配置.ini: muted after a restart too; then the levels, each moving its own part alone.
        p = self.start(program=p)
        self.assertLess(self.levels(p)[CABLE]["voice stands out"], ABSENT_DB, "still muted after a restart")
        self.assertEqual(p.close(), 0)
        text = self.ini(p).replace("静音=1", "静音=0").replace("麦克风音量=100", "麦克风音量=50")
        with open(p.settings, "wb") as f:
            f.write(text.replace("音效音量=100", "音效音量=25").encode("gbk"))
        p = self.start(program=p)
        moved = self.levels(p)[CABLE]
        dv, de = moved["voice"] - cable["voice"], moved["effect"] - cable["effect"]
        print(f"  voice at 50 %, effects at 25 %: voice {dv:+.1f} dB, effect {de:+.1f} dB")
        self.assertAlmostEqual(dv, -6, delta=1.5)
        self.assertAlmostEqual(de, -12, delta=1.5)
        self.assertEqual(p.close(), 0)

    def test_cable_unplugged_the_voice_stays_off_the_default_output(self):
        # While the cable is away the effects go on on the default output, the voice nowhere: the default is the
        # speakers, or the chat's own microphone would hear it back.
        p = self.start(PASSED)
        # Back at once by name; the services' order of sinks is put back once the fake microphone has gone.
        self.addCleanup(lambda: present(CABLE) or create_null_sink(CABLE, SINKS[CABLE]))
        self.assertTrue(wait_for(lambda: len(wine_captures()) == 1, 10), "the microphone is recorded")
        self.assert_voice_arrives(p, "the voice on the cable")
        unplug(CABLE)
        time.sleep(1.0)
        default = self.levels(p, ("sink1",))["sink1"]
        self.assertGreater(default["effect"], -20, f"the effect goes on on the default: {default}")
        self.assertLess(default["voice stands out"], ABSENT_DB, f"the voice does not: {default}")
        self.assertEqual(p.close(), 0)

    def test_microphone_unplugged_and_back_while_the_effect_plays(self):
        # The default microphone: Wine 8 neither tells a program of endpoints that come and go nor lists them afresh,
        # so a microphone picked by name that comes back is not seen there (on Windows the system tells the board).
        p = self.start(PASSED)
        self.addCleanup(self.replug)
        self.assertTrue(wait_for(lambda: len(wine_captures()) == 1, 10), "the microphone is recorded")
        self.cli(p, "--stop")
        seconds = 10
        recording = record(f"{CABLE}.monitor", seconds)
        self.cli(p, "--play", "1")
        time.sleep(2)
        self.mic.unplug()
        time.sleep(2.5)
        self.mic.plug()
        run("pactl", "set-default-source", "fake-mic")
        samples = recording.result()
        self.assertEqual(len(samples), 48000 * seconds)
        # The effect goes on throughout (its first and last stretch aside, where the commands' start and the
        # recording's end fall), and the voice is there before and again after. On a loaded machine the sound server
        # now and then loses up to 100 ms of a stream while it rebuilds its graph around a node that comes or goes;
        # an output that stopped, or moved to another device for a while, loses far more.
        stretches = [samples[i:i + SEGMENT] for i in range(0, len(samples) - SEGMENT + 1, SEGMENT)]
        effect = [level_db(s, EFFECT_HZ) for s in stretches]
        start = next(i for i, level in enumerate(effect) if level > -20)
        quiet = [i for i, level in enumerate(effect[start:-1], start) if level < -40]
        self.assertLessEqual(len(quiet), 1, f"the effect broke off while the microphone went and came: {effect}")
        before = samples[(start + 2) * SEGMENT:(start + 12) * SEGMENT]
        after = samples[-15 * SEGMENT:-SEGMENT]
        self.assertGreater(stands_out_db(before, VOICE_HZ), ABSENT_DB, "the voice before")
        self.assertGreater(stands_out_db(after, VOICE_HZ), ABSENT_DB, "the voice taken up again once it is back")
        self.assertEqual(p.close(), 0)


def main():
    test_program.PROGRAM = sys.argv[1]
    return test_program.run_cases()


if __name__ == "__main__":
    sys.exit(main())
