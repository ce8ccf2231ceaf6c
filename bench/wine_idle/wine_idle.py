#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Idle cost of the Windows board under Wine with nothing playing, window shown and hidden (F10), beside a bare Win32
window, in one run: the Windows process and the wineserver together, in % of one core, read from /proc over each
window after a settle. Under Wine every tick of the wineserver while a program idles is that program's.

Usage (on the test services and tools/wine-env.sh, after tools/build-windows.sh):
    bench/wine_idle/wine_idle.py [--seconds 20] [--program build-windows/qinglan-sfx.exe]
                                 [--bare build-windows/wine_idle_bare_window.exe] [--other OTHER_BUILD.exe]"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
TICK = os.sysconf("SC_CLK_TCK")
SETTLE = 5  # after the board's output has gone idle (3 s) and start-up has ended


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime + stime


def prefix_pids(name):
    """Processes of this WINEPREFIX whose program file name starts with name."""
    want = f"WINEPREFIX={os.environ['WINEPREFIX']}".encode()
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmdline = f.read()
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        program = cmdline.split(b"\0")[0].replace(b"\\", b"/").rsplit(b"/", 1)[-1]  # Wine's are C:\\...
        if program.startswith(name.encode()) and want in env and int(pid) != os.getpid():
            found.append(int(pid))
    return found


def measure(pid, seconds):
    """% of one core used by pid and by the wineserver over the next seconds."""
    server = prefix_pids("wineserver")[0]
    start = (cpu_seconds(pid), cpu_seconds(server))
    time.sleep(seconds)
    end = (cpu_seconds(pid), cpu_seconds(server))
    return tuple(100 * (b - a) / seconds for a, b in zip(start, end))


def window(title, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title], capture_output=True,
                               text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.2)
    raise SystemExit(f"wine_idle: no window {title!r}")


def start(exe, folder, name):
    """A copy of exe named name in a folder of its own, as a user has it (the board writes its files beside it)."""
    folder = tempfile.mkdtemp(dir=folder)
    shutil.copy2(exe, os.path.join(folder, name))
    process = subprocess.Popen(["wine", name], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return process, name


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--program", default=os.path.join(ROOT, "build-windows", "qinglan-sfx.exe"))
    parser.add_argument("--other", help="another build of the board to measure the same way (the key poll's)")
    parser.add_argument("--bare", default=os.path.join(ROOT, "build-windows", "wine_idle_bare_window.exe"))
    args = parser.parse_args()
    if not os.environ.get("WINEPREFIX") or not os.environ.get("DISPLAY"):
        print("wine_idle: run under tools/test-services.sh and tools/wine-env.sh", file=sys.stderr)
        return 1

    rows = []
    with tempfile.TemporaryDirectory(prefix="wine-idle-") as folder:
        bare, name = start(args.bare, folder, "bare_window.exe")
        try:
            window("^bare$")
            time.sleep(SETTLE)
            rows.append(("bare Win32 window, shown", measure(prefix_pids(name)[0], args.seconds)))
        finally:
            bare.kill()
            bare.wait()

        for label, program in [("board", args.program)] + ([("other build", args.other)] if args.other else []):
            board, name = start(program, folder, "qinglan-sfx.exe")
            try:
                main_window = window("YY主持")
                time.sleep(SETTLE + 3)
                pid = prefix_pids(name)[0]
                rows.append((f"{label}, window shown", measure(pid, args.seconds)))
                # F10 to the focused board window hides it, as a user does.
                subprocess.run(["xdotool", "windowfocus", "--sync", main_window], check=False)
                subprocess.run(["xdotool", "keydown", "F10"], check=True)
                time.sleep(0.05)
                subprocess.run(["xdotool", "keyup", "F10"], check=True)
                time.sleep(1)
                shown = subprocess.run(["xwininfo", "-id", main_window], capture_output=True, text=True).stdout
                if "IsViewable" in shown:
                    print(f"wine_idle: F10 did not hide the window of {program}", file=sys.stderr)
                    return 1
                time.sleep(SETTLE)
                rows.append((f"{label}, window hidden", measure(pid, args.seconds)))
            finally:
                board.kill()
                board.wait()
                time.sleep(2)  # its window gone before the next one is looked for

    print(f"idle under Wine, nothing playing, {args.seconds:g} s each: % of one core")
    print(f"{'':28} {'program':>8} {'wineserver':>11} {'together':>9}")
    for label, (program, server) in rows:
        print(f"{label:28} {program:8.2f} {server:11.2f} {program + server:9.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
