#!/usr/bin/env bash
# Runs the tests of the Windows build (build-win/) under Wine, on a virtual
# display: the core tests and the window tests.
# usage: tools/test-windows.sh [ctest arguments...]
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/../build-win"
# A Wine prefix of the build's own, made once; nothing of the user's ~/.wine is touched.
export WINEPREFIX="$PWD/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ "${1:-}" != --on-display ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$self" --on-display "$@"
fi
shift
# The Wine server and services start outside ctest, their output detached:
# a service that inherited ctest's pipe would keep it waiting for ever.
# (The first start makes the prefix, in which the server then keeps running.)
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
wineserver -p >/dev/null 2>&1 </dev/null || true  # (it answers 2 when a server already runs)
# In a prefix made moments ago the first program once ended at once without a
# word (a fresh clone's run): one program is started first, its answer unused.
wine bin/test_registration_item.exe --gtest_list_tests >/dev/null 2>&1 </dev/null || true
status=0
ctest --output-on-failure "$@" || status=$?
wineserver -k >/dev/null 2>&1 || true
exit $status
