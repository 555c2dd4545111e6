#!/usr/bin/env bash
# Start-up figures of the Windows build under Wine, measured as on Linux: a
# bare wx frame built with the same toolchain, corvman.exe on an empty register
# and on RECORDS records, from start to the window mapped (told by the X
# server), RUNS interleaved runs, medians and differences; then the window's
# answer to keys while it reads and stores (key_answer); then register_bench.exe.
# Needs a display (xvfb-run -a), a Linux tree and a Windows tree both built with
# -DCORV_BUILD_BENCH=ON (map_time and make_register come from the Linux one).
#   bench/wine_startup_bench.sh LINUX_BUILD WINDOWS_BUILD [RECORDS] [RUNS]
set -euo pipefail
linux=$(realpath "${1:-build}")
windows=$(realpath "${2:-build-win}")
records=${3:-1000000}
runs=${4:-7}
export WINEPREFIX=${WINEPREFIX:-$windows/wine-prefix} WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"; wineserver -k 2>/dev/null || true' EXIT
for kind in empty full; do
  mkdir -p "$work/$kind/bin" "$work/$kind/LOG"
  cp "$windows/bin/corvman.exe" "$work/$kind/bin/"
done
"$linux/bin/make_register" "$work/full/LOG/REGLIST.CSV" "$records"
cat "$work/full/LOG/REGLIST.CSV" >/dev/null  # in the page cache, as a register used daily is
wine cmd /c exit >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 || true  # one server for every start, as on a desktop
wine="$(command -v wine)"

declare -A times
for ((i = 0; i < runs; i++)); do
  times[bare]+="$("$linux/bin/map_time" "Bare Frame" "$wine" "$windows/bin/bare_frame.exe") "
  times[empty]+="$("$linux/bin/map_time" "Corvane Manager" "$wine" "$work/empty/bin/corvman.exe") "
  times[full]+="$("$linux/bin/map_time" "Corvane Manager" "$wine" "$work/full/bin/corvman.exe") "
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
bare=$(echo "${times[bare]}" | median)
empty=$(echo "${times[empty]}" | median)
full=$(echo "${times[full]}" | median)
printf 'under Wine, window mapped, median of %d interleaved runs:\n' "$runs"
printf '  bare frame          %.3f s   (%s)\n' "$bare" "${times[bare]}"
printf '  corvman, empty      %.3f s   (%s)\n' "$empty" "${times[empty]}"
printf '  corvman, %d records %.3f s   (%s)\n' "$records" "$full" "${times[full]}"
printf '  empty - bare        %+.3f s   (target <= 0.100)\n' "$(echo "$empty - $bare" | bc -l)"
printf '  full - empty        %+.3f s   (target <= 0.100)\n' "$(echo "$full - $empty" | bc -l)"
# From the keyboard, as in startup_bench.sh: Alt+F as soon as the window maps,
# a Find for no row typed at once, then a row stored (this copy's register changes).
echo "worked from the keyboard (seconds; menu: key to menu shown; allrows: start to every row in and searched):"
# Wine answers a key itself no sooner than in some tenths of a second (its menu,
# the focus after a box): the same keys on a register of one row are the yardstick.
mkdir -p "$work/one/bin" "$work/one/LOG"
cp "$windows/bin/corvman.exe" "$work/one/bin/"
printf '"CV0000500","01/01/2026","KEY","Standard","m","n"\r\n' >"$work/one/LOG/REGLIST.CSV"
for ((i = 0; i < 3; i++)); do
  printf '  1 record:       %s\n' \
    "$("$linux/bin/key_answer" "Corvane Manager" CV9999999 CV0000500 -- "$wine" "$work/one/bin/corvman.exe")"
  printf '  %d records: %s\n' "$records" \
    "$("$linux/bin/key_answer" "Corvane Manager" CV9999999 CV0000500 -- "$wine" "$work/full/bin/corvman.exe")"
done
echo "  (targets: menu and storemenu on $records records <= those on 1 record + 0.100)"
wine "$windows/bin/register_bench.exe" "$records"
