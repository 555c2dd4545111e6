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
# Each test program writes its cases' results and times there (see tests/CMakeLists.txt).
rm -rf gtest-results
status=0
ctest --output-on-failure "$@" || status=$?
# The slowest cases, for the log: where the time under Wine goes.
if compgen -G 'gtest-results/*.xml' >/dev/null; then
  echo "slowest test cases under Wine (seconds):"
  grep -ho '<testcase name="[^"]*"[^>]* time="[0-9.]*"[^>]* classname="[^"]*"' gtest-results/*.xml |
    sed -E 's/<testcase name="([^"]*)".* time="([0-9.]*)".* classname="([^"]*)"/\2 \3.\1/' |
    sort -rn | head -n 10 | sed 's/^/  /' || true
fi
wineserver -k >/dev/null 2>&1 || true
exit $status
