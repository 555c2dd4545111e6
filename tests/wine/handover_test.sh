#!/usr/bin/env bash
# One instance per executable under Wine, over the system's own DDE: a plain
# client of another vendor (no service named, any text) brings the running
# corvman.exe to the front; a second start of the same executable does too,
# and ends; with the Options dialog open, the dialog comes to the front; a copy
# at another path runs beside it.
# usage: handover_test.sh CORVMAN_EXE DDE_PEER_CLIENT_EXE
source "$(dirname "$0")/lib.sh"
client=$2
# A window manager, as on a desktop, so that the X side shows which window is
# active too (openbox, for this test only, where none runs).
wm_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if command -v openbox >/dev/null && ! wm_runs; then
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  wait_until 50 wm_runs || true
fi
# active_is TITLE: the window manager's active window has that title.
active_title() { xdotool getactivewindow getwindowname 2>/dev/null || true; }
title_is() { [ "$(active_title)" = "$1" ]; }
active_is() {
  wm_runs || return 0
  wait_until 30 title_is "$1" || true
  echo "the window manager's active window: \"$(active_title)\""
  title_is "$1"
}
install_copy "$1" "$work/a"
printf '"ID1","01/01/2026","KEY-1","Professional","user1@example.com","note 1"\r\n' >"$work/a/LOG/REGLIST.CSV"
cp "$work/a/LOG/REGLIST.CSV" "$work/register.before"
start_corvman "$work/a"
first=$window
win_path() { winepath -w "$1"; }

echo "-- a plain client executes some text on the topic, naming no service"
wine "$client" --background "Corvane Manager" DdeServerConvTmkeyMan "any text at all" | tee "$work/client.out" ||
  fail "the plain client's execute did not bring corvman to the front"
grep -q 'acknowledged' "$work/client.out" || fail "the execute was not acknowledged"
active_is "Corvane Manager" || fail "the window manager did not make corvman the active window"

echo "-- a second start of the same executable, while the first is minimised"
wine "$client" --background "Corvane Manager" --run "$(win_path "$work/a/bin/corvman.exe")" | tee "$work/second.out" ||
  fail "the second start did not end, or did not bring the first to the front"
[ "$(xdotool search --onlyvisible --name '^Corvane Manager$' | wc -l)" -eq 1 ] || fail "a second main window stayed"
kill -0 "${pids[-1]}" 2>/dev/null || fail "the first instance ended"
active_is "Corvane Manager" || fail "the window manager did not make corvman the active window"

echo "-- with the Options dialog open, the second start brings the dialog up"
focus_main
step key alt+t
step key o
timeout 10 xdotool search --sync --onlyvisible --name '^Options$' >/dev/null || fail "the Options dialog did not open"
wine "$client" --background "Corvane Manager" --expect-front Options --run "$(win_path "$work/a/bin/corvman.exe")" |
  tee "$work/options.out" || fail "the Options dialog was not brought to the front"
active_is "Options" || fail "the window manager did not make the Options dialog the active window"
step key Escape

echo "-- a copy at another path is an instance of its own"
install_copy "$1" "$work/b"
start_corvman "$work/b"
[ "$(xdotool search --onlyvisible --name '^Corvane Manager$' | wc -l)" -eq 2 ] || fail "the copy at another path did not stay"

cmp -s "$work/a/LOG/REGLIST.CSV" "$work/register.before" || fail "the hand-over touched the register"
echo "the running instance came to the front for a plain client and for a second start"
