#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when missing.
# usage: tools/install-deps.sh run|test|windows
# (test installs what the Windows build and its tests under Wine need too)
set -euo pipefail

run_packages=(build-essential cmake pkg-config libwxgtk3.2-dev libgtk-3-dev libchm-dev xdg-utils fp-utils-3.2.2)
test_packages=(ninja-build libgtest-dev libxtst-dev clang libclang-rt-14-dev xvfb xauth xfonts-base ghostscript poppler-utils openbox xdotool x11-utils x11-xserver-utils util-linux desktop-file-utils
  dbus dbus-x11 at-spi2-core libatk-adaptor python3-pyatspi gir1.2-atspi-2.0
  samba smbnetfs openssh-server openssh-client sshfs fuse3 iproute2)

# The Windows programs: cross-compiler, wx's sources (dpkg-dev unpacks them),
# the installer's maker, Wine, and a print queue that writes PDF files.
windows_packages=(ninja-build g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev dpkg-dev googletest nsis wine wine64
  xvfb xauth xfonts-base xdotool cups cups-client printer-driver-cups-pdf poppler-utils python3)

wanted=("${run_packages[@]}")
case "${1:-run}" in
  test) wanted+=("${test_packages[@]}" "${windows_packages[@]}") ;;
  windows) wanted+=("${windows_packages[@]}") ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}; run as root or install them with apt-get." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# The servers among them (smbd, sshd) are started by the tests themselves, on
# 127.0.0.1 only: the packages must not start theirs.
policy=/usr/sbin/policy-rc.d
made_policy=
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod +x "$policy" && made_policy=1
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
[ -z "$made_policy" ] || rm -f "$policy"
