# SPDX-License-Identifier: MIT
"""Drives the real program the way a user does: a copy of the binary in its own folder, a real X server, real clicks
and key presses, and the real sound server's null sinks listened to through their monitors."""
import array
import json
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = os.environ.get("QL_PROGRAM", "")
TITLE = "YY主持 主播 直播 快手直播录段子必备音效软件"
CLIENT_W, CLIENT_H = 396, 488
SINKS = {"sink1": "Speakers One", "sink2": "Headset (USB) [2]", "sink3": "Loopback Three"}

# Centres of controls in client coordinates (tab control at 0, 5; its pages' controls are relative to it).
SOUND_COLUMNS = [6, 84, 162, 240, 318]
SOUND_ROWS = [32, 64, 96, 128, 160, 192]
STOP_BUTTON = (317 + 36, 237 + 14)
DEVICE_LIST = (184 + 104, 354 + 10)


def sound_button_centre(row, column):
    return (SOUND_COLUMNS[column] + 36, 5 + SOUND_ROWS[row] + 16)


def require_services(test):
    missing = [v for v in ("DISPLAY", "PULSE_SERVER") if not os.environ.get(v)]
    if missing or not PROGRAM:
        if os.environ.get("QL_NO_SERVICES") == "1":
            test.skipTest("no test services")
        test.fail(f"test services missing ({', '.join(missing) or 'QL_PROGRAM'}); run through ./test.sh")


def run(*args, check=True, timeout=10):
    return subprocess.run(args, check=check, capture_output=True, text=True, timeout=timeout)


