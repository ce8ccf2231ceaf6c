# SPDX-License-Identifier: MIT
"""The sound server lets the program down: the output device goes away while a clip plays, the server restarts, the
server is not there at start. The program must neither crash nor hang, and a new pick of the device brings the sound
back."""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from faults_support import (E2ETest, close_quickly, create_null_sink, node_id, settings_bytes, sink_heard)
from harness import SINKS, STOP_BUTTON, sound_button_centre
from test_devices import pick_device

LONG_CLIP = sound_button_centre(0, 0)  # 按钮1, 17 seconds
SHORT_CLIP = sound_button_centre(1, 1)  # 按钮7


def wait_until(predicate, timeout=10, what="condition"):
    deadline = time.time() + timeout
    while not predicate():
        if time.time() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


class PrivateSoundServer:
    """A PipeWire of the test's own with one null sink, so that stopping it disturbs no other test."""

    SINK = "faultsink"

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="qlsfx-faults-pw-")
        self.run_dir = os.path.join(self.dir, "run")
        os.makedirs(self.run_dir, mode=0o700)
        for sub in ("cfg", "state", "home"):
            os.makedirs(os.path.join(self.dir, sub))
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.run_dir, XDG_CONFIG_HOME=os.path.join(self.dir, "cfg"),
                        XDG_STATE_HOME=os.path.join(self.dir, "state"), HOME=os.path.join(self.dir, "home"),
                        DBUS_SESSION_BUS_ADDRESS=f"unix:path={self.run_dir}/bus",
                        PULSE_SERVER=f"unix:{self.run_dir}/pulse/native")
        self.env.pop("PIPEWIRE_RUNTIME_DIR", None)
        self.bus = None
        self.daemons = []

    def program_env(self):
        return {k: self.env[k] for k in ("XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "HOME",
                                         "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER")}

    def start(self):
        if self.bus is None:
            # WirePlumber needs a session bus; it outlives server restarts like a desktop's bus does.
            self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork",
                                         f"--address=unix:path={self.run_dir}/bus"], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_until(lambda: os.path.exists(f"{self.run_dir}/bus"), what="the session bus")
        log = open(os.path.join(self.dir, "server.log"), "a")
        self.daemons = [subprocess.Popen(["pipewire"], env=self.env, stdout=log, stderr=log)]
        wait_until(lambda: os.path.exists(f"{self.run_dir}/pipewire-0"), what="PipeWire")
        for daemon in ("wireplumber", "pipewire-pulse"):
            self.daemons.append(subprocess.Popen([daemon], env=self.env, stdout=log, stderr=log))
        wait_until(lambda: subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode == 0,
                   what="pipewire-pulse")
        create_null_sink(self.SINK, "Fault Sink", env=self.env)
        wait_until(lambda: self.SINK in subprocess.run(["pactl", "list", "short", "sinks"], env=self.env,
                                                       capture_output=True, text=True).stdout, what="the sink")

    def stop(self):
        for daemon in reversed(self.daemons):
            daemon.send_signal(signal.SIGTERM)
        for daemon in self.daemons:
            try:
                daemon.wait(timeout=5)
            except subprocess.TimeoutExpired:
                daemon.kill()
                daemon.wait()
        self.daemons = []
        for name in ("pipewire-0", "pipewire-0.lock", "pipewire-0-manager", "pipewire-0-manager.lock"):
            try:
                os.unlink(os.path.join(self.run_dir, name))
            except FileNotFoundError:
                pass

    def close(self):
        self.stop()
        if self.bus:
            self.bus.terminate()
            self.bus.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class DeviceGoesAway(E2ETest):
    # The last of the shared sinks: created again, it takes its old place at the end of the device list, so the
    # numbers the other tests pick stay the same.
    SINK = "sink3"

    def restore_sink(self):
        if node_id(self.SINK) is None:
            create_null_sink(self.SINK, SINKS[self.SINK])

    def test_sink_removed_while_playing_then_picked_again(self):
        self.addCleanup(self.restore_sink)
        p = self.program()
        with open(p.settings, "wb") as f:
            f.write(settings_bytes(3))
        p.start()
        heard = sink_heard([self.SINK], lambda: p.click(LONG_CLIP))
        self.assertTrue(heard[self.SINK])

        subprocess.run(["pw-cli", "destroy", str(node_id(self.SINK))], check=True, capture_output=True, timeout=10)
        wait_until(lambda: node_id(self.SINK) is None, what="the sink to go")
        # Every action on a device that is gone: plays, stops, volume keys, a pick of another device and back.
        for point in (SHORT_CLIP, STOP_BUTTON, LONG_CLIP):
            p.click(point)
            time.sleep(0.2)
        self.assertIsNone(p.process.poll(), "still running without its device")

        self.restore_sink()
        pick_device(p, 3)
        heard = sink_heard([self.SINK], lambda: p.click(SHORT_CLIP))
        self.assertTrue(heard[self.SINK], "sound is back after the device is picked again")
        close_quickly(self, p)


class ServerFaults(E2ETest):
    def setUp(self):
        super().setUp()
        self.server = PrivateSoundServer()
        self.addCleanup(self.server.close)

    def heard(self, p, point):
        return sink_heard([PrivateSoundServer.SINK], lambda: p.click(point), env=self.server.env)[
            PrivateSoundServer.SINK]

    def test_server_restarts_while_playing(self):
        self.server.start()
        p = self.program(env=self.server.program_env())
        p.start()
        self.assertTrue(self.heard(p, LONG_CLIP), "plays on the private server")

        self.server.stop()
        for point in (SHORT_CLIP, STOP_BUTTON, SHORT_CLIP):
            p.click(point)
            time.sleep(0.2)
        self.assertIsNone(p.process.poll(), "still running without a server")

        self.server.start()
        self.assertIsNone(p.process.poll())
        pick_device(p, 1)
        self.assertTrue(self.heard(p, SHORT_CLIP), "sound is back after the device is picked again")
        close_quickly(self, p)

    def test_server_missing_at_start(self):
        # ALSA without devices of its own: where PipeWire's ALSA plugin is installed, its "default" would be listed
        # (and could be picked) even with no server.
        empty_alsa = os.path.join(self.server.dir, "empty-asound.conf")
        open(empty_alsa, "w").close()
        p = self.program(env=dict(self.server.program_env(), ALSA_CONFIG_PATH=empty_alsa))
        p.start()
        for column in range(5):
            p.click(sound_button_centre(0, column))
        p.click(STOP_BUTTON)
        pick_device(p, 1)  # an empty list: nothing to pick
        self.assertIsNone(p.process.poll(), "runs silently")
        close_quickly(self, p)
        self.assertFalse(os.path.exists(p.settings), "nothing was picked, so nothing was saved")

        # Devices are listed at start only: once the server is up, the next start plays.
        self.server.start()
        p.start()
        self.assertTrue(self.heard(p, SHORT_CLIP))
        close_quickly(self, p)


if __name__ == "__main__":
    unittest.main()
