#!/usr/bin/env bash
# Cross-builds the Windows programs into build-win/ (bin/corvman.exe,
# bin/corvmsg.exe, Help/Orrin.chm) with MinGW-w64 and wxWidgets for Windows,
# and packs them: build-win/corvman-<version>-win64.zip (the portable folder)
# and build-win/corvman-<version>-win64.exe (the installer).
# The first run builds wxWidgets into a cache outside the clone (about 20 minutes
# on 2 cores, see tools/build-wx-msw.sh); later runs take it from there.
# usage: tools/build-windows.sh [BUILD_TYPE]     (run tools/install-deps.sh windows first)
set -euo pipefail
cd "$(dirname "$0")/.."
CORV_WX_PREFIX=$(tools/build-wx-msw.sh | tail -n 1)
export CORV_WX_PREFIX
# A folder an older checkout set up with Make is set up afresh for Ninja.
fresh=()
if [ -f build-win/CMakeCache.txt ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' build-win/CMakeCache.txt; then fresh=(--fresh); fi
cmake --preset windows "${fresh[@]}" -DCMAKE_BUILD_TYPE="${1:-Release}" >/dev/null
cmake --build --preset windows -j"$(nproc)"
(cd build-win && cpack >/dev/null)
