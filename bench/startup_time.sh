#!/usr/bin/env bash
# Times from starting corvman to its main window being mapped, with a generated
# register of RECORDS records (default 1000000). Needs a display (xvfb-run -a) and xdotool.
#   bench/startup_time.sh BUILD_DIR [RECORDS]
set -euo pipefail
build=${1:-build}
records=${2:-1000000}
work=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/LOG"
cp "$build/bin/corvman" "$work/bin/"
"$build/bin/make_register" "$work/LOG/REGLIST.CSV" "$records"
start=$(date +%s.%N)
"$work/bin/corvman" & pid=$!
xdotool search --sync --onlyvisible --name "Corvane Manager" >/dev/null
end=$(date +%s.%N)
printf '%s records (%s): main window mapped %.2f s after start\n' "$records" \
  "$(du -h "$work/LOG/REGLIST.CSV" | cut -f1)" "$(echo "$end - $start" | bc)"