class SessionBus:
    """A private session bus. The program allows one board per session bus, so each test's programs get their own
    and never meet those of another test."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="qlbus-")
        self.proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address",
                                      f"--address=unix:path={self.folder}/bus"], stdout=subprocess.PIPE, text=True,
                                     stderr=subprocess.DEVNULL)
        self.address = self.proc.stdout.readline().strip()  # printed once the bus listens

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=5)
        self.proc.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class Program:
    """One installed copy of the program in a folder of its own, so bass.dll and the settings file land there. It
    runs on a session bus of its own unless env names one or bus is given (a SessionBus shared with others)."""

    def __init__(self, folder=None, env=None, exe=None, bus=None):
        self.owned = folder is None
        self.folder = folder or tempfile.mkdtemp(prefix="qlsfx-e2e-")
        os.makedirs(self.folder, exist_ok=True)
        self.exe = exe or os.path.join(self.folder, "qinglan-sfx")
        if not exe:
            shutil.copy2(PROGRAM, self.exe)
        self.own_bus = None
        if bus is None and "DBUS_SESSION_BUS_ADDRESS" not in (env or {}):
            bus = self.own_bus = SessionBus()
        self.env = dict(os.environ, **(env or {}))
        if bus is not None:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        self.process = None
        self.window = None

    @property
    def settings(self):
        return os.path.join(self.folder, "配置.ini")

    @property
    def library(self):
        return os.path.join(self.folder, "bass.dll")

    def start(self, wait_window=True, args=()):
        if self.process:
            self.log.close()
        self.log = open(os.path.join(self.folder, "stderr.log"), "w")
        self.process = subprocess.Popen([self.exe, *args], env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        if wait_window:
            self.window = self.wait_window()
        return self

    def wait_window(self, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise AssertionError(f"program exited with {self.process.returncode}: {self.stderr()}")
            out = run("xdotool", "search", "--pid", str(self.process.pid), "--name", TITLE, check=False).stdout.split()
            for wid in out:
                if self.is_viewable(wid):
                    time.sleep(0.3)  # let start-up finish its last steps
                    return wid
            time.sleep(0.05)
        raise AssertionError("the window did not appear")

    def wait_for_load_failure(self, timeout=10):
        """The load-failure message box waits for the user: answers it as a user would; returns the exit status."""
        deadline = time.time() + timeout
        while self.process.poll() is None and time.time() < deadline:
            wids = run("xdotool", "search", "--pid", str(self.process.pid), "--onlyvisible", ".*", check=False)
            for wid in wids.stdout.split():
                run("xdotool", "windowfocus", "--sync", wid, check=False)
                run("xdotool", "key", "Return", check=False)
            time.sleep(0.2)
        return self.process.wait(timeout=5)

    def stderr(self):
        with open(os.path.join(self.folder, "stderr.log")) as f:
            return f.read()

    @staticmethod
    def is_viewable(wid):
        info = run("xwininfo", "-id", str(wid), check=False).stdout
        return "IsViewable" in info

    def origin(self):
        info = run("xwininfo", "-id", str(self.window)).stdout
        x = int(info.split("Absolute upper-left X:")[1].split()[0])
        y = int(info.split("Absolute upper-left Y:")[1].split()[0])
        return x, y

    def click(self, point, button=1):
        x, y = self.origin()
        run("xdotool", "mousemove", str(x + point[0]), str(y + point[1]), "click", str(button))

    def close(self, timeout=5):
        """Asks the window to close as a window manager would (WM_DELETE_WINDOW) and returns the exit status."""
        run(os.environ["QL_XCLOSE"], str(self.window))
        return self.process.wait(timeout=timeout)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        if self.process:
            self.log.close()
        if self.own_bus:
            self.own_bus.close()
            self.own_bus = None
        if self.owned:
            shutil.rmtree(self.folder, ignore_errors=True)


def key_press(keysym, hold=0.05):
    """A press seen by global key observers: sent to the focused window, held long enough for a 10 ms poll."""
    run("xdotool", "keydown", keysym)
    time.sleep(hold)
    run("xdotool", "keyup", keysym)


class Capture:
    """Records what a null sink plays, through its monitor, from now on for `seconds`."""

    def __init__(self, sink, seconds):
        self.bytes = int(48000 * 4 * seconds)
        self.proc = subprocess.Popen(
            f"parec --latency-msec=10 -d {sink}.monitor --format=s16le --rate=48000 --channels=2 --raw"
            f" 2>/dev/null | head -c {self.bytes}", shell=True, stdout=subprocess.PIPE)
        time.sleep(0.3)  # the recording stream has to be linked before the sound starts

    def samples(self):
        data, _ = self.proc.communicate(timeout=30)
        return array.array("h", data)

    def rms(self):
        s = self.samples()
        return math.sqrt(sum(v * v for v in s) / max(1, len(s)))

    def peak(self):
        return max((abs(v) for v in self.samples()), default=0)


TRAY_TOOLTIP = "青岚音效大师，按F10键打开/关闭"


def docked_icons(display=None, marker=None):
    """Absolute centres of the windows inside trayer's panel whose xwininfo line holds marker (by default the
    board's tooltip, which names its icon window)."""
    marker = marker or f'"{TRAY_TOOLTIP}"'
    # xwininfo prints UTF-8 window names only under a UTF-8 locale.
    env = dict(os.environ, LC_ALL="C.UTF-8", **({"DISPLAY": display} if display else {}))
    # A window that goes while xwininfo walks the tree (a tooltip, a tray host's own window as it docks the icon) makes
    # it fail with BadWindow: that is a moment of change, not an error, so look again.
    for attempt in range(5):
        walk = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, timeout=10, env=env)
        if walk.returncode == 0:
            break
        time.sleep(0.05)
    walk.check_returncode()
    tree = walk.stdout
    icons, panel_indent = [], None
    for line in tree.splitlines():
        indent = len(line) - len(line.lstrip())
        if '("panel" "trayer")' in line:
            panel_indent = indent
            continue
        if panel_indent is not None and indent <= panel_indent:
            panel_indent = None
        if panel_indent is not None and marker in line:
            size = re.search(r"(\d+)x(\d+)[+-]", line)
            origin = re.search(r"\+(-?\d+)\+(-?\d+)\s*$", line)
            icons.append((int(origin[1]) + int(size[1]) // 2, int(origin[2]) + int(size[2]) // 2))
    return icons


def tone_strength(samples, frequency, rate=48000):
    """Goertzel power of one frequency in the left channel of interleaved stereo samples, per sample."""
    left = samples[::2]
    coefficient = 2 * math.cos(2 * math.pi * frequency / rate)
    s1 = s2 = 0.0
    for v in left:
        s1, s2 = v + coefficient * s1 - s2, s1
    return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / max(1, len(left)) ** 2


def dominant_tone(samples, candidates, rate=48000):
    """Which of the candidate frequencies sounds loudest."""
    return max(candidates, key=lambda f: tone_strength(samples, f, rate))


def node_id(name, env=None):
    """PipeWire object id of the node called name, or None."""
    out = subprocess.run(["pw-dump"], capture_output=True, text=True, timeout=10, env=env).stdout
    for obj in json.loads(out or "[]"):
        props = (obj.get("info") or {}).get("props") or {}
        if obj.get("type", "").endswith("Node") and props.get("node.name") == name:
            return obj["id"]
    return None


def create_null_sink(name, description, env=None):
    subprocess.run(["pw-cli", "create-node", "adapter",
                    f'{{ factory.name=support.null-audio-sink node.name={name} node.description="{description}" '
                    "media.class=Audio/Sink object.linger=true audio.position=[FL FR] }"],
                   check=True, capture_output=True, timeout=10, env=env)
    deadline = time.time() + 10
    while node_id(name, env) is None:
        if time.time() > deadline:
            raise AssertionError(f"sink {name} did not appear")
        time.sleep(0.05)


def settled(name):
    """No stream left on the server and the sink suspended: WirePlumber 0.4.13 crashes when a sink goes away while a
    stream on it is still being taken down, or before it has suspended the sink that fell idle (after 5 s)."""
    out = subprocess.run(["pw-dump"], capture_output=True, text=True, timeout=10).stdout
    for obj in json.loads(out or "[]"):
        info = obj.get("info") or {}
        props = info.get("props") or {}
        if props.get("media.class", "").startswith("Stream/"):
            return False
        if props.get("node.name") == name and info.get("state") not in ("suspended", "error"):
            return False
    return True


def destroy_sink(name):
    if node_id(name) is not None:
        run("pactl", "suspend-sink", name, "1")  # rather than waiting for the idle timeout
    deadline = time.time() + 10
    while not settled(name):
        if time.time() > deadline:
            raise AssertionError(f"sink {name} is still in use")
        time.sleep(0.1)
    node = node_id(name)
    if node is not None:
        run("pw-cli", "destroy", str(node))
    deadline = time.time() + 10
    while node_id(name) is not None:
        if time.time() > deadline:
            raise AssertionError(f"sink {name} did not go")
        time.sleep(0.05)


def sink_names():
    """The sinks in the sound server's order, as the program lists them."""
    return [line.split("\t")[1] for line in run("pactl", "list", "short", "sinks").stdout.splitlines()]


def drag_and_drop(target, start=(930, 630)):
    """Drags with the real pointer from start (inside a drag source's window) to target and lets go there, in steps
    as a hand moves, so that both programs go through the X drag-and-drop protocol."""
    run("xdotool", "mousemove", str(start[0]), str(start[1]), "mousedown", "1")
    for step in range(1, 11):
        run("xdotool", "mousemove", str(start[0] + (target[0] - start[0]) * step // 10),
            str(start[1] + (target[1] - start[1]) * step // 10))
        time.sleep(0.03)
    time.sleep(0.2)
    run("xdotool", "mousemove", str(target[0] + 1), str(target[1] + 1))
    time.sleep(0.2)
    run("xdotool", "mouseup", "1")


def wait_for(predicate, timeout=5.0):
    """Whether predicate came true within timeout seconds, asked every 50 ms."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def wait_for_sinks(names):
    deadline = time.time() + 10
    while sink_names() != names:
        if time.time() > deadline:
            raise AssertionError(f"sinks {sink_names()} instead of {names}")
        time.sleep(0.05)


def restore_standard_sinks(others=()):
    """Removes the sinks a test made and puts the three shared ones back as the test services start them: sink1 the
    default, then sink2 and sink3 in that order (the server lists sinks in the order they were created)."""
    for name in others:
        destroy_sink(name)
    wanted = list(SINKS)
    present = [name for name in sink_names() if name in SINKS]
    kept = 0
    while kept < len(present) and present[kept] == wanted[kept]:
        kept += 1
    for name in wanted[kept:]:
        destroy_sink(name)
    for name in wanted[kept:]:
        create_null_sink(name, SINKS[name])
    wait_for_sinks(wanted)
    if run("pactl", "get-default-sink").stdout.strip() != "sink1":
        run("pactl", "set-default-sink", "sink1")
    deadline = time.time() + 10
    while program_outputs() != list(SINKS.values()):
        if time.time() > deadline:
            raise AssertionError(f"outputs {program_outputs()} after restoring the shared sinks")
        time.sleep(0.1)

_LIST_OUTPUTS = """
import ctypes, sys
class Info(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("driver", ctypes.c_char_p), ("flags", ctypes.c_uint32)]
library = ctypes.CDLL(sys.argv[1])
info = Info()
for device in range(1, 129):
    if library.BASS_GetDeviceInfo(device, ctypes.byref(info)):
        print(info.name.decode())
"""


def program_outputs():
    """The outputs as a program started now lists them (the first is number 1), asked of its own audio library."""
    library = os.environ["QL_AUDIOLIB_FILE"]
    env = dict(os.environ)
    # A library built with AddressSanitizer needs its runtime loaded first; python itself is not checked.
    runtime = [line.split()[2] for line in run("ldd", library).stdout.splitlines() if "libasan" in line]
    if runtime:
        env.update(LD_PRELOAD=runtime[0], ASAN_OPTIONS="detect_leaks=0")
    return subprocess.run([sys.executable, "-c", _LIST_OUTPUTS, library], check=True, capture_output=True, text=True,
                          timeout=10, env=env).stdout.splitlines()


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def loud(rms):
    return rms > 30.0


class E2ETest(unittest.TestCase):
    def setUp(self):
        require_services(self)
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.stop()

    def program(self, **kw):
        p = Program(**kw)
        self.programs.append(p)
        return p
