# SPDX-License-Identifier: MIT
"""An installed copy started as the desktop menu starts it: through the launcher, from a read-only prefix."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import read_bytes, E2ETest, Program, SessionBus, Capture, loud, sound_button_centre, run, wait_for
from test_devices import pick_device

APP_ID = "io.github.qinglan.sfx"


class Installed(E2ETest):
    def setUp(self):
        super().setUp()
        self.root = tempfile.mkdtemp(prefix="qlsfx-install-")
        self.prefix = os.path.join(self.root, "usr")
        run("cmake", "--install", os.environ["QL_BUILD_DIR"], "--prefix", self.prefix, timeout=120)
        self.data_home = os.path.join(self.root, "data")

    def tearDown(self):
        super().tearDown()
        subprocess.run(["chmod", "-R", "u+w", self.root])
        shutil.rmtree(self.root, ignore_errors=True)

    def test_metadata_validates(self):
        run("desktop-file-validate", os.path.join(self.prefix, "share/applications", APP_ID + ".desktop"))
        run("appstreamcli", "validate", "--no-net", os.path.join(self.prefix, "share/metainfo", APP_ID + ".metainfo.xml"))
        self.assertTrue(os.path.exists(os.path.join(self.prefix, "share/icons/hicolor/48x48/apps", APP_ID + ".png")))
        interface = os.path.join(self.prefix, "share/dbus-1/interfaces", APP_ID + ".Board.xml")
        run("xmllint", "--noout", interface)

    def launch(self):
        p = Program(folder=os.path.join(self.data_home, "qinglan-sfx"), env={"XDG_DATA_HOME": self.data_home},
                    exe=os.path.join(self.prefix, "bin/qinglan-sfx"))
        self.programs.append(p)
        return p.start()

    def test_an_action_runs_the_installed_program_and_a_missing_board_is_one_line(self):
        program = os.path.join(self.prefix, "libexec/qinglan-sfx/qinglan-sfx")
        env = dict(os.environ, XDG_DATA_HOME=self.data_home)
        done = subprocess.run([os.path.join(self.prefix, "bin/qinglan-sfx"), "--version"], capture_output=True,
                              text=True, timeout=15, env=env)
        self.assertEqual((done.returncode, done.stdout), (0, "qinglan-sfx 1.0.0\n"), done.stderr)
        self.assertFalse(os.path.exists(self.data_home), "an action makes no per-user copy")

        os.remove(os.path.join(os.path.dirname(program), "libqinglan-sfx-board.so"))
        env.pop("LD_LIBRARY_PATH", None)  # a sanitizer run points it at the build tree's board library
        done = subprocess.run([program], capture_output=True, text=True, timeout=15, env=env)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
        self.assertIn("cannot load the sound board", done.stderr)
        self.assertEqual(subprocess.run([program, "--stop"], capture_output=True, env=env).returncode, 1,
                         "actions need no board library")

    def test_pick_survives_a_restart_and_an_upgrade(self):
        subprocess.run(["chmod", "-R", "a-w", self.prefix], check=True)  # as a system-wide install is to a user
        p = self.launch()
        pick_device(p, 3)
        self.assertEqual(p.close(), 0)
        self.assertEqual(read_bytes(p.settings).decode("gbk"), "[设置]\r\n通道=3\r\n通道名称=Loopback Three\r\n")

        # An upgrade: a new program file. Its library must replace the one the old program wrote out.
        installed = os.path.join(self.prefix, "libexec/qinglan-sfx/qinglan-sfx")
        subprocess.run(["chmod", "u+w", os.path.dirname(installed), installed], check=True)
        with open(p.library, "ab") as f:
            f.write(b"stale")
        os.utime(installed, (time.time() + 5, time.time() + 5))
        p = self.launch()
        with open(p.library, "rb") as f:
            self.assertFalse(f.read().endswith(b"stale"), "the old library went with the old program")
        captures = {sink: Capture(sink, 1.2) for sink in ("sink1", "sink3")}
        p.click(sound_button_centre(1, 0))
        self.assertEqual({s: loud(c.rms()) for s, c in captures.items()}, {"sink1": False, "sink3": True})

    def test_starts_at_once_on_a_first_run_share_one_board(self):
        """Several starts at the same moment with no per-user copy yet (a menu entry clicked twice): one of them runs
        the board, every other hands over to it, and no start sees another's half-made copy."""
        launcher = os.path.join(self.prefix, "bin/qinglan-sfx")
        installed = os.path.join(self.prefix, "libexec/qinglan-sfx")
        for attempt in range(5):  # without the lock, three starts at once broke the copy in each of 8 attempts
            with self.subTest(attempt=attempt):
                data_home = os.path.join(self.root, f"data-{attempt}")
                bus = SessionBus()
                starts = [Program(folder=os.path.join(self.root, f"log-{attempt}-{n}"), exe=launcher, bus=bus,
                                  env={"XDG_DATA_HOME": data_home}) for n in range(3)]
                try:
                    for p in starts:
                        p.start(wait_window=False)
                    self.assertTrue(wait_for(lambda: sum(p.process.poll() is not None for p in starts) == 2, 20),
                                    [p.stderr() for p in starts])
                    running = [p for p in starts if p.process.poll() is None]
                    self.assertEqual([p.process.returncode for p in starts if p not in running], [0, 0],
                                     [p.stderr() for p in starts])
                    board = running[0]
                    board.window = board.wait_window()
                    self.assertEqual(board.close(), 0, board.stderr())
                    for name in ("qinglan-sfx", "libqinglan-sfx-board.so"):
                        self.assertEqual(read_bytes(os.path.join(data_home, "qinglan-sfx", name)),
                                         read_bytes(os.path.join(installed, name)), name)
                finally:
                    for p in starts:
                        p.stop()
                    bus.close()


if __name__ == "__main__":
    unittest.main()
