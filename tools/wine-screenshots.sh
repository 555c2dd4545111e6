#!/usr/bin/env bash
# Screenshots of corvman.exe under Wine at 96 and at 144 DPI (the system's text
# scale of 100 % and 150 %), with a small register: docs/corvman-wine-96dpi.png
# and docs/corvman-wine-144dpi.png. Needs the Windows build (build-win/) and
# ImageMagick's import.
# usage: xvfb-run -a -s "-screen 0 1600x1200x24" tools/wine-screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEPREFIX=$PWD/build-win/wine-prefix WINEDEBUG=-all
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/LOG"
cp build-win/bin/corvman.exe "$work/bin/"
for i in $(seq 12); do
  printf '"CV-%04d","%02d/11/2026","KEY-%04d-ABCD-EFGH-IJKL","Professional","user%d@example.com","paid by card"\r\n' \
    "$i" "$i" "$i" "$i"
done >"$work/LOG/REGLIST.CSV"
for dpi in 96 144; do
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true  # the setting is read when Wine starts
  wine "$work/bin/corvman.exe" >/dev/null 2>&1 &
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Corvane Manager$' | head -n 1)
  xdotool mousemove 0 0  # no row lit up under the pointer
  sleep 3
  import -window "$window" "docs/corvman-wine-${dpi}dpi.png"
  wineserver -k 2>/dev/null || true
  sleep 1
done
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
echo "docs/corvman-wine-96dpi.png docs/corvman-wine-144dpi.png"
