# SPDX-License-Identifier: MIT
"""Sound files of the user's own on the buttons: chosen through the button's menu and the file dialog or dropped from
another program, every format heard on the picked output at its own pitch, kept over a restart beside the device
setting whatever their names hold, and files that went away, are not audio, or last half an hour; links that name no
file."""
import array
import math
import os
import subprocess
import shutil
import time
import unittest
import urllib.parse
import wave

import dbus

from harness import (STOP_BUTTON, E2ETest, Capture, dominant_tone, drag_and_drop, loud, read_bytes, run,
                     sound_button_centre, wait_for)

# The settings file as the Windows build leaves it: GBK, CR LF, a section of its own besides the device.
SETTINGS = "[设置]\r\n通道=2\r\n\r\n[窗口]\r\n位置=10,20\r\n".encode("gbk")
TONES = {"wav": 440, "flac": 660, "ogg": 880, "opus": 1100, "mp3": 1320}
DRAG_SOURCE = os.environ.get("QL_DRAG_SOURCE", "")
REFUSAL = "^无法更换音效$"


def button_centre(number):
    return sound_button_centre((number - 1) // 5, (number - 1) % 5)


def visible_window(name):
    return run("xdotool", "search", "--onlyvisible", "--name", name, check=False).stdout.split()


def make_tone(folder, kind, seconds=1.5):
    """A tone file made with the usual encoders; the pitch tells the formats apart once played."""
    path = os.path.join(folder, f"tone.{kind}")
    wav = os.path.join(folder, f"source-{kind}.wav")
    subprocess.run(["sox", "-n", "-b", "16", "-r", "44100", "-c", "2", wav, "synth", str(seconds), "sine",
                    str(TONES[kind]), "gain", "-6"], check=True)
    encode = {"wav": ["cp", wav, path], "flac": ["flac", "-s", "-f", "-o", path, wav],
              "ogg": ["oggenc", "-Q", "-o", path, wav], "opus": ["opusenc", "--quiet", wav, path],
              "mp3": ["lame", "--quiet", wav, path]}[kind]
    subprocess.run(encode, check=True)
    return path


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class OwnSounds(E2ETest):
    def start(self, p=None, own=b""):
        """Starts a program over the usual settings plus an [音效] section holding `own` lines."""
        p = p or self.program()
        with open(p.settings, "wb") as f:
            f.write(SETTINGS + ("[音效]\r\n".encode("gbk") + own if own else b""))
        p.start()
        return p

    def choose_through_the_menu(self, p, point, path):
        """Right-click, first item ("更换音效…"), the path typed into the dialog, Enter; returns once the dialog has
        gone. Each step waits for the window it acts on: a fixed pause let keys reach the wrong window under load."""
        shown = lambda: set(run("xdotool", "search", "--onlyvisible", "--pid", str(p.process.pid), ".*",
                                check=False).stdout.split())
        before = shown()
        p.click(point, button=3)
        self.assertTrue(wait_for(lambda: shown() - before), "the button's menu did not open")
        run("xdotool", "key", "Down", "Return")
        dialog = lambda: run("xdotool", "search", "--onlyvisible", "--name", "^更换音效$", check=False).stdout.split()
        self.assertTrue(wait_for(dialog), "the sound dialog did not open")
        wid = dialog()[0]
        focused = lambda: run("xdotool", "getwindowfocus", check=False).stdout.strip() == wid
        self.assertTrue(wait_for(focused), "the sound dialog did not take the keyboard")
        run("xdotool", "type", "--delay", "5", path)
        run("xdotool", "key", "Return")
        self.assertTrue(wait_for(lambda: not dialog(), 10), "the sound dialog did not take the file")

    def drop(self, p, link, point):
        """Drags link out of another program's window, as from a file manager, and drops it on point of the board:
        real pointer moves and the X drag-and-drop protocol between two programs. Returns the source's answer."""
        source = subprocess.Popen([DRAG_SOURCE, "900", "600", link], stdout=subprocess.PIPE, text=True, env=p.env)
        self.addCleanup(source.stdout.close)
        self.addCleanup(source.wait, 10)
        self.addCleanup(source.kill)
        self.assertEqual(source.stdout.readline().strip(), "ready")
        self.assertTrue(wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--pid", str(source.pid), "--name",
                                              "ql-drag-source", check=False).stdout.strip()))
        x, y = p.origin()
        target = (x + point[0], y + point[1])
        drag_and_drop(target)
        return source.stdout.readline().strip()

    def dismiss(self, title):
        """Answers the message box of that title with Enter, as a user does."""
        self.assertTrue(wait_for(lambda: visible_window(title)), f"no box {title}")
        run("xdotool", "windowfocus", "--sync", visible_window(title)[0], "key", "Return")
        self.assertTrue(wait_for(lambda: not visible_window(title)))

    def heard(self, p, point, seconds=1.0):
        """What sink2 plays after a click on point; whatever played before is stopped first."""
        p.click(STOP_BUTTON)
        time.sleep(0.2)
        capture = Capture("sink2", seconds)
        p.click(point)
        return capture.samples()

    def test_every_format_plays_at_its_pitch_and_the_choice_survives_a_restart(self):
        p = self.start()
        folder = p.folder
        files = {kind: make_tone(folder, kind) for kind in TONES}
        buttons = {kind: sound_button_centre(0, column) for column, kind in enumerate(TONES)}  # 按钮1 .. 按钮5

        self.choose_through_the_menu(p, buttons["wav"], files["wav"])
        samples = self.heard(p, buttons["wav"])
        self.assertTrue(loud(max(abs(v) for v in samples)), "heard")  # silence would pass as the first tone
        self.assertEqual(dominant_tone(samples, TONES.values()), 440)
        self.assertEqual(p.close(), 0, p.stderr())

        # The device setting and the other section keep their bytes; the choice sits in a section of its own.
        stored = read_bytes(p.settings)
        self.assertTrue(stored.startswith(SETTINGS), stored)
        self.assertEqual(stored[len(SETTINGS):], "[音效]\r\n按钮1=".encode("gbk") + files["wav"].encode() + b"\r\n")

        # The other formats, written into the section as the program writes it, are found after a restart.
        with open(p.settings, "ab") as f:
            for number, kind in enumerate(TONES, start=1):
                if kind != "wav":
                    f.write(f"按钮{number}=".encode("gbk") + files[kind].encode() + b"\r\n")
        p.start()
        for kind in TONES:
            with self.subTest(kind):
                samples = self.heard(p, buttons[kind])
                self.assertTrue(loud(max(abs(v) for v in samples)), kind)
                self.assertEqual(dominant_tone(samples, TONES.values()), TONES[kind])
        # The command line lists each button's own file beside its caption; built-in buttons keep two columns.
        listed = subprocess.run([p.exe, "--list"], env=p.env, capture_output=True, text=True, timeout=10)
        lines = listed.stdout.splitlines()
        self.assertEqual(lines[1].split("\t")[::2], ["2", files["flac"]], listed.stderr)
        self.assertEqual(len(lines[5].split("\t")), 2)

    def test_moved_file_is_silent_and_a_file_that_is_not_audio_is_refused(self):
        p = self.program()
        moved = make_tone(p.folder, "flac")
        os.rename(moved, moved + ".away")
        self.start(p, "按钮7=".encode("gbk") + moved.encode() + b"\r\n")
        capture = Capture("sink2", 0.8)
        p.click(sound_button_centre(1, 1))
        self.assertFalse(loud(capture.rms()))
        self.assertIsNone(p.process.poll(), "still running")

        text = os.path.join(p.folder, "notes.mp3")
        with open(text, "w") as f:
            f.write("not a sound\n")
        before = read_bytes(p.settings)
        self.choose_through_the_menu(p, sound_button_centre(0, 0), text)
        self.assertTrue(wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--name", "^无法更换音效$",
                                             check=False).stdout.strip()), "a message says why")
        run("xdotool", "key", "Return")
        self.assertEqual(read_bytes(p.settings), before)

        # The file comes back: the entry was kept, and the button plays it.
        os.rename(moved + ".away", moved)
        self.assertEqual(dominant_tone(self.heard(p, sound_button_centre(1, 1)), TONES.values()), 660)

    def test_a_dropped_link_that_names_no_file_is_refused_and_the_board_runs_on(self):
        p = self.start()
        before = read_bytes(p.settings)
        for link in ("file:", "file:?x", "file:#x"):
            with self.subTest(link):
                self.assertEqual(self.drop(p, link, button_centre(3)), "dropped")
                self.dismiss(REFUSAL)
                self.assertIsNone(p.process.poll(), p.stderr())
        self.assertEqual(read_bytes(p.settings), before)
        self.assertTrue(loud(max(map(abs, self.heard(p, button_centre(3))))), "the built-in effect plays on")

    def test_names_that_cannot_stand_on_a_line_come_back_after_a_restart_and_plant_nothing(self):
        names = ["a\nb.wav", "a\rb.wav", "trailing space.wav ", "trailing tab.wav\t", " leading.wav", "a=b;c.wav",
                 "#hash.wav", ";semicolon.wav", "[设置].wav", "c\n[设置]\n通道名称=Loopback Three\n.wav"]
        p = self.program()
        # The settings file is a link to the user's real one; no output picked yet, so the default one (sink1) plays.
        real = os.path.join(p.folder, "real", "配置.ini")
        os.makedirs(os.path.dirname(real))
        original = "[窗口]\r\n位置=10,20\r\n".encode("gbk")
        with open(real, "wb") as f:
            f.write(original)
        os.symlink(os.path.join("real", "配置.ini"), p.settings)
        tone = make_tone(p.folder, "wav", seconds=0.6)
        files = {}
        for number, name in enumerate(names, start=1):
            files[number] = os.path.join(p.folder, name)
            shutil.copy(tone, files[number])
        p.start()
        for number, path in files.items():
            self.assertEqual(self.drop(p, "file://" + urllib.parse.quote(path), button_centre(number)), "dropped")
        self.assertFalse(visible_window(REFUSAL), "every file was taken")
        self.assertEqual(p.close(), 0, p.stderr())

        self.assertTrue(os.path.islink(p.settings), "the link stays a link")
        stored = read_bytes(real)
        self.assertTrue(stored.startswith(original), stored)
        lines = stored.splitlines()
        self.assertEqual(len(lines), 3 + len(names), "one line each")
        self.assertEqual([line for line in lines if line.startswith(b"[")], ["[窗口]".encode("gbk"), "[音效]".encode("gbk")])

        p.start()
        bus = dbus.bus.BusConnection(p.env["DBUS_SESSION_BUS_ADDRESS"])
        self.addCleanup(bus.close)
        board = bus.get_object("io.github.qinglan.sfx", "/io/github/qinglan/sfx", introspect=False)
        buttons = board.Buttons(dbus_interface="io.github.qinglan.sfx.Board")
        self.assertEqual({int(n): str(f) for n, _, f in buttons if f}, files)
        for number in files:
            with self.subTest(names[number - 1]):
                p.click(STOP_BUTTON)
                time.sleep(0.1)
                capture = Capture("sink1", 0.5)
                p.click(button_centre(number))
                self.assertEqual(dominant_tone(capture.samples(), TONES.values()), TONES["wav"])

        # Restoring every button gives the file its bytes back.
        for number in files:
            p.click(button_centre(number), button=3)
            time.sleep(0.3)
            run("xdotool", "key", "Down", "Down", "Return")
            time.sleep(0.2)
        self.assertEqual(p.close(), 0, p.stderr())
        self.assertEqual(read_bytes(real), original)

    def test_half_hour_file_plays_without_growing_the_program(self):
        p = self.program()
        long_file = os.path.join(p.folder, "long.wav")
        # One second of 880 Hz holds whole periods, so 1800 copies of it make one seamless half-hour tone.
        second = array.array("h", (int(16000 * math.sin(2 * math.pi * 880 * i / 16000)) for i in range(16000)))
        with wave.open(long_file, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(16000)
            w.writeframes(second.tobytes() * 1800)
        self.start(p, "按钮2=".encode("gbk") + long_file.encode() + b"\r\n")
        idle = rss_kib(p.process.pid)
        samples = self.heard(p, sound_button_centre(0, 1), seconds=2.0)
        playing = rss_kib(p.process.pid)
        self.assertEqual(dominant_tone(samples, TONES.values()), 880)
        # The whole file would be 115 MB as float samples; streamed, the program grows by a few buffers.
        self.assertLess(playing - idle, 10 * 1024, f"idle {idle} KiB, playing {playing} KiB")


if __name__ == "__main__":
    unittest.main()
