#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Linux build's tests
# (window tests each on an X display of its own, side by side), the core tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, those that run
# threads under ThreadSanitizer, the fuzz target for a minute, the share test on
# real SMB and SFTP servers; then the Windows programs, cross-built, and their
# tests under Wine (the first run builds wxWidgets for Windows into a cache
# outside the clone, beside the Linux stages). Ends with a table of its stages
# and their seconds, and the slowest tests.
#
# usage: ./test.sh           everything (what CI runs)
#        ./test.sh --quick   the Linux build and its core and window tests only
set -uo pipefail
cd "$(dirname "$0")"
quick=
[ "${1:-}" = --quick ] && quick=1

logs=$(mktemp -d)
stages=()
failed=()
# Runs one stage, its output kept in a log that is shown when it ends.
stage() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "=== $name"
  "$@" >"$logs/$name.log" 2>&1 || status=$?
  stages+=("$(printf '%-22s %5d s  %s' "$name" $((SECONDS - start)) "$([ $status -eq 0 ] && echo ok || echo "FAILED ($status)")")")
  if [ $status -ne 0 ]; then
    failed+=("$name")
    tail -n 200 "$logs/$name.log"
  else
    grep -E '^(=|[0-9]+% tests|Total Test|Done|FAIL|PASS|share:|smb:|sftp:|wine:)' "$logs/$name.log" | tail -n 40 || true
  fi
  return $status
}
# The stages' seconds and the slowest tests, whatever happened.
report() {
  echo
  echo "=== stages (total $((SECONDS / 60)) min $((SECONDS % 60)) s)"
  printf '%s\n' "${stages[@]}"
  echo "=== the slowest tests"
  cat "$logs"/*.log 2>/dev/null |
    awk '$NF == "sec" && / Test +#[0-9]+: / { for (i = 1; i < NF; i++) if ($i ~ /^#[0-9]+:$/) { printf "%8.1f s  %s\n", $(NF-1), $(i+1); break } }' |
    sort -rn | head -n 10
  [ ${#failed[@]} -eq 0 ] || echo "FAILED: ${failed[*]}"
}
finish() {
  local status=$?
  [ -z "${win_build:-}" ] || kill -- -"$win_build" 2>/dev/null
  report
  rm -rf "$logs"
  [ ${#failed[@]} -eq 0 ] && exit $status || exit 1
}
trap finish EXIT

jobs=$(nproc)
stage install tools/install-deps.sh test || exit 1

# The Windows programs are built beside the Linux stages, at the lowest
# priority so that their builds and tests keep the machine: the first time
# wxWidgets for Windows too (about 20 minutes of one core, into a cache outside
# the clone). The Windows stages below wait for it.
if [ -z "$quick" ]; then
  # (Its own session is a scheduling group of its own where the kernel groups
  # by session: the group is lowered too, or it would share the processor evenly.)
  setsid nice -n 19 ionice -c 3 bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null
    start=$SECONDS; tools/build-wx-msw.sh >/dev/null && tools/build-windows.sh; status=$?
    echo "built beside in $((SECONDS - start)) s"; exit $status' >"$logs/windows-beside.out" 2>&1 &
  win_build=$!
fi

# The builds are the presets of CMakePresets.json.
# A folder an older checkout set up with Make is set up afresh for Ninja.
build() {
  local dir
  dir=$(sed -n "/\"name\": \"$1\"/,/binaryDir/s/.*\"binaryDir\": \"\${sourceDir}\/\([^\"]*\)\".*/\1/p" CMakePresets.json | head -n 1)
  local fresh=()
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then fresh=(--fresh); fi
  cmake --preset "$1" "${fresh[@]}" >/dev/null && cmake --build --preset "$1" -j"$jobs"
}
stage build-linux build linux || exit 1
# The window tests run side by side, each on a display of its own; the few that
# need one shared display (the share test's windows, the screen reader's bus)
# run alone on this one.
on_display() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; }
stage test-linux on_display ctest --preset linux -E '^Share\.' -j4
[ -n "$quick" ] && exit 0

# The core tests (label "core") again under the sanitizers.
stage build-sanitize build sanitize && stage test-sanitize ctest --preset sanitize -j"$jobs"

# The tests that run threads (label "threads": the register's core and the window
# tests that load, store, delete and look for changes) under ThreadSanitizer; a
# report fails its test (tests/tsan.supp lets pass only the toolkit's own).
# ThreadSanitizer's memory layout is fixed: a kernel that randomises more address
# bits than it expects ends the program ("unexpected memory mapping"), so the run
# goes without address randomisation where the system lets a process ask.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then no_aslr=(setarch "$(uname -m)" -R); fi
stage build-tsan build tsan && stage test-tsan "${no_aslr[@]}" ctest --preset tsan -j3

# The fuzz target over reading and writing register lines, for a bounded minute,
# from the seeds in tests/fuzz/corpus (what it finds goes to a scratch folder).
fuzz() {
  local found status=0
  found=$(mktemp -d)
  build-fuzz/bin/fuzz_register_lines -max_total_time=60 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/ "$found" tests/fuzz/corpus >build-fuzz/fuzz.log 2>&1 || status=$?
  rm -rf "$found"
  grep -E '^Done' build-fuzz/fuzz.log
  if [ "$status" -ne 0 ]; then
    tail -40 build-fuzz/fuzz.log
    echo "the fuzz target failed: the input is in build-fuzz/crash-*"
  fi
  return $status
}
if command -v clang++ >/dev/null; then
  stage build-fuzz build fuzz && stage fuzz fuzz
fi

# Two desks and more on one register on real SMB and SFTP servers (127.0.0.1).
stage test-share on_display ctest --preset linux -R '^Share\.'

# The Windows programs' tests under Wine (a build that failed beside is made
# again here, where its errors show).
win_wait() {
  wait "$win_build" && tail -n 1 "$logs/windows-beside.out" && return 0
  tail -n 40 "$logs/windows-beside.out"
  tools/build-windows.sh
}
stage build-windows win_wait || exit 1
win_build=
stage test-windows tools/test-windows.sh

# A Windows desk under Wine beside a Linux desk on one register of the SMB share
# (the same servers as the share test above; skipped where it is skipped).
share_wine() {
  local status=0
  CORV_SHARE_ONLY=wine CORV_SHARE_WINE_DESK="$PWD/build-win/bin/corv_test_desk.exe" WINEPREFIX="$PWD/build-win/wine-prefix" \
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" on_display bash tests/share/share_test.sh build/bin smb || status=$?
  [ "$status" -eq 0 ] || [ "$status" -eq 77 ]
}
stage test-share-wine share_wine
