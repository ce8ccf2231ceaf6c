# SPDX-License-Identifier: MIT
"""The board's own microphone on a real PipeWire server: a fake real microphone (a virtual source fed a 440 Hz tone,
the default source) and an effect of 1 kHz on button 1. What a recorder of the board's microphone gets, what the
listening output gets, the switches, the levels, the pick of the real microphone and what is left when the board
ends."""
import os
import signal
import subprocess
import tempfile
import time
import unittest

import numpy

from harness import E2ETest, node_id, read_bytes, run, wait_for

MIC = "qinglan-sfx-mic"
VOICE_HZ, OTHER_VOICE_HZ, EFFECT_HZ = 440, 660, 1000
ABSENT_DB = 10  # a tone that stands less above its neighbourhood is not there


class FakeMicrophone:
    """A real microphone as the board sees one: a virtual source that runs on its own, fed a tone by pw-cat. The
    feeder's links are active: through passive ones PipeWire 0.3.65 leaves the feeder out of the source's cycle in
    about one recording in three, and the source gives silence. Never suspended: WirePlumber 0.4.13 crashes when a
    node it is about to suspend (idle for 5 s) is removed first."""

    def __init__(self, name, frequency, folder, priority=2000, sound=None):
        """Fed a tone of `frequency`, or the mono file `sound`; neither: fed nothing, asleep until recorded."""
        self.name = name
        self.tone = sound
        if frequency:
            self.tone = os.path.join(folder, f"{name}.wav")
            subprocess.run(["sox", "-n", "-r", "48000", "-c", "1", self.tone, "synth", "900", "sine", str(frequency),
                            "gain", "-20"], check=True)
        self.priority = priority
        self.feeder = None
        self.plug()

    def plug(self):
        run("pw-cli", "create-node", "adapter",
            f"{{ factory.name=support.null-audio-sink node.name={self.name} node.description=\"Fake {self.name}\" "
            f"media.class=Audio/Source/Virtual object.linger=true priority.session={self.priority} "
            "session.suspend-timeout-seconds=0 "
            "audio.position=[FL FR] }")
        if not self.tone:
            return
        feeder = f"{self.name}-feeder"
        self.feeder = subprocess.Popen(["pw-cat", "-p", "--target", "0", "-P",
                                        f"{{ node.name={feeder} node.autoconnect=false }}", self.tone],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # output_FC or output_MONO, as the file's header says.
        ports = lambda: [p for p in run("pw-link", "-o").stdout.split() if p.startswith(f"{feeder}:output_")]
        assert wait_for(ports), "feeder has no port"
        for channel in ("FL", "FR"):
            run("pw-link", ports()[0], f"{self.name}:input_{channel}")

    def unplug(self):
        # The feeder goes first, and wholly, so that the source is never removed while a stream on it is taken down.
        if self.feeder:
            self.feeder.terminate()
            self.feeder.wait()
            assert wait_for(lambda: node_id(f"{self.name}-feeder") is None), "feeder did not go"
            time.sleep(0.5)
        node = node_id(self.name)
        if node is not None:
            run("pw-cli", "destroy", str(node))
        assert wait_for(lambda: node_id(self.name) is None), f"{self.name} did not go"


def record(source, seconds, program="parec"):
    """Starts recording source (None: where the session manager puts the program's recordings) as the program
    called `program`; .result() gives the left channel as floats."""
    device = f"-d {source}" if source else ""
    proc = subprocess.Popen(f"parec --latency-msec=10 {device} --property=application.name={program} "
                            "--format=s16le --rate=48000 --channels=2 --raw"
                            f" 2>/dev/null | head -c {int(48000 * 4 * seconds)}", shell=True, stdout=subprocess.PIPE)

    class Recording:
        @staticmethod
        def result():
            data, _ = proc.communicate(timeout=30)
            return numpy.frombuffer(data, dtype=numpy.int16)[::2] / 32768.0

    time.sleep(0.3)  # linked before anything is measured
    return Recording()


SEGMENT = 4800  # 100 ms, the shortest stretch a level is taken over


def band_power(samples, low, high):
    """Mean power per bin between low and high Hz, under a Hann window, scaled so that a full-scale sine within the
    band sums to 1 over the band."""
    window = numpy.hanning(len(samples))
    spectrum = numpy.abs(numpy.fft.rfft(samples * window)) ** 2
    hz_per_bin = 48000 / len(samples)
    band = spectrum[int(low / hz_per_bin):int(high / hz_per_bin) + 1]
    return 4 * band / (len(samples) * (window ** 2).sum())


def level_db(samples, frequency):
    """Level of one tone in dBFS (a full-scale sine is 0): the power within 40 Hz of it, so that a cycle's seam in the
    fake microphone's feed does not move it."""
    if len(samples) < SEGMENT:
        return -200.0
    return float(10 * numpy.log10(band_power(samples, frequency - 40, frequency + 40).sum() + 1e-20))


def stands_out_db(samples, frequency):
    """How far a tone stands above the spectrum beside it, in dB; NaN on a stretch too short to tell. A cycle that
    the graph drops on a loaded machine clicks in every band alike, so an absent tone stays near 0 however loud the
    clicks, where its level alone would rise with them."""
    if len(samples) < SEGMENT:
        return float("nan")
    tone = band_power(samples, frequency - 40, frequency + 40).mean()
    beside = numpy.concatenate([band_power(samples, frequency - 140, frequency - 60),
                                band_power(samples, frequency + 60, frequency + 140)]).mean()
    return float(10 * numpy.log10((tone + 1e-20) / (beside + 1e-20)))


def loudest_db(samples, frequency):
    """Level of one tone over its loudest 100 ms: a cycle the graph drops on a loaded machine takes a little of a
    tone's level wherever it falls, never from every stretch."""
    return max((level_db(samples[i:i + SEGMENT], frequency) for i in range(0, len(samples) - SEGMENT + 1, SEGMENT)),
               default=-200.0)


def bus_get(p, prop):
    out = run_env(p.env, "dbus-send", "--print-reply", "--dest=io.github.qinglan.sfx", "/io/github/qinglan/sfx",
                  "org.freedesktop.DBus.Properties.Get", "string:io.github.qinglan.sfx.Board", f"string:{prop}").stdout
    return "boolean true" in out


def run_env(env, *args):
    return subprocess.run(args, check=True, capture_output=True, text=True, timeout=10, env=env)


class Microphone(E2ETest):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="qlsfx-mic-")
        cls.effect = os.path.join(cls.folder, "effect.wav")
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", cls.effect, "synth", "20", "sine", str(EFFECT_HZ),
                        "gain", "-12"], check=True)
        if os.environ.get("PULSE_SERVER"):
            cls.mic = FakeMicrophone("fake-mic", VOICE_HZ, cls.folder)
            run("pactl", "set-default-source", "fake-mic")

    @classmethod
    def tearDownClass(cls):
        if os.environ.get("PULSE_SERVER"):
            cls.mic.unplug()

    def start(self, section="", shortcuts=""):
        """The board with the effect on button 1, `section` as its [麦克风] lines and `shortcuts` as its [快捷键]
        lines; waits for its microphone."""
        p = self.program()
        with open(p.settings, "wb") as f:
            f.write("[音效]\r\n按钮1=".encode("gbk") + self.effect.encode() + b"\r\n")
            if section:
                f.write(("[麦克风]\r\n" + section).encode("gbk"))
            if shortcuts:
                f.write(("[快捷键]\r\n" + shortcuts).encode("gbk"))
        p.start()
        self.assertTrue(wait_for(lambda: node_id(MIC) is not None), "the board's microphone did not appear")
        time.sleep(0.3)  # its links follow the node
        return p

    def cli(self, p, *args):
        return subprocess.run([p.exe, *args], capture_output=True, text=True, timeout=10, env=p.env)

    def play_and_record(self, p, sources, seconds=1.5):
        """Plays button 1 while recording each source; levels of voice, other voice and effect per source."""
        self.cli(p, "--stop")
        recordings = {s: record(s, seconds) for s in sources}
        self.assertEqual(self.cli(p, "--play", "1").returncode, 0)
        levels = {}
        for source, recording in recordings.items():
            samples = recording.result()
            levels[source] = {hz: loudest_db(samples, hz) for hz in (VOICE_HZ, OTHER_VOICE_HZ, EFFECT_HZ)}
            # The effect's onset spreads to every band alike, so a voice that is not there does not stand out.
            levels[source]["stands out"] = {hz: stands_out_db(samples, hz) for hz in (VOICE_HZ, OTHER_VOICE_HZ)}
        return levels

    def test_recorder_gets_voice_and_effect_while_the_output_gets_the_effect_alone(self):
        p = self.start()
        sources = run("pactl", "list", "sources").stdout.split("Source #")
        ours = next(s for s in sources if f"Name: {MIC}" in s)
        self.assertIn("Monitor of Sink: n/a", ours)
        self.assertIn("青岚音效 麦克风", ours)
        self.assertEqual(run("pactl", "get-default-source").stdout.strip(), "fake-mic")

        heard = self.play_and_record(p, [MIC, "sink1.monitor"])
        print(f"\n  dBFS          voice 440 Hz  effect 1 kHz\n  board's mic   {heard[MIC][VOICE_HZ]:12.1f}"
              f"  {heard[MIC][EFFECT_HZ]:12.1f}\n  output        {heard['sink1.monitor'][VOICE_HZ]:12.1f}"
              f"  {heard['sink1.monitor'][EFFECT_HZ]:12.1f}")
        self.assertGreater(heard[MIC][VOICE_HZ], -26)
        self.assertGreater(heard[MIC][EFFECT_HZ], -20)
        self.assertGreater(heard["sink1.monitor"][EFFECT_HZ], -20)
        self.assertLess(heard["sink1.monitor"]["stands out"][VOICE_HZ], ABSENT_DB)

        # The echo check itself: with the microphone linked into the output on purpose, it is heard there.
        for channel in ("FL", "FR"):
            run("pw-link", f"fake-mic:capture_{channel}", f"sink1:playback_{channel}")
        try:
            echo = self.play_and_record(p, ["sink1.monitor"])
        finally:
            for channel in ("FL", "FR"):
                run("pw-link", "-d", f"fake-mic:capture_{channel}", f"sink1:playback_{channel}", check=False)
        self.assertGreater(echo["sink1.monitor"]["stands out"][VOICE_HZ], ABSENT_DB)

    def test_levels_and_mute_at_the_recorder(self):
        rows = [  # name, [麦克风] lines, voice and effect in dB against the first row
            ("as played", "", 0, 0),
            ("voice at half", "麦克风音量=50\r\n", -6, 0),
            ("effects at a quarter", "音效音量=25\r\n", 0, -12),
            ("muted", "静音=1\r\n", None, 0),
        ]
        table, reference = [], None
        for name, section, voice, effect in rows:
            p = self.start(section)
            got = self.play_and_record(p, [MIC])[MIC]
            p.stop()
            self.assertTrue(wait_for(lambda: node_id(MIC) is None))
            reference = reference or got
            dv, de = got[VOICE_HZ] - reference[VOICE_HZ], got[EFFECT_HZ] - reference[EFFECT_HZ]
            table.append(f"  {name:22s} {dv:8.1f} {de:8.1f}")
            with self.subTest(name):
                if voice is None:
                    self.assertLess(got["stands out"][VOICE_HZ], ABSENT_DB)
                else:
                    self.assertAlmostEqual(dv, voice, delta=1.0)
                self.assertAlmostEqual(de, effect, delta=1.0)
        print("\n  dB against as played     voice   effect\n" + "\n".join(table))

    def test_switches_from_the_command_line_and_the_bus_are_kept(self):
        p = self.start()
        rec = record(MIC, 6)
        self.assertEqual(self.cli(p, "--mic=off").returncode, 0)
        self.assertTrue(wait_for(lambda: node_id(MIC) is None), "still there after --mic=off")
        self.assertFalse(bus_get(p, "MicrophoneEnabled"))
        self.assertEqual(self.cli(p, "--mic=on").returncode, 0)
        self.assertTrue(wait_for(lambda: node_id(MIC) is not None), "not back after --mic=on")
        self.assertTrue(bus_get(p, "MicrophoneEnabled"))
        rec.result()

        self.assertEqual(self.cli(p, "--mute").returncode, 0)
        self.assertTrue(bus_get(p, "Muted"))
        time.sleep(0.3)
        self.assertLess(self.play_and_record(p, [MIC])[MIC]["stands out"][VOICE_HZ], ABSENT_DB)
        self.assertEqual(self.cli(p, "--unmute").returncode, 0)
        self.assertGreater(self.play_and_record(p, [MIC])[MIC][VOICE_HZ], -26)

        sources = run_env(p.env, "dbus-send", "--print-reply", "--dest=io.github.qinglan.sfx",
                          "/io/github/qinglan/sfx", "io.github.qinglan.sfx.Board.MicrophoneSources").stdout
        self.assertIn('"fake-mic"', sources)
        self.assertNotIn(f'"{MIC}"', sources)

        self.cli(p, "--mic=off")
        self.cli(p, "--mute")
        self.assertEqual(p.close(), 0)
        p.start()
        time.sleep(1.0)
        self.assertIsNone(node_id(MIC), "off was not kept over a restart")
        self.assertTrue(bus_get(p, "Muted"))

    def test_mute_shortcut_and_toggle_command_toggle_the_mute(self):
        p = self.start(shortcuts="麦克风静音=Ctrl+Alt+M\r\n")
        for muted in (True, False):
            run("xdotool", "keydown", "ctrl+alt+m")
            time.sleep(0.05)
            run("xdotool", "keyup", "ctrl+alt+m")
            self.assertTrue(wait_for(lambda: bus_get(p, "Muted") == muted), f"the shortcut did not make it {muted}")
            if muted:
                time.sleep(0.2)
                self.assertLess(level_db(record(MIC, 1.0).result(), VOICE_HZ), -80)
        self.assertIn("静音=0", read_bytes(p.settings).decode("gbk"))
        # The command a desktop's custom shortcut runs for it (GNOME) does the same.
        for muted in (True, False):
            self.assertEqual(self.cli(p, "--toggle-mute").returncode, 0)
            self.assertEqual(bus_get(p, "Muted"), muted)

    def test_picked_microphone_is_kept_by_name_and_taken_up_again_when_it_returns(self):
        other = FakeMicrophone("fake-mic2", OTHER_VOICE_HZ, self.folder, priority=100)
        try:
            p = self.start("真实麦克风=fake-mic2\r\n")
            heard = self.play_and_record(p, [MIC])[MIC]
            self.assertGreater(heard[OTHER_VOICE_HZ], -26)
            self.assertLess(heard["stands out"][VOICE_HZ], ABSENT_DB)

            rec = record(MIC, 6)
            other.unplug()
            self.assertTrue(wait_for(lambda: "fake-mic2" in p.stderr() and "went away" in p.stderr()),
                            p.stderr())
            other.plug()
            time.sleep(0.5)
            got = self.play_and_record(p, [MIC])[MIC]
            rec.result()
            self.assertGreater(got[OTHER_VOICE_HZ], -26, "the microphone was not taken up again")
            self.assertEqual(p.stderr().count("went away"), 1)
        finally:
            other.unplug()

    def test_first_play_after_idle_reaches_the_output_whole_while_the_microphone_is_recorded(self):
        """While somebody records the board's microphone its feed runs every cycle; a play that wakes the idle output
        must still start the effect at its first sample in the output, not leave the first cycle to the microphone."""
        p = self.start()
        listener = record(MIC, 16)
        for play in range(3):
            time.sleep(3.5)  # the output goes idle 3 s after the last sound
            heard = record("sink1.monitor", 0.8)
            self.cli(p, "--play", "1")
            samples = heard.result()
            self.cli(p, "--stop")
            sound = numpy.flatnonzero(numpy.abs(samples) > 0.002)
            self.assertTrue(len(sound), f"play {play + 1} not heard")
            # The 1 kHz sine from phase 0: its first samples are small, a cycle of 256 frames later they are not.
            self.assertLess(abs(samples[sound[0]]), 0.1, f"play {play + 1} lost its start")
        listener.result()

    def test_recorders_when_the_microphone_goes_and_comes_back(self):
        """A program that records the board's microphone while it goes: the recording goes on (the session manager
        moves it to the default microphone) and stays there when the board's is back. A program whose pick the
        session manager keeps (the user moved its recording to the board's microphone) gets the board's again for
        every recording it starts once it is back."""
        remembered = "qlsfx-test-chat"  # a name of its own: the session manager keeps picks by program name
        rows = [  # name, takes the microphone away, brings it back
            ("switched off and on", lambda p: self.cli(p, "--mic=off"), lambda p: self.cli(p, "--mic=on")),
            ("board restarted", lambda p: p.close(), lambda p: p.start()),
        ]
        for name, remove, restore in rows:
            with self.subTest(name):
                p = self.start()
                chat = record(None, 1, remembered)
                outputs = run("pactl", "list", "source-outputs").stdout.split("Source Output #")
                ours = next(o for o in outputs if f'application.name = "{remembered}"' in o)
                run("pactl", "move-source-output", ours.split()[0], MIC)
                chat.result()
                seconds = 8
                running = record(MIC, seconds)
                remove(p)
                self.assertTrue(wait_for(lambda: node_id(MIC) is None))
                time.sleep(1.0)
                restore(p)
                self.assertTrue(wait_for(lambda: node_id(MIC) is not None))
                time.sleep(1.0)
                new_chat = record(None, 1.5, remembered)
                self.assertEqual(self.cli(p, "--play", "1").returncode, 0)
                old, new = running.result(), new_chat.result()
                self.cli(p, "--stop")
                p.stop()
                self.assertEqual(len(old), 48000 * seconds, "the recording ended with the microphone")
                self.assertLess(stands_out_db(old, EFFECT_HZ), ABSENT_DB, "moved back to the board's microphone")
                self.assertGreater(loudest_db(new, EFFECT_HZ), -20, "the program's pick was not restored")

    def test_killed_board_leaves_no_microphone_and_other_servers_say_why(self):
        p = self.start()
        p.process.send_signal(signal.SIGKILL)
        p.process.wait()
        self.assertTrue(wait_for(lambda: node_id(MIC) is None), "the microphone outlived the board")

        sdl = self.program(env={"QLAUDIO_OUTPUT": "sdl"})
        sdl.start()
        self.assertTrue(wait_for(lambda: "microphone is not available" in sdl.stderr()), sdl.stderr())
        self.assertIsNone(node_id(MIC))


if __name__ == "__main__":
    unittest.main()
