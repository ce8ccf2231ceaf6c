# SPDX-License-Identifier: MIT
"""Start-up with a broken library file, a read-only program folder and settings files that are not what they seem."""
import os
import random
import shutil
import stat
import struct
import tempfile
import unittest

from faults_support import (E2ETest, assert_not_crashed, close_quickly, settings_bytes,
                            sink_heard)
from harness import sound_button_centre, wait_for
from test_devices import pick_device

LIBRARY = os.environ.get("QL_AUDIOLIB_FILE", "")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def library_bytes():
    return read_bytes(LIBRARY)


def loaded_extent(image):
    """Where the last byte that the dynamic loader maps lies: what follows (symbols for the debugger) is never
    loaded, and a file cut there still works. A 64-bit little-endian ELF image."""
    phoff, = struct.unpack_from("<Q", image, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", image, 0x36)
    end = 0
    for i in range(phnum):
        p_type, _, p_offset, _, _, p_filesz = struct.unpack_from("<IIQQQQ", image, phoff + i * phentsize)
        if p_type == 1:  # PT_LOAD
            end = max(end, p_offset + p_filesz)
    return end


def read_only(p):
    """Runs the program in a mount namespace of its own where its folder is mounted read-only: as root, file modes
    would not stop a write."""
    wrapper = tempfile.NamedTemporaryFile("w", prefix="qlsfx-ro-", suffix=".sh", delete=False)
    wrapper.write(f"""#!/bin/sh
exec unshare --mount sh -c 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$0/qinglan-sfx"' \\
    '{p.folder}'
""")
    wrapper.close()
    os.chmod(wrapper.name, 0o755)
    p.exe = wrapper.name
    return wrapper.name


class LibraryFile(E2ETest):
    def assert_fails_naming(self, p, function="BASS_GetDeviceInfo"):
        code = p.start(wait_window=False).wait_for_load_failure()
        assert_not_crashed(self, p, code)
        self.assertNotEqual(code, 0)
        self.assertIn(p.library, p.stderr())
        self.assertIn(function, p.stderr())

    def test_cut_off_library_ends_with_a_message_or_is_replaced(self):
        whole = library_bytes()
        extent = loaded_extent(whole)
        # The ELF header alone, past the program headers, into the code, into the data, short of the last byte.
        for length in (64, 1000, extent // 4, extent * 3 // 4, extent - 1):
            with self.subTest(length=length):
                p = self.program()
                with open(p.library, "wb") as f:
                    f.write(whole[:length])
                if b"qlaudio_live_streams\0" in whole[:length]:
                    # Still recognisably ours (its export table made it in): rewritten, as an older build's is.
                    p.start()
                    # The window shows first; the file is rewritten as start-up goes on.
                    self.assertTrue(wait_for(lambda: read_bytes(p.library) == whole, timeout=10), "rewritten whole")
                else:
                    self.assert_fails_naming(p)

    def test_directory_in_place_of_the_library_ends_with_a_message(self):
        p = self.program()
        os.mkdir(p.library)
        self.assert_fails_naming(p)
        self.assertTrue(os.path.isdir(p.library), "left as it is")

    def test_read_only_folder_with_the_library_runs_normally(self):
        p = self.program()
        with open(p.library, "wb") as f:
            f.write(library_bytes())
        with open(p.settings, "wb") as f:
            f.write(settings_bytes(2))
        self.addCleanup(os.unlink, read_only(p))
        p.start()
        heard = sink_heard(["sink2"], lambda: p.click(sound_button_centre(1, 1)))
        self.assertTrue(heard["sink2"], "plays on the stored device")
        pick_device(p, 3)  # the pick cannot be saved: not noticed
        self.assertIsNone(p.process.poll())
        close_quickly(self, p)
        with open(p.settings, "rb") as f:
            self.assertEqual(f.read(), settings_bytes(2))

    def test_read_only_folder_without_the_library_ends_with_a_message(self):
        p = self.program()
        self.addCleanup(os.unlink, read_only(p))
        self.assert_fails_naming(p)
        self.assertFalse(os.path.exists(p.library))


def garbage(size, seed):
    return random.Random(seed).randbytes(size)


def make_directory(path):
    os.mkdir(path)


def make_loop(path):
    os.symlink(os.path.basename(path), path)  # ELOOP: exists, yet can never be opened


def make_fifo(path):
    os.mkfifo(path)  # opening it for reading would wait for a writer forever


def writer(data):
    def make(path):
        with open(path, "wb") as f:
            f.write(data)
    return make


TEN_MB = 10 * 1024 * 1024
# (name, how the settings file is made, the sink the first click is heard on). Unreadable or unusable settings read
# as empty text: the system default device, sink1. Readable text is taken for what it says; a file of more than a
# MiB is no settings file and is not searched at all (nor rewritten).
SETTINGS_CASES = [
    ("directory", make_directory, "sink1"),
    ("symlink loop", make_loop, "sink1"),
    ("fifo", make_fifo, "sink1"),
    ("binary garbage", writer(garbage(4096, 1)), "sink1"),
    ("entry between binary garbage", writer(garbage(4096, 2) + b"\r\n" + settings_bytes(3) + garbage(4096, 3)), "sink3"),
    ("10 MB, entry first", writer(settings_bytes(3) + b"x" * TEN_MB), "sink1"),
    ("10 MB, entry past the first MiB", writer(b";" + b"x" * TEN_MB + b"\r\n" + settings_bytes(3)), "sink1"),
    ("10 MB of NUL bytes", writer(bytes(TEN_MB)), "sink1"),
]


class SettingsFile(E2ETest):
    def test_odd_settings_files(self):
        for name, make, sink in SETTINGS_CASES:
            with self.subTest(name):
                p = self.program()
                make(p.settings)
                p.start()
                heard = sink_heard(["sink1", "sink3"], lambda: p.click(sound_button_centre(1, 1)))
                self.assertEqual(heard, {s: s == sink for s in ("sink1", "sink3")})
                close_quickly(self, p)

    def test_pick_with_a_directory_in_place_of_the_settings_file(self):
        p = self.program()
        os.mkdir(p.settings)
        p.start()
        pick_device(p, 2)
        heard = sink_heard(["sink2"], lambda: p.click(sound_button_centre(1, 1)))
        self.assertTrue(heard["sink2"], "the pick works though it cannot be saved")
        close_quickly(self, p)
        self.assertTrue(stat.S_ISDIR(os.lstat(p.settings).st_mode))


if __name__ == "__main__":
    unittest.main()
