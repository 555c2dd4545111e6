#!/usr/bin/env bash
# Start-up figures in one run: a bare toolkit frame, corvman on an empty
# register, on RECORDS records and on BIG records, each from start to its window
# mapped (told by the X server), RUNS interleaved runs, medians and differences;
# then, worked from the keyboard (key_answer): how long the window takes to
# answer a key while it reads RECORDS and BIG records and while it stores
# RECORDS, and when the last row is in; then register_bench for RECORDS.
# Each start here is the display's first GTK program (the server resets when
# its last client goes), which makes the toolkit look for OpenGL. corvman tells
# it not to; the bare frame is timed both ways, so that corvman's own cost is
# seen against a toolkit started alike.
# Needs a display (xvfb-run -a) and a tree built with -DCORV_BUILD_BENCH=ON.
#   bench/startup_bench.sh BUILD_DIR [RECORDS] [RUNS] [BIG]
set -euo pipefail
build=${1:-build}
records=${2:-1000000}
runs=${3:-7}
big=${4:-10000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for kind in empty full big; do
  mkdir -p "$work/$kind/bin" "$work/$kind/LOG"
  cp "$build/bin/corvman" "$work/$kind/bin/"
done
"$build/bin/make_register" "$work/full/LOG/REGLIST.CSV" "$records"
"$build/bin/make_register" "$work/big/LOG/REGLIST.CSV" "$big"
cat "$work/full/LOG/REGLIST.CSV" "$work/big/LOG/REGLIST.CSV" >/dev/null  # in the page cache, as a register used daily is

declare -A times
for ((i = 0; i < runs; i++)); do
  times[bare]+="$("$build/bin/map_time" "Bare Frame" "$build/bin/bare_frame") "
  times[alike]+="$(GDK_GL=disable "$build/bin/map_time" "Bare Frame" "$build/bin/bare_frame") "
  times[empty]+="$("$build/bin/map_time" "Corvane Manager" "$work/empty/bin/corvman") "
  times[full]+="$("$build/bin/map_time" "Corvane Manager" "$work/full/bin/corvman") "
  times[big]+="$("$build/bin/map_time" "Corvane Manager" "$work/big/bin/corvman") "
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
bare=$(echo "${times[bare]}" | median)
alike=$(echo "${times[alike]}" | median)
empty=$(echo "${times[empty]}" | median)
full=$(echo "${times[full]}" | median)
big_=$(echo "${times[big]}" | median)
printf 'window mapped, median of %d interleaved runs:\n' "$runs"
printf '  bare frame          %.3f s   (%s)\n' "$bare" "${times[bare]}"
printf '  bare frame, no GL   %.3f s   (%s)\n' "$alike" "${times[alike]}"
printf '  corvman, empty      %.3f s   (%s)\n' "$empty" "${times[empty]}"
printf '  corvman, %d records %.3f s   (%s)\n' "$records" "$full" "${times[full]}"
printf '  empty - bare        %+.3f s   (target <= 0.100)\n' "$(echo "$empty - $bare" | bc -l)"
printf '  empty - bare, no GL %+.3f s   (corvman'"'"'s own cost: the toolkit started alike)\n' "$(echo "$empty - $alike" | bc -l)"
printf '  corvman, %d records %.3f s   (%s)\n' "$big" "$big_" "${times[big]}"
printf '  full - empty        %+.3f s   (target <= 0.100)\n' "$(echo "$full - $empty" | bc -l)"
printf '  big - empty         %+.3f s   (target <= 0.100)\n' "$(echo "$big_ - $empty" | bc -l)"
# From the keyboard: a key (Alt+F) pressed as soon as the window maps, answered
# by the menu; a Find for no row typed at once, answered once every row is in;
# with the 1M register also a row stored (its copy of the register is changed).
echo "worked from the keyboard (seconds; menu: key to menu shown; allrows: start to every row in and searched):"
for ((i = 0; i < 3; i++)); do
  printf '  %d records: %s\n' "$records" "$("$build/bin/key_answer" "Corvane Manager" CV9999999 CV0000500 -- "$work/full/bin/corvman")"
  printf '  %d records: %s\n' "$big" "$("$build/bin/key_answer" "Corvane Manager" CV99999999 -- "$work/big/bin/corvman")"
done
echo "  (targets: menu and storemenu <= 0.100)"
"$build/bin/register_bench" "$records"
