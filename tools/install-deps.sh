#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages that are missing for: build (always), --test (test services and tools),
# --assets (regenerating the sounds and pictures), --bench (benchmark peers), --fuzz (clang/libFuzzer),
# --windows (the mingw-w64 cross build, its installer and its tests under Wine; also Debian's source packages).
set -euo pipefail

build=(cmake g++ pkg-config make qt6-base-dev libfontconfig-dev libdbus-1-dev libsdl2-dev libmpg123-dev libsndfile1-dev libpipewire-0.3-dev
       libx11-dev libxi-dev libxtst-dev libgtest-dev libglib2.0-dev fonts-wqy-zenhei fonts-arphic-ukai fonts-arphic-uming)
test=(xvfb xdotool x11-utils xterm trayer imagemagick dbus pipewire pipewire-bin wireplumber pipewire-pulse fuse3 libfuse3-dev
      pulseaudio-utils sox libsox-fmt-all python3 python3-numpy mpg123 lame vorbis-tools opus-tools flac zbar-tools
      desktop-file-utils appstream xdg-desktop-portal python3-dbus python3-gi weston qt6-wayland libxml2-utils
      sway waybar grim xwayland x11-xserver-utils xdg-desktop-portal-kde libkf5globalaccel-bin
      gnome-shell mutter gnome-settings-daemon dconf-cli gir1.2-mutter-11 zenity ccache)
assets=(sox lame espeak-ng qrencode python3-numpy mpg123 imagemagick)
bench=(libsdl2-mixer-dev libglib2.0-bin libpipewire-0.3-dev libxdamage-dev)
fuzz=(clang libclang-rt-14-dev)
windows=(g++-mingw-w64-x86-64-posix mingw-w64-tools nsis wine wine64 fonts-wine fonts-wqy-zenhei locales zip
         dpkg-dev googletest xvfb xdotool x11-utils imagemagick trayer xclip lame icoutils)

wanted=("${build[@]}")
source_packages=0
for arg in "$@"; do
    case "$arg" in
        --test) wanted+=("${test[@]}" "${bench[@]}") ;;
        --assets) wanted+=("${assets[@]}") ;;
        --bench) wanted+=("${bench[@]}") ;;
        --fuzz) wanted+=("${fuzz[@]}") ;;
        --windows) wanted+=("${windows[@]}"); source_packages=1 ;;
        *) echo "install-deps: unknown option $arg" >&2; exit 2 ;;
    esac
done

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
# Several builds may install at once: wait for the package lock instead of failing.
lock=(-o DPkg::Lock::Timeout=900)

# The Windows build compiles its libraries from Debian's source packages: add deb-src beside the system's entries.
if [ "$source_packages" = 1 ] && ! grep -rqs '^\(Types: \)\?deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ -e /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            "${sudo[@]}" tee /etc/apt/sources.list.d/qinglan-sfx-src.sources >/dev/null
    else
        grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
            "${sudo[@]}" tee /etc/apt/sources.list.d/qinglan-sfx-src.list >/dev/null
    fi
    "${sudo[@]}" apt-get "${lock[@]}" update -qq
fi

missing=()
for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get "${lock[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
