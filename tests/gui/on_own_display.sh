#!/usr/bin/env bash
# Runs a command on an X display of its own, started for it and stopped after it:
# window tests then run side by side, each with its own keyboard focus, pointer
# and clipboard. The server picks a free display number itself (no race with
# servers started beside it) and admits only holders of this run's cookie.
# usage: on_own_display.sh <command> [arguments...]
set -u
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work"' EXIT
# The server takes this run's cookie from its file whatever number it picks; the
# command's file names the number once it is known.
cookie=$(mcookie)
xauth -q -f "$work/server" add ":0" . "$cookie" 2>/dev/null
Xvfb -displayfd 3 -auth "$work/server" -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
server=$!
# The server writes its display number once it accepts clients.
for _ in $(seq 1 600); do
  grep -q '^[0-9]' "$work/display" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { echo "on_own_display: the X server did not start" >&2; exit 1; }
  sleep 0.05
done
number=$(head -n 1 "$work/display")
[ -n "$number" ] || { echo "on_own_display: no display from the X server" >&2; exit 1; }

xauth -q -f "$work/client" add ":$number" . "$cookie" 2>/dev/null
DISPLAY=":$number" XAUTHORITY="$work/client" "$@"
