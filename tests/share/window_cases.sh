# corvman itself, started and closed as an operator does, on a share whose
# server stops answering; sourced by share_test.sh, whose servers, mounts and
# helpers (bin, desk, regA, regB, share_dir, server_pid, work, say, fail, rows,
# has_row, fresh, wait_for) it uses. Needs a display, xdotool, xprop and openbox.
#
# Each corvman is a copy of the program in a folder of its own, whose settings
# (CORVMAN.INI beside it) name a register on desk A's mount; copies at two paths
# are two instances. They share a home and a runtime folder of this test (their
# instance locks and sockets). A window is closed with Alt+F4, which the window
# manager turns into the close a click on the title bar sends (WM_DELETE_WINDOW):
# under a bare X server nobody would, and destroying the window from outside
# (xdotool windowclose) is no close. So openbox runs while they do.

window_skip=
[ -n "${DISPLAY:-}" ] || window_skip="no display"
for tool in xdotool xprop openbox; do command -v $tool >/dev/null || window_skip="no $tool"; done
window_manager=
window_pids=()
stopped=

ms() { echo $(($(date +%s%N) / 1000000)); }

# The server and every process under it (sshd serves each session from a grandchild).
server_tree() {
  local c
  echo "$1"
  for c in $(pgrep -P "$1"); do server_tree "$c"; done
}
stop_server() {
  stopped=$(server_tree "$server_pid" | tr '\n' ' ')
  kill -STOP $stopped
}
resume_server() {
  [ -z "$stopped" ] || kill -CONT $stopped 2>/dev/null
  stopped=
}

