# SPDX-License-Identifier: MIT
"""Own sounds on a disk that stops answering (a hung network share, a disk that sleeps): the board paints, takes its
keys and answers its bus however long the disk keeps a file, and a file that answers late never sounds over what the
user asked for since. The disk is a FUSE file system of the test's own whose opens and reads wait while told to."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import dbus

from faults_support import E2ETest, Capture, loud
from harness import STOP_BUTTON, dominant_tone, key_press, run, sound_button_centre, wait_for

SLOW_FS = os.environ.get("QL_SLOW_FS", "")
SERVICE, PATH, INTERFACE = "io.github.qinglan.sfx", "/io/github/qinglan/sfx", "io.github.qinglan.sfx.Board"
TONE = 1000
HOLD = -1  # wait until told otherwise
PROMPT = 1.0  # seconds within which the board answers anything while a file hangs


class SlowDisk(E2ETest):
    def setUp(self):
        super().setUp()
        if not SLOW_FS:
            self.skipTest("built without libfuse3-dev (tools/install-deps.sh --test installs it)")
        if not os.path.exists("/dev/fuse"):
            self.skipTest("no /dev/fuse on this machine: FUSE file systems cannot be mounted")
        self.root = tempfile.mkdtemp(prefix="qlsfx-slow-")
        self.source, self.mount = os.path.join(self.root, "source"), os.path.join(self.root, "disk")
        os.makedirs(self.source)
        os.makedirs(self.mount)
        self.control = os.path.join(self.root, "delays")
        self.hold(0, 0)
        for name, seconds in (("tone.wav", 1.5), ("long.wav", 20)):
            subprocess.run(["sox", "-n", "-b", "16", "-r", "48000", "-c", "2", os.path.join(self.source, name),
                            "synth", str(seconds), "sine", str(TONE), "gain", "-6"], check=True)
        self.fs = subprocess.Popen([SLOW_FS, self.source, self.control, self.mount], stderr=subprocess.PIPE)
        self.addCleanup(self.unmount)
        if not wait_for(lambda: os.path.ismount(self.mount) or self.fs.poll() is not None, 5) or self.fs.poll():
            self.fail(f"the FUSE file system did not mount: {self.fs.stderr.read().decode(errors='replace')}")

    def tearDown(self):
        # A process waiting on the disk cannot end, not even when killed, until the disk answers.
        if hasattr(self, "control"):
            self.hold(0, 0)
        super().tearDown()

    def hold(self, open_ms, read_ms):
        """How long the disk keeps each open and each read from now on (HOLD: until told otherwise)."""
        with open(self.control + ".new", "w") as f:
            f.write(f"{open_ms} {read_ms}\n")
        os.replace(self.control + ".new", self.control)

    def unmount(self):
        self.hold(0, 0)
        subprocess.run(["fusermount3", "-u", "-z", self.mount], capture_output=True, timeout=10)
        self.fs.terminate()
        self.fs.wait(timeout=10)
        self.fs.stderr.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def board(self, own):
        """A board on sink2 whose 按钮1 (F5) plays the file own on the slow disk."""
        p = self.program()
        with open(p.settings, "wb") as f:
            f.write("[设置]\r\n通道=2\r\n[音效]\r\n按钮1=".encode("gbk") + os.path.join(self.mount, own).encode()
                    + b"\r\n")
        return p

    def proxy(self, p):
        bus = dbus.bus.BusConnection(p.env["DBUS_SESSION_BUS_ADDRESS"])
        self.addCleanup(bus.close)
        return bus.get_object(SERVICE, PATH, introspect=False)

    def assert_prompt(self, what, action):
        started = time.monotonic()
        result = action()
        self.assertLess(time.monotonic() - started, PROMPT, f"{what} answers while a file hangs")
        return result

    def assert_everything_answers(self, p, proxy):
        """The stop key and button, the bus and the command line all answer, and other buttons play."""
        board = dbus.Interface(proxy, INTERFACE)
        visible = self.assert_prompt("WindowVisible", lambda: proxy.Get(
            INTERFACE, "WindowVisible", dbus_interface=dbus.PROPERTIES_IFACE, timeout=PROMPT))
        self.assertTrue(visible)
        capture = Capture("sink2", 0.6)
        self.assert_prompt("Play 3", lambda: board.Play(3, timeout=PROMPT))
        self.assertTrue(loud(capture.rms()), "another button plays")
        self.assert_prompt("Stop", lambda: board.Stop(timeout=PROMPT))
        done = self.assert_prompt("--play 4", lambda: subprocess.run([p.exe, "--play", "4"], env=p.env,
                                                                     capture_output=True, timeout=10))
        self.assertEqual(done.returncode, 0, done.stderr)
        key_press("F4")
        time.sleep(0.2)
        self.assertFalse(loud(Capture("sink2", 0.4).rms()), "F4 stops")

    def test_start_up_paints_and_answers_while_a_file_hangs(self):
        self.hold(HOLD, HOLD)
        p = self.board("tone.wav")
        started = time.monotonic()
        p.start()  # fails when the window is not shown within its usual time
        self.assertLess(time.monotonic() - started, 5)
        proxy = self.proxy(p)
        key_press("F5")  # the button of the file that hangs
        self.assert_everything_answers(p, proxy)
        again = self.assert_prompt("a second start", lambda: subprocess.run(
            [p.exe], env=p.env, capture_output=True, timeout=10))
        self.assertEqual(again.returncode, 0, again.stderr)

    def test_click_on_a_file_that_hangs_leaves_the_board_working_and_a_late_answer_silent(self):
        p = self.board("tone.wav")
        p.start()
        proxy = self.proxy(p)
        self.hold(HOLD, HOLD)
        p.click(sound_button_centre(0, 0))
        time.sleep(0.2)
        self.assert_everything_answers(p, proxy)

        # The file answers while newer sounds have been asked for and stopped: it stays silent.
        capture = Capture("sink2", 1.0)
        self.hold(0, 0)
        self.assertFalse(loud(capture.rms()), "a file that answers late does not play over a later stop")

        # Once the disk answers again, the button plays its file.
        p.click(STOP_BUTTON)
        capture = Capture("sink2", 1.0)
        p.click(sound_button_centre(0, 0))
        samples = capture.samples()
        self.assertTrue(loud(max(abs(v) for v in samples)))
        self.assertEqual(dominant_tone(samples, [TONE, 440]), TONE)

    def test_reads_that_hang_while_playing_hold_up_nothing(self):
        p = self.board("long.wav")
        p.start()
        proxy = self.proxy(p)
        p.click(sound_button_centre(0, 0))
        self.assertTrue(loud(Capture("sink2", 0.5).rms()), "the file plays")
        self.hold(0, HOLD)
        time.sleep(1.5)  # what was read ahead has been played by now
        self.assert_everything_answers(p, proxy)


if __name__ == "__main__":
    unittest.main()
