# SPDX-License-Identifier: MIT
"""The command line against the real board: each option's effect, exit status and message, and what it does when no
board runs."""
import os
import unittest

from remote_support import BoardTest, harness, wait_for

USAGE = "Usage: qinglan-sfx"


class CommandLineTest(BoardTest):
    def test_each_option_against_a_running_board(self):
        # (arguments, exit status, text expected on stdout, on stderr, whether sink2 carries sound meanwhile)
        cases = [
            (["--version"], 0, "qinglan-sfx 1.0.0", "", False),
            (["--help"], 0, USAGE, "", False),
            (["--play", "1"], 0, "", "", True),
            (["--stop"], 0, "", "", False),
            (["--play", "激烈掌声"], 0, "", "", True),
            (["--stop"], 0, "", "", False),
            (["--play", "段子笑声"], 0, "", "", True),  # the caption reads 段子笑声F5
            (["--stop"], 0, "", "", False),
            (["--play", "0"], 2, "", "1 to 90", False),
            (["--play", "91"], 2, "", "1 to 90", False),
            (["--play", "没有这个"], 2, "", "没有这个", False),
            (["--play"], 2, "", USAGE, False),
            (["--bogus"], 2, "", "bogus", False),
            (["--stop", "--toggle"], 2, "", "one action", False),
            (["--shortcuts=x11", "--play", "1"], 2, "", "--shortcuts", False),
        ]
        for args, status, out, err, sounding in cases:
            with self.subTest(" ".join(args)):
                result = {}
                heard = self.heard(lambda: result.update(zip(("status", "out", "err"), self.client(*args))))
                self.assertEqual(result["status"], status, result["err"])
                self.assertIn(out, result["out"])
                self.assertIn(err, result["err"])
                if status == 2:
                    self.assertIn(USAGE, result["err"], "a bad argument prints the usage")
                self.assertEqual(heard, sounding)

    def test_list_shows_every_button_in_number_order(self):
        status, out, _ = self.client("--list")
        self.assertEqual(status, 0)
        lines = out.splitlines()
        self.assertEqual(len(lines), 90)
        self.assertEqual(lines[0], "1\t段子笑声F5")
        self.assertEqual(lines[89], "90\t倒水")
        self.assertEqual([int(line.split("\t")[0]) for line in lines], list(range(1, 91)))

    def test_toggle_and_show_move_the_window(self):
        for args, visible in [(["--toggle"], False), (["--toggle"], True), (["--toggle"], False), (["--show"], True),
                              (["--show"], True)]:
            with self.subTest(" ".join(args)):
                self.assertEqual(self.client(*args)[0], 0)
                self.assertTrue(wait_for(lambda: harness.Program.is_viewable(self.board.window) == visible))
                self.assertEqual(self.window_visible(), visible)


class NoBoardTest(harness.E2ETest):
    def test_without_a_board_actions_fail_with_status_1_and_nothing_starts(self):
        p = self.program()
        no_bus = dict(p.env, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus")
        no_display = {k: v for k, v in p.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        cases = [
            ("stop", ["--stop"], p.env, 1, "no sound board is running"),
            ("play", ["--play", "5"], p.env, 1, "no sound board is running"),
            ("caption", ["--play", "激烈掌声"], p.env, 1, "no sound board is running"),
            ("list", ["--list"], p.env, 1, "no sound board is running"),
            ("no session bus", ["--show"], no_bus, 1, "no session bus"),
            ("no display", ["--toggle"], no_display, 1, "no sound board is running"),
            ("bad number first", ["--play", "91"], p.env, 2, "1 to 90"),
            ("version", ["--version"], no_display, 0, ""),
        ]
        for name, args, env, status, err in cases:
            with self.subTest(name):
                done = harness.subprocess.run([p.exe, *args], capture_output=True, text=True, timeout=15, env=env)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(err, done.stderr)
                if status == 1:
                    self.assertEqual(len(done.stderr.splitlines()), 1, "one clear line")
        # The client neither wrote the audio library out nor a settings file: it never touched the sound system.
        self.assertEqual(sorted(os.listdir(p.folder)), ["qinglan-sfx"])

    def test_libraries_in_the_current_folder_are_not_loaded(self):
        # Started from a folder (a download folder, say) that holds files named like the libraries it loads: its run
        # path names the build folder alone, so none of them is even opened.
        p = self.program()
        for name in ("libdbus-1.so.3", "libqinglan-sfx-board.so"):
            with open(os.path.join(p.folder, name), "wb"):
                pass
        done = harness.subprocess.run([p.exe, "--version"], capture_output=True, text=True, timeout=15, env=p.env,
                                      cwd=p.folder)
        self.assertEqual((done.returncode, done.stdout), (0, "qinglan-sfx 1.0.0\n"), done.stderr)

    def test_the_program_loads_no_toolkit_before_it_knows_it_runs_the_board(self):
        # An action's cost is mostly the loading of shared libraries; the board's come with the board library.
        needed = harness.subprocess.run(["ldd", harness.PROGRAM], capture_output=True, text=True, check=True).stdout
        self.assertNotIn("libQt", needed)


if __name__ == "__main__":
    unittest.main()
