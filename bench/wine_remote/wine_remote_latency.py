#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""`qinglan-sfx.exe --play 1` under Wine → the process's exit and → 段子笑声 heard on the default sink, beside the Linux
build's `qinglan-sfx --play 1` against its own board, alternating, in one run; and, for what Wine itself takes to start
and end a process, `qinglan-sfx.exe --version` (no board asked) → exit. Under Wine this is a floor check of Wine's path
on this machine, not a figure for Windows.

Needs the test services (source tools/test-services.sh start) and Wine (source tools/wine-env.sh start); QL_PROGRAM is
the Linux build's qinglan-sfx, QL_WINDOWS_PROGRAM the Windows one (default build-windows/qinglan-sfx.exe)."""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

THRESHOLD = 328  # −40 dBFS in 16-bit samples
ROUNDS = int(os.environ.get("QL_ROUNDS", "20"))
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


class Listener:
    """Reads the sink's monitor all the time; heard_after(t) is when the first loud block arrived after t."""

    def __init__(self, sink):
        self.proc = subprocess.Popen(["parec", "--latency-msec=5", "-d", f"{sink}.monitor", "--format=s16le",
                                      "--rate=48000", "--channels=2", "--raw"], stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.loud_at = []
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        while True:
            block = self.proc.stdout.read1(960)
            if not block:
                return
            now = time.monotonic()
            samples = memoryview(block)[:len(block) // 2 * 2].cast("h")
            if any(abs(v) > THRESHOLD for v in samples):
                self.loud_at.append(now)

    def heard_after(self, start, timeout=5.0):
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


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))] * 1000


def wait_until_served(command, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if subprocess.run([*command, "--stop"], capture_output=True).returncode == 0:
            return
        time.sleep(0.3)
    sys.exit(f"wine_remote_latency: {command[-1]} did not start serving")


def main():
    linux = os.environ.get("QL_PROGRAM")
    windows = os.environ.get("QL_WINDOWS_PROGRAM", os.path.join(ROOT, "build-windows", "qinglan-sfx.exe"))
    if not linux or not os.environ.get("PULSE_SERVER") or not os.environ.get("WINEPREFIX"):
        sys.exit("wine_remote_latency: needs QL_PROGRAM, the test services and tools/wine-env.sh")
    subprocess.run(["pactl", "set-default-sink", "sink1"], check=True)
    folder = tempfile.mkdtemp(prefix="qlsfx-bench-")
    boards, listener = [], None
    try:
        os.chmod(folder, 0o755)
        for source, name in ((linux, "qinglan-sfx"), (windows, "qinglan-sfx.exe")):
            os.makedirs(os.path.join(folder, name + ".d"))
            shutil.copy2(source, os.path.join(folder, name + ".d", name))
        linux_exe = [os.path.join(folder, "qinglan-sfx.d", "qinglan-sfx")]
        wine_exe = ["wine", os.path.join(folder, "qinglan-sfx.exe.d", "qinglan-sfx.exe")]
        env = dict(os.environ, PIPEWIRE_RUNTIME_DIR=os.environ["XDG_RUNTIME_DIR"], QT_QPA_PLATFORM="xcb")
        for command in (linux_exe, wine_exe):
            boards.append(subprocess.Popen(command, env=env, cwd=os.path.dirname(command[-1]),
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_until_served(command)
        time.sleep(2.0)  # both outputs open
        listener = Listener("sink1")
        time.sleep(0.5)
        cases = {"qinglan-sfx.exe --play 1 (Wine)": (wine_exe, ["--play", "1"]),
                 "qinglan-sfx --play 1 (Linux)": (linux_exe, ["--play", "1"]),
                 "qinglan-sfx.exe --version (Wine)": (wine_exe, ["--version"])}
        heard = {name: [] for name in cases}
        ended = {name: [] for name in cases}
        for round_ in range(ROUNDS):
            names = list(cases)
            for name in names[round_ % 3:] + names[:round_ % 3]:  # which goes first turns round
                command, args = cases[name]
                start = time.monotonic()
                status = subprocess.run([*command, *args], capture_output=True).returncode
                ended[name].append(time.monotonic() - start)
                if status != 0:
                    sys.exit(f"wine_remote_latency: {name} ended with status {status}")
                if args[0] == "--play":
                    latency = listener.heard_after(start)
                    if latency is not None:
                        heard[name].append(latency)
                    subprocess.run([*command, "--stop"], capture_output=True)
                time.sleep(0.4)
        print(f"{ROUNDS} rounds; heard: first block above -40 dBFS read back from sink1 (parec, 5 ms blocks)")
        for name in cases:
            line = f"  {name:34s} exec → exit p50 {percentile(ended[name], 50):6.0f} ms  p90 " \
                   f"{percentile(ended[name], 90):6.0f} ms"
            if heard[name]:
                line += f"   → heard p50 {percentile(heard[name], 50):6.0f} ms  p90 {percentile(heard[name], 90):6.0f}" \
                        f" ms ({len(heard[name])}/{ROUNDS})"
            print(line)
    finally:
        if listener:
            listener.close()
        for board in boards:
            board.kill()
            board.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
