#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""F5 pressed under GNOME (a custom shortcut: GNOME Shell grabs it, gsd-media-keys runs `qinglan-sfx --play 1`) →
段子笑声 heard on the sink, beside `qinglan-sfx --play 1` started directly, alternating, in one run; and, for what
GNOME itself takes, F11 pressed → a custom shortcut's plain command (`date`) started. Needs the test services
(tools/test-services.sh start) and QL_PROGRAM; starts its own headless GNOME Shell."""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from gnome_session import GnomeSession, as_user  # noqa: E402

THRESHOLD = 328  # −40 dBFS in 16-bit samples
ROUNDS = int(os.environ.get("QL_ROUNDS", "20"))


class Listener:
    """Reads the sink's monitor all the time; heard_after(t) is when the first loud block arrived after t."""

    def __init__(self, sink):
        self.proc = subprocess.Popen(["parec", "--latency-msec=5", "-d", f"{sink}.monitor", "--format=s16le",
                                      "--rate=48000", "--channels=2", "--raw"], stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.loud_at = []
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        while True:
            block = self.proc.stdout.read1(960)
            if not block:
                return
            now = time.monotonic()
            samples = memoryview(block)[:len(block) // 2 * 2].cast("h")
            if any(abs(v) > THRESHOLD for v in samples):
                self.loud_at.append(now)

    def heard_after(self, start, timeout=2.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            later = [t for t in self.loud_at if t > start]
            if later:
                return later[0] - start
            time.sleep(0.002)
        return None

    def close(self):
        self.proc.kill()
        self.proc.wait()


def add_reference_shortcut(gnome, command):
    """A custom shortcut of the user's on F11 that only records when it starts (dconf, as the session's user)."""
    folder = "/org/gnome/settings-daemon/plugins/media-keys/"
    path = folder + "custom-keybindings/reference/"

    def dconf(*args):
        subprocess.run(["dconf", *args], env=gnome.env, check=True, capture_output=True, preexec_fn=as_user)

    dconf("write", path + "binding", "'F11'")
    dconf("write", path + "name", "'reference'")
    dconf("write", path + "command", repr(command))  # a GVariant string in double quotes
    listed = subprocess.run(["dconf", "read", folder + "custom-keybindings"], env=gnome.env, capture_output=True,
                            text=True, preexec_fn=as_user).stdout.strip()
    dconf("write", folder + "custom-keybindings", listed[:-1] + f", '{path}']")


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))] * 1000


def main():
    program = os.environ.get("QL_PROGRAM")
    if not program or not os.environ.get("PULSE_SERVER"):
        sys.exit("gnome_latency: needs QL_PROGRAM and the test services (source tools/test-services.sh start)")
    gnome = GnomeSession()
    folder = tempfile.mkdtemp(prefix="qlsfx-bench-")
    board = listener = None
    try:
        os.chmod(folder, 0o755)
        exe = os.path.join(folder, "qinglan-sfx")
        shutil.copy2(program, exe)
        with open(os.path.join(folder, "配置.ini"), "wb") as f:
            f.write("[设置]\r\n通道=2\r\n".encode("gbk"))
        cli_env = gnome.client_env(os.environ)
        subprocess.run([exe, "--register-shortcuts"], env=cli_env, check=True, capture_output=True)
        stamps = os.path.join(gnome.home, "stamps")
        add_reference_shortcut(gnome, f"sh -c 'date +%s.%N >> {stamps}'")
        env = dict(cli_env, PIPEWIRE_RUNTIME_DIR=os.environ["XDG_RUNTIME_DIR"], QT_QPA_PLATFORM="xcb")
        board = subprocess.Popen([exe], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        while not gnome.grabbed(2) and time.time() < deadline:
            time.sleep(0.1)
        time.sleep(2.0)  # the board is up and its output open
        listener = Listener("sink2")
        time.sleep(0.5)
        keys, direct, plain = [], [], []
        for _ in range(ROUNDS):
            start = time.time()
            gnome.press("F11")
            time.sleep(0.4)
            with open(stamps) as f:
                plain.append(float(f.read().split()[-1]) - start)
            for kind, out in (("key", keys), ("cli", direct)):
                start = time.monotonic()
                if kind == "key":
                    gnome.press("F5")
                else:
                    subprocess.Popen([exe, "--play", "1"], env=cli_env, stdout=subprocess.DEVNULL)
                latency = listener.heard_after(start)
                if latency is not None:
                    out.append(latency)
                subprocess.run([exe, "--stop"], env=cli_env, capture_output=True)
                time.sleep(0.4)
        print(f"{ROUNDS} rounds, first block above -40 dBFS read back from sink2 (parec, 5 ms blocks)")
        for name, values in (("F5 under GNOME (custom shortcut)", keys), ("qinglan-sfx --play 1 run directly", direct),
                             ("F11 -> GNOME starts `date` (no sound)", plain)):
            if values:
                print(f"  {name:36s} p50 {percentile(values, 50):6.1f} ms  p90 {percentile(values, 90):6.1f} ms  "
                      f"heard {len(values)}/{ROUNDS}")
            else:
                print(f"  {name:36s} never heard")
    finally:
        if listener:
            listener.close()
        if board:
            board.kill()
            board.wait()
        gnome.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
