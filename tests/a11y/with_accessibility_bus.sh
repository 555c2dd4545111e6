#!/bin/sh
# Runs a program with the toolkit's accessibility bridge loaded, on a session
# bus of its own with the accessibility bus started first, as it runs beside a
# screen reader: the bridge's traffic then reaches the program's event loop.
# usage: with_accessibility_bus.sh PROGRAM [ARGUMENTS]
set -eu
exec dbus-run-session -- sh -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  bus=$!
  sleep 1
  status=0
  unset NO_AT_BRIDGE
  GTK_MODULES=gail:atk-bridge "$@" || status=$?
  kill $bus 2>/dev/null || true
  exit $status
' sh "$@"
