# Shared steps of the black-box tests of the Windows programs under Wine:
# sourced by the scripts beside it. They run where tools/test-windows.sh set up
# the display and the Wine prefix.
set -euo pipefail
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# end_programs PATTERN: ends, by their pids, the Windows programs of this Wine
# prefix whose command line matches PATTERN (case aside): those that a program
# under test started through the system (a viewer, an editor), whose pids the
# test never had. Nothing but Wine's own processes of this prefix and user is
# touched (not this script, whose arguments may name the same program).
end_programs() {
  local pid
  for pid in $(pgrep -i -f -u "$(id -u)" -- "$1" || true); do
    case $(readlink "/proc/$pid/exe" 2>/dev/null) in */wine*) ;; *) continue ;; esac
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      kill "$pid" 2>/dev/null || true
    fi
  done
}
step() { xdotool "$@"; sleep 0.4; }

# install_copy EXE FOLDER: an installed folder's shape, FOLDER/bin/corvman.exe.
install_copy() {
  mkdir -p "$2/bin" "$2/LOG"
  cp "$1" "$2/bin/corvman.exe"
}

# start_corvman FOLDER: starts FOLDER/bin/corvman.exe; waits for its main window
# and sets $window to it (the newest window of that title).
start_corvman() {
  local before
  before=$(xdotool search --name '^Corvane Manager$' 2>/dev/null | sort || true)
  wine "$1/bin/corvman.exe" >>"$work/wine.log" 2>&1 &
  pids+=($!)
  window=
  for _ in $(seq 600); do
    window=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name '^Corvane Manager$' 2>/dev/null | sort) | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no main window from $1"
  sleep 1
}

# focus_main: the keyboard to the main window. Without a window manager, Wine
# takes the X focus alone as no activation once another of its windows had it:
# a click on the status bar (which does nothing) activates the window.
focus_main() {
  xdotool windowfocus "$window"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT - 6)) click 1
  sleep 0.3
}

# find_and_show ID: puts the record of ID on the screen from the keyboard
# (the search box, Find, then Enter on the found row).
find_and_show() {
  focus_main
  step key ctrl+f
  step type --delay 60 "$1"
  step key Return
  step key Return
}

# wait_until TENTHS COMMAND...: runs COMMAND every tenth of a second until it
# succeeds (true) or TENTHS tries have failed (false).
wait_until() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
