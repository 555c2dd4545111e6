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

# A window of corvman by its process (GDK marks each with the process's id), or
# under Wine (wine_windows set), where a window carries the id Wine gives the
# process, by its title alone: one corvman.exe runs at a time.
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
# Each thread of the process still there: its name, its state, where it waits
# in the kernel, and for one waiting on a FUSE client, the file operation it
# waits for.
threads_of() {
  local t s op
  for t in /proc/"$1"/task/*; do
    s=$(cat "$t/stat" 2>/dev/null) || continue
    s=${s##*) }
    s=${s%% *}
    case $s in Z | X) continue ;; esac
    op=$(sed -n 's/^\[<[0-9a-f]*>\] \(fuse_[a-z_]*\)+.*/\1/p' "$t/stack" 2>/dev/null | head -1)
    printf '%s %s %s%s; ' "$(cat "$t/comm" 2>/dev/null)" "$s" "$(cat "$t/wchan" 2>/dev/null)" "${op:+ ($op)}"
  done
}
waits_on_share() { threads_of "$1" | grep -q 'request_wait_answer'; }
# The process is still an instance: it holds an instance lock (a flock on a file
# of the runtime folder, told by /proc/locks: asking with flock would take the
# lock for a moment) or listens on its hand-over channel (a socket named after
# its pid). The runtime folder is the test's, or /tmp's where that path is too
# long for a socket. Wine keeps both in its own server: there only the next
# start tells.
holds_instance() {  # holds_instance PID
  local f inode
  for f in "$gui"/run/corvman-dde/* /tmp/corvman-dde-"$(id -u)"/*; do
    case $f in
      *.lock)
        inode=$(stat -c %i "$f" 2>/dev/null) || continue
        grep -Eq "FLOCK +ADVISORY +WRITE +$1 +[0-9a-f]+:[0-9a-f]+:$inode " /proc/locks && return 0
        ;;
      *."$1") [ -S "$f" ] && return 0 ;;
    esac
  done
  return 1
}

# Closes corvman's window as an operator does: Alt+F4, and "Yes" to a question
# about a change still being written. Sets window_gone, let_go and closed_after
# (ms from the last key to the window gone, to its instance lock and hand-over
# channel gone, and to the end of every thread of the process; empty while that
# is not so 5 s later; a process held by the share is not waited for past the
# limit once the rest went; looked, the last look's ms), was_instance (it held
# them before the close) and asked (the question's title).
close_corvman() {  # close_corvman PID
  local pid=$1 t0 box now
  looked=0
  was_instance=
  holds_instance "$pid" && was_instance=1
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
  let_go=
  closed_after=
  while :; do
    now=$(($(ms) - t0))
    looked=$now
    [ -n "$window_gone" ] || has_window "$pid" || window_gone=$now
    [ -n "$let_go" ] || holds_instance "$pid" || let_go=$now
    if ended "$pid"; then
      closed_after=$now
      window_gone=${window_gone:-$closed_after}
      let_go=${let_go:-$closed_after}
      break
    fi
    [ $now -lt 5000 ] || break
    [ -z "$window_gone" ] || [ -z "$let_go" ] || [ $now -le $close_limit ] || break
    sleep 0.02
  done
}
close_limit=1500  # a second, and this script's look every 20 ms and xdotool's own start
# check_closed PID WHAT [ends]: the window, the instance lock and the hand-over
# channel went within a second; with "ends", the process too (nothing of it
# waits on the share). A process a share holds stays until the share answers.
check_closed() {
  local stays=
  [ -n "$closed_after" ] || stays="; the process runs after $looked ms: $(threads_of "$1")"
  say "$p: $2${asked:+ (asked: $asked)}: the window went after ${window_gone:-more than $looked} ms, the instance lock and channel after ${let_go:-more than $looked} ms${closed_after:+, the process ended after $closed_after ms}$stays"
  if [ -z "$window_gone" ] || [ "$window_gone" -gt $close_limit ]; then
    fail "$p: $2: the window went ${window_gone:-more than $looked} ms after it was closed, not within a second"
  fi
  if [ -z "${wine_windows:-}" ] && [ -z "$was_instance" ]; then
    fail "$p: $2: corvman held no instance lock or hand-over channel that this test sees before it was closed"
  elif [ -z "$let_go" ] || [ "$let_go" -gt $close_limit ]; then
    fail "$p: $2: the instance lock or the hand-over channel went ${let_go:-more than $looked} ms after the close, not within a second"
  fi
  if [ "${3:-}" = ends ] && { [ -z "$closed_after" ] || [ "$closed_after" -gt $close_limit ]; }; then
    fail "$p: $2: corvman ended ${closed_after:-more than $looked} ms after it was closed, not within a second: $(threads_of "$1")"
  fi
}
# closed_on_stopped PID WHAT: checked as closed, and kept for ends_after_share.
held=()
closed_on_stopped() {
  check_closed "$1" "$2"
  held+=("$1 $2")
}
# Each corvman closed while the server was stopped ends by itself once the share answers.
ends_after_share() {
  local h
  for h in "${held[@]}"; do
    if wait_for 20 ended "${h%% *}"; then
      say "$p: ${h#* }: the process ended once the share answered"
    else
      fail "$p: ${h#* }: corvman still runs 20 s after the share answered: $(threads_of "${h%% *}")"
    fi
  done
  held=()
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
    check_closed $first "server running, closed" ends
  fi

  # A start on a stopped server: the window shows while the reading waits;
  # closed, its window and instance lock go within a second, and the process,
  # held by the share, ends once the share answers. Its register is made by desk B
  # now: desk A's client has neither looked it up nor listed its folder
  # since, so the program's first look at it reaches the server.
  "$desk" "${regB%/*}/WINDOW.CSV" store C 3 >/dev/null
  stop_server
  start_corvman cold
  first=$corvman_pid
  if wait_window $first "server stopped at start"; then
    close_corvman $first
    closed_on_stopped $first "closed while its reading waits"
  fi
  share_answers
  ends_after_share
  end_corvmans
  lap "$p: corvman started on a running and on a stopped server"

  # The server stops while corvman runs: its look for other desks' changes
  # waits on the share. Closed, its window, instance lock and hand-over channel
  # go within a second while the share still holds the process: a second start
  # shows a window of its own instead of handing over to the one closed.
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
    closed_on_stopped $first "closed while its look for changes waits"
    start_corvman warm
    second=$corvman_pid
    wait_for 12 window_or_end $second
    if has_window $second; then
      say "$p: a second start after closing shows a window of its own"
      close_corvman $second
      closed_on_stopped $second "the second start closed while its reading waits"
    elif ended $second; then
      fail "$p: a second start handed over to the closed corvman instead of showing a window (that one: $(threads_of $first))"
    else
      fail "$p: a second start shows no window within 12 s: $(threads_of $second)"
    fi
  fi
  share_answers
  ends_after_share
  end_corvmans
  lap "$p: corvman closed while its look for changes waits"

  # A store under way when the server stops: closing asks about the change
  # still being written; after "Yes" the window and the instance lock go
  # within a second, and the process once the share answers.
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
      closed_on_stopped $first "closed while its store waits"
      [ -n "$asked" ] || fail "$p: closing during a store asked nothing"
      share_answers
      ends_after_share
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
# mount, seen as drive Z:, on a server that stops answering: closed, its window
# goes within a second while the process stays, held by the share, and the
# next start shows a window of its own; once the share answers, both end. Wine's
# own processes (its server and services) stay for the prefix's later users.
start_wine_corvman() {  # start_wine_corvman: sets corvman_pid
  wine "$gui/wine/corvman.exe" >>"$gui/wine.out" 2>&1 &
  corvman_pid=$!
  window_pids+=($!)
}
# Every process of a corvman.exe of this test (Wine names a process by the
# Windows program it runs), those held by the share among them.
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
    closed_on_stopped $first "corvman.exe closed while its look for changes waits"
    start_wine_corvman
    second=$corvman_pid
    if wait_window $second "corvman.exe started again, the server still stopped"; then
      close_corvman $second
      closed_on_stopped $second "corvman.exe closed while its reading waits"
    fi
  fi
  share_answers
  ends_after_share
  end_wine_corvmans
  wine_windows=
  stop_window_programs
  lap "$p: corvman.exe closed while it waits on the share"
}
