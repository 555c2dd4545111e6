#!/bin/sh
# Runs the help viewer's reading test as a reader meets the viewer: a session
# bus of its own with the accessibility bus started first, the toolkit's bridge
# loaded, and a window manager to give the window the keyboard.
# usage: run_help_reader_test.sh CORVHELP [unittest arguments]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exec dbus-run-session -- sh -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  bus=$!
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  status=0
  GTK_MODULES=gail:atk-bridge PYTHONWARNINGS=ignore::DeprecationWarning /usr/bin/python3 "$0" "$@" || status=$?
  kill $wm $bus 2>/dev/null || true
  exit $status
' "$here/help_reader_test.py" "$@"
