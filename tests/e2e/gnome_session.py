# SPDX-License-Identifier: MIT
"""A headless GNOME Shell with gnome-settings-daemon's media keys, as a GNOME user's session runs them: GNOME Shell
grabs the custom shortcuts and gsd-media-keys runs their commands. Everything desktop-side runs as an unprivileged
user on a private session bus (that the tests' root processes may use too) and a private, empty system bus; keys are
injected through mutter's remote-desktop interface, as a remote-desktop client presses them."""
import os
import shutil
import subprocess
import tempfile
import time

import dbus

USER = 65534  # nobody: GNOME Shell will not run as root
KEYSYMS = {"Shift_L": 0xFFE1, "F4": 0xFFC1, "F5": 0xFFC2, "F6": 0xFFC3, "F10": 0xFFC7, "F11": 0xFFC8, "Control_L": 0xFFE3,
           "Alt_L": 0xFFE9, "k": 0x6B, "j": 0x6A}

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{kind}</type>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  {services}
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
"""


def as_user():
    os.setgroups([])
    os.setgid(USER)
    os.setuid(USER)


def available():
    """Why a GNOME session cannot run here, or "" when it can."""
    for path in ("/usr/bin/gnome-shell", "/usr/libexec/gsd-media-keys", "/usr/libexec/dconf-service"):
        if not os.path.exists(path):
            return f"{path} is not installed (tools/install-deps.sh --test)"
    return ""


class GnomeSession:
    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="qlgnome-")
        os.chmod(self.folder, 0o755)
        self.runtime = os.path.join(self.folder, "run")
        self.home = os.path.join(self.folder, "home")
        self.buses = os.path.join(self.folder, "bus")
        for d in (self.runtime, self.home, self.buses):
            os.makedirs(d)
            os.chown(d, USER, USER)
        os.chmod(self.runtime, 0o700)
        self.processes = []
        self.logs = {}
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"), "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "wayland", "LANG": "C.UTF-8",
            "GSETTINGS_BACKEND": "dconf", "NO_AT_BRIDGE": "1",
        }
        self.wayland = "ql-gnome"
        try:
            self.env["DBUS_SYSTEM_BUS_ADDRESS"] = self._bus("system", "")
            self.env["DBUS_SESSION_BUS_ADDRESS"] = self._bus("session", "<standard_session_servicedirs/>")
            self._start()
        except BaseException:
            self.close()
            raise

    def _bus(self, kind, services):
        path = os.path.join(self.buses, kind)
        config = os.path.join(self.folder, f"{kind}.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(kind=kind, path=path, services=services))
        self._spawn(f"{kind}-bus", ["dbus-daemon", "--nofork", "--nopidfile", f"--config-file={config}"])
        self._wait(lambda: os.path.exists(path), f"the {kind} bus")
        return f"unix:path={path}"

    def _spawn(self, name, argv):
        log = open(os.path.join(self.folder, f"{name}.log"), "w")
        self.logs[name] = log.name
        proc = subprocess.Popen(argv, env=self.env, stdout=log, stderr=subprocess.STDOUT, preexec_fn=as_user,
                                cwd=self.home, start_new_session=True)
        log.close()
        self.processes.append(proc)
        return proc

    def _wait(self, predicate, what, timeout=15):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if predicate():
                return
            for proc in self.processes:
                if proc.poll() is not None:
                    raise AssertionError(f"{proc.args[0]} exited while waiting for {what}: {self.log_tail()}")
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {what}: {self.log_tail()}")

    def log_tail(self):
        out = []
        for name, path in self.logs.items():
            with open(path, errors="replace") as f:
                out.append(f"--- {name}\n" + "".join(f.readlines()[-15:]))
        return "\n".join(out)

    def _start(self):
        self.bus = dbus.bus.BusConnection(self.env["DBUS_SESSION_BUS_ADDRESS"])
        self._spawn("gnome-shell", ["gnome-shell", "--wayland", "--headless", "--no-x11", "--virtual-monitor",
                                    "1280x800", f"--wayland-display={self.wayland}"])
        self._wait(lambda: self.bus.name_has_owner("org.gnome.Shell") and
                   self.bus.name_has_owner("org.gnome.Mutter.RemoteDesktop"), "GNOME Shell", timeout=30)
        shell = self.bus.get_object("org.gnome.Shell", "/org/gnome/Shell")
        props = dbus.Interface(shell, "org.freedesktop.DBus.Properties")
        self._wait(lambda: self._leave_overview(props), "the overview to close")
        self.env.update(WAYLAND_DISPLAY=self.wayland, GDK_BACKEND="wayland")
        self._spawn("gsd-media-keys", ["/usr/libexec/gsd-media-keys", "--verbose"])
        self._wait(lambda: self.bus.name_has_owner("org.gnome.SettingsDaemon.MediaKeys"), "gsd-media-keys")
        # One remote-desktop session for every key: only its own connection may inject, and the first key is lost.
        remote = self.bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")
        path = dbus.Interface(remote, "org.gnome.Mutter.RemoteDesktop").CreateSession()
        self.keys = dbus.Interface(self.bus.get_object("org.gnome.Mutter.RemoteDesktop", path),
                                   "org.gnome.Mutter.RemoteDesktop.Session")
        self.keys.Start()
        self.press("Shift_L")

    @staticmethod
    def _leave_overview(props):
        props.Set("org.gnome.Shell", "OverviewActive", False)
        return not props.Get("org.gnome.Shell", "OverviewActive")

    def grabbed(self, accelerator_count):
        """Whether gsd-media-keys has finished as many grabs as asked ("Grab call completed" in its log)."""
        with open(self.logs["gsd-media-keys"], errors="replace") as f:
            return f.read().count("Grab call completed") >= accelerator_count

    def press(self, *names, hold=0.03):
        for name in names:
            self.keys.NotifyKeyboardKeysym(dbus.UInt32(KEYSYMS[name]), True)
        time.sleep(hold)
        for name in reversed(names):
            self.keys.NotifyKeyboardKeysym(dbus.UInt32(KEYSYMS[name]), False)

    def client_env(self, base):
        """The environment a program of this session's user sees (the bus, the settings store, the desktop)."""
        env = dict(base)
        for key in ("DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
                    "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "GSETTINGS_BACKEND"):
            env[key] = self.env[key]
        return env

    def close(self):
        try:
            self.keys.Stop()
        except Exception:  # not started, or the shell is gone
            pass
        for proc in reversed(self.processes):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, 15)
                except ProcessLookupError:
                    pass
        for proc in reversed(self.processes):
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, 9)
                proc.wait()
        # dconf-service and the commands GNOME ran are children of the session's processes, not ours: find them by
        # the runtime folder in their environment and end them by id.
        marker = f"XDG_RUNTIME_DIR={self.runtime}".encode()
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if marker in f.read().split(b"\0"):
                        os.kill(int(pid), 9)
            except OSError:
                pass
        shutil.rmtree(self.folder, ignore_errors=True)
