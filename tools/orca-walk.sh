#!/usr/bin/env bash
# An operator's walk through the register with the Orca screen reader, without
# looking: find a record, hear its row, move down and back, put it on the
# screen, change its note, store it (the question is heard, Yes), and ask for
# the title and the status bar, where am I and flat review. Orca speaks to no device here: every line it would say is
# printed (from its debug log, "SPEECH OUTPUT").
# Needs a display (xvfb-run -a), Orca (apt-get install orca) and the test
# packages of tools/install-deps.sh.
# Each step is printed with how long Orca took to say the first thing after it.
# usage: tools/orca-walk.sh [BUILD_DIR] [RECORDS]    (20 records unless told)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
records=${2:-20}
command -v orca >/dev/null || { echo "Orca is not installed (apt-get install orca)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/LOG" "$work/prefs" "$work/run"
chmod 700 "$work/run"
cp "$build/bin/corvman" "$work/bin/"
awk -v n="$records" 'BEGIN { for (i = 1; i <= n; i++)
  printf "\"ID%03d\",\"12/01/2026\",\"KEY-%03d\",\"Standard\",\"user%d@example.com\",\"note %d\"\r\n", i, i, i, i }' \
  >"$work/LOG/REGLIST.CSV"

export WORK=$work
dbus-run-session -- bash -c '
  set -u
  /usr/libexec/at-spi-bus-launcher --launch-immediately & pids=($!)
  openbox >/dev/null 2>&1 & pids+=($!)
  sleep 1
  export GTK_MODULES=gail:atk-bridge XDG_RUNTIME_DIR=$WORK/run
  unset NO_AT_BRIDGE
  SPEECHD_CMD=/nonexistent orca --replace -u "$WORK/prefs" --debug-file="$WORK/orca.debug" >/dev/null 2>&1 & pids+=($!)
  sleep 4
  "$WORK/bin/corvman" & pids+=($!)
  sleep 4
  say() { echo "$(date +%H:%M:%S.%6N) === $*" >>"$WORK/steps"; }
  key() { xdotool key --delay 80 "$@"; sleep 1.5; }
  say "Ctrl+F, ID005, Enter";    key ctrl+f; xdotool type --delay 80 ID005; sleep 1; key Return
  say "Down";                    key Down
  say "Up";                      key Up
  say "Enter";                   key Return
  say "Alt+M";                   key alt+m
  say "End, \" paid\"";          key End; xdotool type --delay 80 " paid"; sleep 1
  say "Ctrl+S";                  key ctrl+s; sleep 1
  say "Enter (Yes)";             key Return; sleep 1
  # The status bar is the second of two quick presses; Orca, busy with the
  # first (it says the title), may count them as two single presses: try again.
  for try in 1 2 3; do
    say "Orca+KP_Enter twice";   xdotool keydown Insert; sleep 0.3; xdotool key KP_Enter; sleep 0.1
                                 xdotool key KP_Enter; sleep 0.3; xdotool keyup Insert; sleep 3
    grep -q "SPEECH OUTPUT: .*statusbar" "$WORK/orca.debug" && break
  done
  # What else a reader asks of the whole window (the title is the first of the
  # two presses above): where am I, and flat review, which walks what is shown
  # (keypad 8 and 9, num lock off: the line it is on, the next one).
  say "KP_Enter (where am I)";   key KP_Enter; sleep 1
  say "KP_8 (flat review line)"; key KP_Up; sleep 1
  say "KP_9 (next line)";        key KP_Prior; sleep 1
  kill "${pids[@]}" 2>/dev/null
'
# What Orca said after each step, in order; the echo of single keys left out.
/usr/bin/python3 - "$work/orca.debug" "$work/steps" <<'PY'
import re, sys
log = open(sys.argv[1], encoding="utf-8", errors="replace").read()
said = [(m.group(1), m.group(2)) for m in
        re.finditer(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?\[?\{", log, re.M | re.S)]
steps = [tuple(line.rstrip("\n").split(" === ", 1)) for line in open(sys.argv[2])]
seconds = lambda t: sum(float(x) * f for x, f in zip(t.split(":"), (3600, 60, 1)))
step_at = None
for when, text in sorted(said + [(t, "=== " + s) for t, s in steps]):
    text = " ".join(text.split())
    if text.startswith("=== "):
        if step_at:
            print("   (nothing said)")
        step_at = when
        print(text, end="")
        continue
    if re.fullmatch(r"(.|left (control|shift|alt)|return|space)", text):
        continue
    if step_at:
        print(f"   (first words after {seconds(when) - seconds(step_at):.2f} s)")
        step_at = None
    print(text)
if step_at:
    print("   (nothing said)")
PY
echo "the register's line afterwards: $(sed -n 5p "$work/LOG/REGLIST.CSV")"
