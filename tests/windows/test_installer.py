#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Windows installer under Wine, run silently as a deployment tool would: it installs the program and its readme
into the user's %LOCALAPPDATA%\\Programs\\qinglan-sfx, a Start-menu link and an uninstall entry in HKCU; its uninstaller
takes away all of that and the audio library the program wrote, keeps the user's 配置.ini (a silent uninstall never
asks to remove it), and removes the folder when nothing of the user's is left in it.

usage: test_installer.py SETUP_EXE PROGRAM_EXE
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


def uninstall_entry():
    out = wine("reg", "query", UNINSTALL_KEY, "/v", "UninstallString")
    return out.stdout.decode("gbk", "replace") if out.returncode == 0 else None


def wait_until(condition, seconds=30):
    """The uninstaller copies itself to TEMP and runs from there, so `wine uninstall.exe` returns before it ends."""
    limit = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > limit:
            return False
        time.sleep(0.2)
    return True


def main():
    setup, program = sys.argv[1:3]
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
    shutil.rmtree(install_dir, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