wm_up() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) && xprop -id "${check##* }" _NET_WM_NAME 2>/dev/null | grep -q Openbox
}
start_window_manager() {
  gui=$work/gui
  mkdir -p "$gui/home" "$gui/run"
  chmod 700 "$gui/run"
  HOME=$gui/home setsid openbox --sm-disable </dev/null >>"$gui/openbox.out" 2>&1 &
  window_manager=$!
  wait_for 10 wm_up || say "(openbox did not say it is up: $(cat "$gui/openbox.out"))"
}
# make_copy NAME REGISTER: corvman in $gui/NAME/bin, its settings naming REGISTER.
make_copy() {
  mkdir -p "$gui/$1/bin"
  cp "$bin/corvman" "$gui/$1/bin/corvman"
  printf '[RegistrationFile]\r\nFileName=%s\r\n' "$2" >"$gui/$1/bin/CORVMAN.INI"
}
start_corvman() {  # start_corvman NAME: sets corvman_pid
  HOME=$gui/home XDG_RUNTIME_DIR=$gui/run "$gui/$1/bin/corvman" >>"$gui/$1.out" 2>&1 &
  corvman_pid=$!
  window_pids+=($!)
}
# A corvman of this test, by its pid: one started from its folder (one that a
# hand-over started again among them), or a child of this script whose first
# thread has ended while another is left (its command line is gone with it).
mine() {
  local cmd stat
  cmd=$({ tr '\0' ' ' <"/proc/$1/cmdline"; } 2>/dev/null) || return 1
  case $cmd in
    "$gui"/*) return 0 ;;
    '')
      stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
      set -- ${stat##*) }
      [ "$2" = $$ ]
      ;;
    *) return 1 ;;
  esac
}
# Ends every corvman of this test, each by its pid; one whose thread waits on
# the server ends once the server answers again.
end_corvmans() {
  local pid
  [ -n "${gui:-}" ] || return 0
  for pid in "${window_pids[@]}" $(pgrep -f "^$gui/"); do
    mine "$pid" || continue
    kill "$pid" 2>/dev/null
    wait_for 20 ended "$pid" || { mine "$pid" && kill -9 "$pid" 2>/dev/null; }
  done
  window_pids=()
}
stop_window_programs() {
  resume_server
  end_corvmans
  if [ -n "$window_manager" ]; then
    kill "$window_manager" 2>/dev/null
    wait_for 5 ended "$window_manager" || kill -9 "$window_manager" 2>/dev/null
    window_manager=
  fi
}

# A window of corvman by its process (on Linux the started one marks it), or
# under Wine (wine_windows set), where each window carries the id of the
# process that made it, by its title alone: one corvman.exe runs at a time.
window_of() {  # window_of PID [TITLE]
  if [ -n "${wine_windows:-}" ]; then
    xdotool search --all --onlyvisible --name "^${2:-Corvane Manager}\$" 2>/dev/null | head -1
  else
    xdotool search --all --onlyvisible --pid "$1" --name "^${2:-Corvane Manager}\$" 2>/dev/null | head -1
  fi
}
has_window() { [ -n "$(window_of "$@")" ]; }
window_or_end() { has_window "$1" || ended "$1"; }
# Every thread of the process has ended (a zombie left for its parent has).
ended() {
  local t s
  for t in /proc/"$1"/task/*/stat; do
    s=$(cat "$t" 2>/dev/null) || continue
    s=${s##*) }
    case ${s%% *} in Z | X | '') ;; *) return 1 ;; esac
  done
  return 0
}
# The program a started corvman runs in: its child (the started process waits
# for it; a thread of the program held by the kernel does not hold it).
# Under Wine the program is no child of the started process (Wine starts it):
# the newest corvman.exe that runs as a Windows path, one started at a time.
program_of() {
  local child
  if [ -n "${wine_windows:-}" ]; then
    child=$(pgrep -n -f '^[A-Z]:.*\\wine\\corvman\.exe')
  else
    child=$(pgrep -P "$1" -x corvman | head -1)
  fi
  echo "${child:-$1}"
}
# Each thread still there, of the started process and of its program: its name,
# its state, where it waits in the kernel, and for one waiting on a FUSE client,
# the file operation it waits for.
threads_of() {
  local t s op pids=$1
  [ "$(program_of "$1")" = "$1" ] || pids="$1 $(program_of "$1")"
  for t in $(for p in $pids; do echo /proc/"$p"/task/*; done); do
    s=$(cat "$t/stat" 2>/dev/null) || continue
    s=${s##*) }
    s=${s%% *}
    case $s in Z | X) continue ;; esac
    op=$(sed -n 's/^\[<[0-9a-f]*>\] \(fuse_[a-z_]*\)+.*/\1/p' "$t/stack" 2>/dev/null | head -1)
    printf '%s %s %s%s; ' "$(cat "$t/comm" 2>/dev/null)" "$s" "$(cat "$t/wchan" 2>/dev/null)" "${op:+ ($op)}"
  done
}
waits_on_share() { threads_of "$1" | grep -q 'request_wait_answer'; }

# Closes corvman's window as an operator does: Alt+F4, and "Yes" to a question
# about a change still being written. Sets window_gone and closed_after (ms
# from the last key to the window gone, and to the end of every thread of the
# process; empty while that is not so 5 s later), asked (the question's title)
# and left (said when the program it ran was left waiting on the share).
close_corvman() {  # close_corvman PID
  local pid=$1 t0 box program
  program=$(program_of "$pid")
  # The key goes to the window in front: made so first (on a busy machine the
  # window manager may take more than one asking).
  for t0 in 1 2 3 4 5; do
    xdotool windowactivate --sync "$(window_of "$pid")" >/dev/null 2>&1
    [ "$(xdotool getactivewindow 2>/dev/null)" != "$(window_of "$pid")" ] || break
    sleep 0.2
  done
  t0=$(ms)
  xdotool key --clearmodifiers alt+F4
  asked=
  left=
  while has_window "$pid" && [ $(($(ms) - t0)) -lt 5000 ]; do
    box=$(window_of "$pid" Confirm)
    if [ -n "$box" ]; then
      asked=$(xdotool getwindowname "$box")
      xdotool windowactivate --sync "$box" >/dev/null 2>&1
      t0=$(ms)
      xdotool key --clearmodifiers alt+y
      break
    fi
    sleep 0.02
  done
  window_gone=
  closed_after=
  while :; do
    [ -n "$window_gone" ] || has_window "$pid" || window_gone=$(($(ms) - t0))
    if ended "$pid"; then
      closed_after=$(($(ms) - t0))
      window_gone=${window_gone:-$closed_after}
      left=
      [ "$program" = "$pid" ] || ! threads_of "$program" | grep -q request_wait_answer ||
        left="; its program was left to the system, waiting on the share"
      break
    fi
    [ $(($(ms) - t0)) -lt 5000 ] || break
    sleep 0.02
  done
}
close_limit=1500  # a second, and this script's look every 20 ms and xdotool's own start
check_closed() {  # check_closed PID WHAT
  say "$p: $2${asked:+ (asked: $asked)}: the window went after ${window_gone:-more than 5000} ms, the process ended after ${closed_after:-more than 5000} ms$left"
  if [ -z "$closed_after" ]; then
    fail "$p: $2: corvman still runs 5 s after it was closed: $(threads_of "$1")"
  elif [ "$closed_after" -gt $close_limit ]; then
    fail "$p: $2: corvman ended $closed_after ms after it was closed, not within a second"
  fi
}
# wait_window PID WHAT: the window within 12 s, told; shown within 10 s, or a failure.
wait_window() {
  local t0=$(ms) shown
  if ! wait_for 12 has_window "$1"; then
    fail "$p: $2: no window within 12 s: $(threads_of "$1")"
    return 1
  fi
  shown=$(($(ms) - t0))
  say "$p: $2: window shown after $shown ms; the reading $(waits_on_share "$1" && echo waits on the share || echo does not wait)"
  [ $shown -le 10000 ] || fail "$p: $2: the window waited $shown ms for the server"
}
# The server answers again, through desk A's client too (it may have to connect again).
share_answers() {
  resume_server
  wait_for 60 head -c 1 "$regA" >/dev/null || fail "$p: desk A's client does not answer after the server resumed"
}

run_window_cases() {
  local p=$1 first second
  if [ -n "$window_skip" ]; then
    say "$p: corvman on a stopped server: skipped ($window_skip)"
    return
  fi
  start_window_manager
  fresh
  rm -f "$share_dir/WINDOW.CSV"
  "$desk" "$regA" store W 3 >/dev/null
  make_copy warm "$regA"
  make_copy cold "${regA%/*}/WINDOW.CSV"

  # On a server that answers, as a measure for what follows.
  start_corvman warm
  first=$corvman_pid
  if wait_window $first "server running"; then
    close_corvman $first
    check_closed $first "server running, closed"
  fi

  # A start on a stopped server: the window shows while the reading waits;
  # closed, the process ends within a second. Its register is made by desk B
  # now: desk A's client has neither looked it up nor listed its folder
  # since, so the program's first look at it reaches the server.
  "$desk" "${regB%/*}/WINDOW.CSV" store C 3 >/dev/null
  stop_server
  start_corvman cold
  first=$corvman_pid
  if wait_window $first "server stopped at start"; then
    close_corvman $first
    check_closed $first "closed while its reading waits"
  fi
  share_answers
  end_corvmans
  lap "$p: corvman started on a running and on a stopped server"

  # The server stops while corvman runs: its look for other desks' changes
  # waits on the share. Closed, the process ends within a second, and its
  # instance lock goes with it: a second start shows a window of its own
  # instead of handing over to the one closed.
  start_corvman warm
  first=$corvman_pid
  if wait_window $first "server running"; then
    sleep 1  # its rows read
    stop_server
    if wait_for 5 waits_on_share $first; then
      say "$p: server stopped under a running corvman: its look for changes waits on the share"
    else
      fail "$p: server stopped under a running corvman: nothing of it waits on the share: $(threads_of $first)"
    fi
    close_corvman $first
    check_closed $first "closed while its look for changes waits"
    start_corvman warm
    second=$corvman_pid
    wait_for 12 window_or_end $second
    if has_window $second; then
      say "$p: a second start after closing shows a window of its own"
      close_corvman $second
      check_closed $second "the second start closed"
    elif ended $second; then
      fail "$p: a second start handed over to the closed corvman instead of showing a window (that one: $(threads_of $first))"
    else
      fail "$p: a second start shows no window within 12 s: $(threads_of $second)"
    fi
  fi
  share_answers
  end_corvmans
  lap "$p: corvman closed while its look for changes waits"

  # A store under way when the server stops: closing asks about the change
  # still being written; after "Yes" the process ends within a second.
  start_corvman warm
  first=$corvman_pid
  if wait_window $first "server running"; then
    sleep 1  # its rows read
    xdotool windowactivate --sync "$(window_of $first)" >/dev/null 2>&1
    xdotool key --clearmodifiers ctrl+f
    xdotool type W2
    xdotool key Return  # found: the list has the row
    sleep 0.3
    xdotool key Return  # the row on the screen
    sleep 0.3
    xdotool key ctrl+s  # the list holds the ID: it asks to overwrite
    if wait_for 5 has_window $first Confirm; then
      stop_server
      xdotool key Return  # Yes: the store begins on a server that does not answer
      wait_for 5 waits_on_share $first
      say "$p: server stopped during a store: the store $(waits_on_share $first && echo waits on the share || echo does not wait)"
      close_corvman $first
      check_closed $first "closed while its store waits"
      [ -n "$asked" ] || fail "$p: closing during a store asked nothing"
      share_answers
      wait_for 20 ended $first
      "$desk" "$regB" store AFTER 1 >"$work/b.out" || fail "$p: a store after corvman closed during its store failed: $(cat "$work/b.out")"
      [ "$(rows)" = 4 ] && has_row W2 && has_row AFTER1 ||
        fail "$p: after corvman closed during its store and another desk stored: $(rows) rows, not the 4 stored"
    else
      fail "$p: a store of the row on the screen asked nothing (the window in front: $(xdotool getactivewindow getwindowname 2>&1))"
    fi
  fi
  stop_window_programs
  rm -f "$share_dir/WINDOW.CSV"
  sleep 2
  lap "$p: corvman closed while its store waits"
}

# corvman.exe (the Windows build under Wine) with its register on desk A's
# mount, seen as drive Z:, on a server that stops answering: closed, the
# process started ends within a second while its program is left waiting on
# the share, and the next start shows a window of its own. Wine's own
# processes (its server and services) stay for the prefix's later users.
start_wine_corvman() {  # start_wine_corvman: sets corvman_pid
  wine "$gui/wine/corvman.exe" >>"$gui/wine.out" 2>&1 &
  corvman_pid=$!
  window_pids+=($!)
}
# Every process of a corvman.exe of this test (Wine names a process by the
# Windows program it runs), the programs left waiting on the share among them.
wine_corvmans() { pgrep -f '^[A-Z]:.*\\wine\\corvman\.exe|wine/corvman\.exe' || true; }
end_wine_corvmans() {
  local pid
  for pid in $(wine_corvmans); do
    kill "$pid" 2>/dev/null
    wait_for 20 ended "$pid" || kill -9 "$pid" 2>/dev/null
  done
}
run_wine_window_cases() {
  local p=$1 program=$2 first second
  if [ -n "$window_skip" ]; then
    say "$p: corvman.exe on a stopped server: skipped ($window_skip)"
    return
  fi
  start_window_manager
  wine_windows=1
  fresh
  "$desk" "$regA" store W 3 >/dev/null
  mkdir -p "$gui/wine"
  cp "$program" "$gui/wine/corvman.exe"
  printf '[RegistrationFile]\r\nFileName=Z:%s\r\n' "$(printf '%s' "$regA" | tr / '\\')" >"$gui/wine/CORVMAN.INI"
  start_wine_corvman
  first=$corvman_pid
  if wait_window $first "corvman.exe, server running"; then
    sleep 2  # its rows read
    stop_server
    if wait_for 5 waits_on_share $first; then
      say "$p: server stopped under a running corvman.exe: its look for changes waits on the share"
    else
      fail "$p: server stopped under a running corvman.exe: nothing of it waits on the share: $(threads_of $first)"
    fi
    close_corvman $first
    check_closed $first "corvman.exe closed while its look for changes waits"
    start_wine_corvman
    second=$corvman_pid
    if wait_window $second "corvman.exe started again, the server still stopped"; then
      close_corvman $second
      check_closed $second "corvman.exe closed while its reading waits"
    fi
  fi
  share_answers
  end_wine_corvmans
  wine_windows=
  stop_window_programs
  lap "$p: corvman.exe closed while it waits on the share"
}
