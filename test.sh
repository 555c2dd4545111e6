#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the core tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer, those that run threads
# under ThreadSanitizer, the window and process tests under Xvfb; then the
# Windows programs, cross-built, and their tests under Wine (the first run
# builds wxWidgets for Windows into a cache outside the clone, beside the Linux
# stages).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test

# wxWidgets for Windows is built beside the Linux stages the first time (about 20
# minutes on 2 cores), at the lowest priority so that their tests keep the
# machine; the Windows stage takes it from the cache, or waits for it there.
wx_log=$(mktemp)
setsid nice -n 19 ionice -c 3 tools/build-wx-msw.sh >"$wx_log" 2>&1 &
wx_build=$!
trap 'kill -- -$wx_build 2>/dev/null || true; rm -f "$wx_log"' EXIT

# The builds are the presets of CMakePresets.json.
cmake --preset linux >/dev/null
cmake --build --preset linux -j"$(nproc)"

# The core tests (label "core") again under the sanitizers.
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$(nproc)"
ctest --preset sanitize

# The tests that run threads (label "threads": the register's core and the window
# tests that load, store, delete and look for changes) under ThreadSanitizer; a
# report fails its test (tests/tsan.supp lets pass only the toolkit's own).
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$(nproc)"
# ThreadSanitizer's memory layout is fixed: a kernel that randomises more address
# bits than it expects ends the program ("unexpected memory mapping"), so the run
# goes without address randomisation where the system lets a process ask.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then no_aslr=(setarch "$(uname -m)" -R); fi
"${no_aslr[@]}" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --preset tsan

# The fuzz target over reading and writing register lines, for a bounded minute,
# from the seeds in tests/fuzz/corpus (what it finds goes to a scratch folder).
if command -v clang++ >/dev/null; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j"$(nproc)"
  found=$(mktemp -d)
  status=0
  build-fuzz/bin/fuzz_register_lines -max_total_time=60 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/ "$found" tests/fuzz/corpus >build-fuzz/fuzz.log 2>&1 || status=$?
  rm -rf "$found"
  grep -E '^Done' build-fuzz/fuzz.log || true
  if [ "$status" -ne 0 ]; then
    tail -40 build-fuzz/fuzz.log
    echo "the fuzz target failed: the input is in build-fuzz/crash-*" >&2
    exit 1
  fi
fi

# -noreset: the display keeps its state between test programs instead of starting afresh
# (a program connecting during such a restart cannot start).
(cd build && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure)

# The Windows programs and their tests under Wine (a failed build of wxWidgets
# above is made again here, where its errors show).
wait "$wx_build" || true
tools/build-windows.sh
tools/test-windows.sh

# A Windows desk under Wine beside a Linux desk on one register of the SMB share
# (the same servers as the share test above; skipped where it is skipped).
status=0
CORV_SHARE_ONLY=wine CORV_SHARE_WINE_DESK="$PWD/build-win/bin/corv_test_desk.exe" WINEPREFIX="$PWD/build-win/wine-prefix" \
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" xvfb-run -a bash tests/share/share_test.sh build/bin smb || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ]
