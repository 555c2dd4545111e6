#!/bin/sh
# Runs the screen-reader test as a reader would meet the program: a session bus
# of its own with the accessibility bus started first, the toolkit's bridge
# loaded, and a window manager to give dialogs the keyboard.
# usage: run_screen_reader_test.sh PROGRAM [unittest arguments]
# READER_TEST names the test script beside this one (screen_reader_test.py
# unless told; help_reader_test.py takes the help viewer for PROGRAM).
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
' "$here/${READER_TEST:-screen_reader_test.py}" "$@"
