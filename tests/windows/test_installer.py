#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Windows installer under Wine, run silently as a deployment tool would: it installs the program and its readme
into the user's %LOCALAPPDATA%\\Programs\\qinglan-sfx, a Start-menu link and an uninstall entry in HKCU; its uninstaller
takes away all of that and the audio library the program wrote, keeps the user's 配置.ini (a silent uninstall never
asks to remove it), and removes the folder when nothing of the user's is left in it. An upgrade removes the audio
library an older program wrote and keeps another maker's bass.dll; neither the installer nor the uninstaller runs while
the board does (its mutex, held here by another program as a running board holds it).

usage: test_installer.py SETUP_EXE PROGRAM_EXE LIBRARY_DLL FOREIGN_DLL HOLD_EXE
"""
import os
import shutil
import subprocess
import sys
import time

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\qinglan-sfx"


def wine(*args):
    return subprocess.run(["wine", *args], capture_output=True, timeout=60)


def folder(variable):
    """A folder of the prefix's user, as Wine names it and as this side sees it."""
    windows = wine("cmd", "/c", f"echo %{variable}%").stdout.decode("gbk").strip()
    return windows, wine("winepath", "-u", windows).stdout.decode("utf-8").strip()


def uninstall_entry(value="UninstallString"):
    out = wine("reg", "query", UNINSTALL_KEY, "/v", value)
    return out.stdout.decode("gbk", "replace") if out.returncode == 0 else None


def read(path):
    with open(path, "rb") as f:
        return f.read()


class BoardMutex:
    """The mutex a running board holds for the session, held by hold_file.exe for as long as the block runs."""

    def __init__(self, hold_exe):
        self.hold_exe = hold_exe

    def __enter__(self):
        self.process = subprocess.Popen(["wine", self.hold_exe, "mutex", "Local\\qinglan-sfx-board", "120"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        assert self.process.stdout.readline().strip() == b"held", "hold_file did not take the mutex"
        return self

    def __exit__(self, *exc):
        self.process.kill()
        self.process.wait()


def wait_until(condition, seconds=30):
    """The uninstaller copies itself to TEMP and runs from there, so `wine uninstall.exe` returns before it ends."""
    limit = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > limit:
            return False
        time.sleep(0.2)
    return True


def main():
    setup, program, library_dll, foreign, hold_exe = sys.argv[1:6]
    local_app_data = folder("LOCALAPPDATA")
    windows_install_dir = local_app_data[0] + "\\Programs\\qinglan-sfx"
    install_dir = os.path.join(local_app_data[1], "Programs", "qinglan-sfx")
    link = os.path.join(folder("APPDATA")[1], "Microsoft", "Windows", "Start Menu", "Programs", "青岚音效.lnk")
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)
            print("FAIL:", what, file=sys.stderr)

    # What the user keeps decides whether the folder may go.
    for case, users_files in (("settings kept", {"配置.ini": "[设置]\r\n通道=2\r\n".encode("gbk")}),
                              ("nothing kept", {})):
        shutil.rmtree(install_dir, ignore_errors=True)
        installed = wine(setup, "/S")
        check(installed.returncode == 0, f"{case}: the installer ended with {installed.returncode}")
        program_file = os.path.join(install_dir, "qinglan-sfx.exe")
        with open(program, "rb") as want, open(program_file, "rb") as got:
            check(want.read() == got.read(), f"{case}: qinglan-sfx.exe is the program")
        for name in ("readme.txt", "uninstall.exe"):
            check(os.path.isfile(os.path.join(install_dir, name)), f"{case}: {name} installed")
        check(os.path.isfile(link), f"{case}: Start-menu link {link}")
        entry = uninstall_entry()
        check(entry is not None and "uninstall.exe" in entry, f"{case}: uninstall entry in HKCU ({entry})")
        for value, want in (("Publisher", "青岚工作室"), ("DisplayVersion", "."), ("DisplayIcon", "qinglan-sfx.exe"),
                            ("URLInfoAbout", "https://"), ("HelpLink", "https://"), ("EstimatedSize", "REG_DWORD")):
            got = uninstall_entry(value)
            check(got is not None and want in got, f"{case}: uninstall entry's {value} ({got})")

        # What the program writes beside itself when it runs.
        with open(os.path.join(install_dir, "bass.dll"), "wb") as library:
            library.write(b"MZ")
        for name, data in users_files.items():
            with open(os.path.join(install_dir, name), "wb") as f:
                f.write(data)

        wine(windows_install_dir + "\\uninstall.exe", "/S")
        check(wait_until(lambda: not os.path.exists(link)), f"{case}: the Start-menu link is gone")
        check(not os.path.exists(program_file), f"{case}: the program is gone")
        check(wait_until(lambda: uninstall_entry() is None), f"{case}: the uninstall entry is gone")
        # The link goes after the folder, so what is left now stays.
        left = sorted(os.listdir(install_dir)) if os.path.isdir(install_dir) else None
        want_left = sorted(users_files) or None
        check(left == want_left, f"{case}: left in the folder: {left}, want {want_left}")
        for name, data in users_files.items():
            kept = os.path.join(install_dir, name)
            if os.path.isfile(kept):
                with open(kept, "rb") as f:
                    check(f.read() == data, f"{case}: {name} kept as it was")
    # An upgrade over an install holding a bass.dll: our own library of an older build goes (the new program writes
    # its own), another maker's stays.
    older_own = read(library_dll) + b"older build"
    for case, old_library, removed in (("our older library", older_own, True),
                                       ("another maker's library", read(foreign), False)):
        shutil.rmtree(install_dir, ignore_errors=True)
        check(wine(setup, "/S").returncode == 0, f"{case}: first install")
        with open(os.path.join(install_dir, "bass.dll"), "wb") as f:
            f.write(old_library)
        check(wine(setup, "/S").returncode == 0, f"{case}: the upgrade ended with status 0")
        left = os.path.join(install_dir, "bass.dll")
        if removed:
            check(not os.path.exists(left), f"{case}: removed by the upgrade")
        else:
            check(os.path.exists(left) and read(left) == old_library, f"{case}: kept as it was")

    # While the board runs, neither installs nor uninstalls: a silent run ends with status 2 and changes nothing.
    shutil.rmtree(install_dir, ignore_errors=True)
    check(wine(setup, "/S").returncode == 0, "install before the board runs")
    installed = read(os.path.join(install_dir, "qinglan-sfx.exe"))
    with BoardMutex(hold_exe):
        check(wine(setup, "/S").returncode == 2, "the installer refuses while the board runs")
        # _?= runs the uninstaller in place, so its status is the run's own.
        status = wine(windows_install_dir + "\\uninstall.exe", "/S", "_?=" + windows_install_dir).returncode
        check(status == 2, f"the uninstaller refuses while the board runs ({status})")
        check(read(os.path.join(install_dir, "qinglan-sfx.exe")) == installed, "the program is left as it was")
        check(uninstall_entry() is not None, "the uninstall entry is left as it was")
    check(wine(setup, "/S").returncode == 0, "the installer runs once the board has ended")
    shutil.rmtree(install_dir, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
