# SPDX-License-Identifier: MIT
"""Start-up, playing and shutting down, with the real program on the real X and sound servers."""
import os
import stat
import subprocess
import time
import unittest

from harness import read_bytes, E2ETest, Capture, loud, sound_button_centre, STOP_BUTTON, run


def write_settings(path, device):
    # The settings file as the program writes it: GBK names, CR LF.
    with open(path, "wb") as f:
        f.write(f"[设置]\r\n通道={device}\r\n".encode("gbk"))


class LibraryFile(E2ETest):
    def test_missing_library_is_written_with_the_embedded_bytes(self):
        p = self.program().start()
        with open(p.library, "rb") as f, open(os.environ["QL_AUDIOLIB_FILE"], "rb") as g:
            self.assertEqual(f.read(), g.read())
        self.assertEqual(stat.S_IMODE(os.stat(p.library).st_mode), 0o644)
        self.assertFalse([n for n in os.listdir(p.folder) if n.startswith("bass.dll") and n != "bass.dll"],
                         "no temporary file is left behind")

    def test_our_library_of_another_build_is_replaced_and_made_writable(self):
        # An upgrade leaves the older program's library behind: ours, so it is rewritten. Another maker's library is
        # used as it is (the library lacking a function below stays and fails to load).
        p = self.program()
        with open(os.environ["QL_AUDIOLIB_FILE"], "rb") as g:
            embedded = g.read()
        with open(p.library, "wb") as f:
            f.write(embedded + b"another build of the library")
        os.chmod(p.library, 0o444)
        p.start()
        with open(p.library, "rb") as f:
            self.assertEqual(f.read(), embedded)
        self.assertEqual(stat.S_IMODE(os.stat(p.library).st_mode), 0o644)

    def assert_load_failure(self, p, function):
        p.start(wait_window=False)
        code = p.wait_for_load_failure()
        self.assertNotEqual(code, 0)
        self.assertIn("bass.dll", p.stderr())
        self.assertIn(function, p.stderr())

    def test_corrupt_library_ends_with_a_message(self):
        p = self.program()
        with open(p.library, "wb") as f:
            f.write(os.urandom(4096))
        self.assert_load_failure(p, "BASS_GetDeviceInfo")

    def test_library_lacking_a_function_ends_with_a_message(self):
        p = self.program()
        with open(os.environ["QL_PARTIAL_LIBRARY"], "rb") as g, open(p.library, "wb") as f:
            f.write(g.read())
        self.assert_load_failure(p, "BASS_Init")


class Playing(E2ETest):
    def test_click_plays_on_the_stored_device_and_stop_silences_it(self):
        p = self.program()
        write_settings(p.settings, 2)
        p.start()
        on_2, on_1 = Capture("sink2", 1.2), Capture("sink1", 1.2)
        p.click(sound_button_centre(1, 1))  # 按钮7, applause
        self.assertTrue(loud(on_2.rms()), "heard on the picked device")
        self.assertFalse(loud(on_1.rms()), "not heard on another")
        p.click(STOP_BUTTON)
        time.sleep(0.2)
        self.assertFalse(loud(Capture("sink2", 0.8).rms()), "the stop button silences it")

    def test_closing_while_playing_silences_at_once_and_exits_0(self):
        p = self.program()
        write_settings(p.settings, 2)
        before = read_bytes(p.settings)
        p.start()
        p.click(sound_button_centre(0, 0))  # 按钮1, a 17-second laugh track
        time.sleep(0.5)
        started = time.time()
        self.assertEqual(p.close(), 0)
        self.assertLess(time.time() - started, 1.0)
        self.assertFalse(loud(Capture("sink2", 0.8).rms()))
        self.assertEqual(read_bytes(p.settings), before, "closing leaves the settings file alone")

    def test_terminate_signal_ends_the_program(self):
        # As at the end of a desktop session: the program closes as on a close request and ends with status 0; the
        # audio library must not take the signal for itself.
        p = self.program().start()
        p.process.terminate()
        self.assertEqual(p.process.wait(timeout=3), 0)


if __name__ == "__main__":
    unittest.main()
