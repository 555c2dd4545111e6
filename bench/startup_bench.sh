#!/usr/bin/env bash
# Start-up figures in one run: a bare toolkit frame, corvman on an empty
# register and corvman on RECORDS records, each from start to its window mapped
# (told by the X server), RUNS interleaved runs, medians and differences; then
# the register figures of register_bench for the same size.
# Each start here is the display's first GTK program (the server resets when
# its last client goes), which makes the toolkit look for OpenGL. corvman tells
# it not to; the bare frame is timed both ways, so that corvman's own cost is
# seen against a toolkit started alike.
# Needs a display (xvfb-run -a) and a tree built with -DCORV_BUILD_BENCH=ON.
#   bench/startup_bench.sh BUILD_DIR [RECORDS] [RUNS]
set -euo pipefail
build=${1:-build}
records=${2:-1000000}
runs=${3:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for kind in empty full; do
  mkdir -p "$work/$kind/bin" "$work/$kind/LOG"
  cp "$build/bin/corvman" "$work/$kind/bin/"
done
"$build/bin/make_register" "$work/full/LOG/REGLIST.CSV" "$records"
cat "$work/full/LOG/REGLIST.CSV" >/dev/null  # in the page cache, as a register used daily is

declare -A times
for ((i = 0; i < runs; i++)); do
  times[bare]+="$("$build/bin/map_time" "Bare Frame" "$build/bin/bare_frame") "
  times[alike]+="$(GDK_GL=disable "$build/bin/map_time" "Bare Frame" "$build/bin/bare_frame") "
  times[empty]+="$("$build/bin/map_time" "Corvane Manager" "$work/empty/bin/corvman") "
  times[full]+="$("$build/bin/map_time" "Corvane Manager" "$work/full/bin/corvman") "
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
bare=$(echo "${times[bare]}" | median)
alike=$(echo "${times[alike]}" | median)
empty=$(echo "${times[empty]}" | median)
full=$(echo "${times[full]}" | median)
printf 'window mapped, median of %d interleaved runs:\n' "$runs"
printf '  bare frame          %.3f s   (%s)\n' "$bare" "${times[bare]}"
printf '  bare frame, no GL   %.3f s   (%s)\n' "$alike" "${times[alike]}"
printf '  corvman, empty      %.3f s   (%s)\n' "$empty" "${times[empty]}"
printf '  corvman, %d records %.3f s   (%s)\n' "$records" "$full" "${times[full]}"
printf '  empty - bare        %+.3f s   (target <= 0.100)\n' "$(echo "$empty - $bare" | bc -l)"
printf '  empty - bare, no GL %+.3f s   (corvman'"'"'s own cost: the toolkit started alike)\n' "$(echo "$empty - $alike" | bc -l)"
printf '  full - empty        %+.3f s   (target <= 0.100)\n' "$(echo "$full - $empty" | bc -l)"
"$build/bin/register_bench" "$records"
