# Desks that start while another client replaces the register, again and
# again; sourced by share_test.sh, whose servers and helpers (desk, work, regB,
# share_dir, say, fail, fresh, wait_for, port_free, lap, server_pids, mounts)
# and window_cases.sh's (start_window_manager, make_copy, start_corvman,
# wait_window, close_corvman, ended, stop_window_programs, window_skip, gui)
# it uses.
#
# A client that replaces a file may leave the register's name empty on the
# server for a moment: a FUSE client renames a file it holds open aside before
# it renames the new one into place. A desk that starts in that moment must still read the
# share's register, never the default register of its own computer, and its
# settings must keep naming the share. Two writers: a desk of ours storing
# again and again (which must leave no such moment: no hidden file on the
# server), and another program replacing the register again and again (over
# SFTP holding it open across each rename, so that such a moment comes at
# every replace; the desks start just after a replace began). Each start
# tells whether the register was there as its reading began.
#   CORV_SHARE_STARTS          desk starts beside each writer (default 30)
#   CORV_SHARE_WINDOW_STARTS   corvman starts beside the other program (default 10; 0: none)
# CORV_SHARE_ONLY=starts runs only these cases.

# More clients of the server. Desk S, for the desks that start, keeps
# nothing of what the server said: as a desk that has not looked at the
# register for a while, it asks the server at its first look. Desk W, for the
# writers: over SFTP one that reaches the server through a slow link
# (slow_link.py, 25 ms each way, as a branch office's), where the two steps
# of a split replace lie some 50 ms apart, as they do over a real network;
# over SMB desk B (its server replaces no file held open: nothing is split).
# Sets regS and regW.
mount_start_clients() {
  local p=$1 s=$work/$1/deskS w=$work/$1/deskW
  mkdir -p "$s" "$w"
  case $p in
    sftp)
      port_free 2223 || return 1
      setsid python3 "$(dirname "${BASH_SOURCE[0]}")/slow_link.py" 2223 2222 25 </dev/null >"$work/slow_link_sftp.out" 2>&1 &
      server_pids+=($!)
      wait_for 10 grep -q listening "$work/slow_link_sftp.out" || { say "the slow link did not start: $(cat "$work/slow_link_sftp.out")"; return 1; }
      local o="IdentityFile=$work/sftp/desk_key,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR"
      sshfs -p 2222 "root@127.0.0.1:$work/sftp/share" "$s" -o "$o,dir_cache=no,entry_timeout=0,attr_timeout=0" || return 1
      mounts+=("$s")
      sshfs -p 2223 "root@127.0.0.1:$work/sftp/share" "$w" -o "$o" || return 1
      mounts+=("$w")
      regS=$s/REGLIST.CSV
      regW=$w/REGLIST.CSV
      ;;
    smb)
      mkdir -p "$s/.smb" "$s/mnt"
      printf 'auth "127.0.0.1" "corvdesk" "desk-secret"\n' >"$s/.smb/smbnetfs.conf"
      chmod 600 "$s/.smb/smbnetfs.conf"
      HOME=$s smbnetfs "$s/mnt" -o "config=$s/.smb/smbnetfs.conf,entry_timeout=0,attr_timeout=0" || return 1
      mounts+=("$s/mnt")
      wait_for 20 test -d "$s/mnt/127.0.0.1/corv" || { say "the smbnetfs mount of desk S failed"; return 1; }
      regS=$s/mnt/127.0.0.1/corv/REGLIST.CSV
      regW=$regB
      ;;
  esac
}

# Another program replacing the register through desk W again and again; over
# SFTP it holds the register open across each rename (the client then splits
# it in two); the SMB server replaces no file a client holds open, so there it
# does not. Before each rename it waits until a starter reads "go" from the
# FIFO $work/replacing. Each replace is counted in $work/replaces. Until killed.
replace_again_and_again() {  # replace_again_and_again PROTOCOL
  local tmp=${regW%/*}/replaced.tmp
  : >"$work/replaces"
  while :; do
    cp "$regW" "$tmp" 2>/dev/null || { sleep 0.05; continue; }
    if [ "$1" = sftp ]; then exec 3<"$regW" || continue; fi
    echo go >"$work/replacing"
    mv -f "$tmp" "$regW" 2>/dev/null && echo >>"$work/replaces"
    exec 3<&-
  done
}
# The moment a start's reading meets the register away lies some 100 to
# 150 ms after the rename began (the SFTP client's steps over the slow link):
# the starts are spread over the 250 ms after it, one step of 25 ms each.
wait_for_a_replace() {  # wait_for_a_replace START
  timeout 60 sh -c 'read -r go <"$1"' - "$work/replacing" || say "(no replace began within 60 s)"
  sleep "0.$(printf %03d $(($1 % 10 * 25)))"
}
# The hidden files a FUSE client makes on the server as it renames over a
# file it holds open (.fuse_hidden…), each name once in $work/hidden; until killed.
watch_hidden() {
  local f
  : >"$work/hidden"
  while :; do
    for f in "$share_dir"/.fuse_hidden*; do [ -e "$f" ] && echo "${f##*/}" >>"$work/hidden"; done
    sleep 0.005
  done
}
hidden_names() { sort -u "$work/hidden" | grep -c .; }

# A desk started CORV_SHARE_STARTS times on desk S; what it read counted.
start_desks() {  # start_desks P WRITER WAIT: WAIT run before each start
  local p=$1 writer=$2 wait=$3 n=${CORV_SHARE_STARTS:-30} i out default=$work/start-default/REGLIST.CSV
  absent=0 fell=0 empty=0 errors=0
  mkdir -p "${default%/*}"
  printf '"DEFAULT","01/01/2026","K","Standard","",""\r\n' >"$default"
  for i in $(seq 1 "$n"); do
    $wait "$i"
    out=$("$desk" "$regS" start "$default" 2>&1)
    case $out in *"absent at first"*) absent=$((absent + 1)) ;; esac
    case $out in
      "read $regS: "*)
        [ "$(sed -n 's/^read .*: \([0-9]*\) rows.*/\1/p' <<<"$out")" -ge 300 ] ||
          { empty=$((empty + 1)); say "$p: start $i beside $writer: $out"; } ;;
      "read $default: "*) fell=$((fell + 1)) ;;
      *) errors=$((errors + 1)); say "$p: start $i beside $writer: $out" ;;
    esac
  done
  say "$p: $n desk starts while $(writer_told "$p" "$writer"): $absent found the register absent as their reading began, $fell read the default register, $empty read the share's without its rows, $errors failed"
  [ $fell = 0 ] || fail "$p: $fell of $n starts beside $writer read the default register instead of the share's"
  [ $empty = 0 ] || fail "$p: $empty of $n starts beside $writer read the share's register without its rows"
  [ $errors = 0 ] || fail "$p: $errors of $n starts beside $writer failed"
}
writer_told() {  # writer_told PROTOCOL WRITER: what it does, for the figures
  if [ "$2" = desk ]; then
    echo "another desk stores"
  elif [ "$1" = sftp ]; then
    echo "another program replaces the register holding it open, each start in the 250 ms after a replace began"
  else
    echo "another program replaces the register, each start in the 250 ms after a replace began"
  fi
}

# Desks started while a desk of ours stores again and again through desk W:
# each reads the share's register, and the storing desk, which lets go of the
# file before its rename on a FUSE client, leaves no hidden file on the server.
starts_beside_a_desk() {
  local p=$1 writer watcher
  fresh
  "$desk" "$regW" fill 300 >/dev/null
  watch_hidden &
  watcher=$!
  "$desk" "$regW" store-same S 1000000 >"$work/w.out" 2>&1 &
  writer=$!
  sleep 1
  start_desks "$p" desk :
  kill $writer $watcher 2>/dev/null
  wait $writer $watcher 2>/dev/null
  say "$p: the storing desk's hidden files on the server: $(hidden_names)"
  [ "$(hidden_names)" = 0 ] || fail "$p: the storing desk held the register open across its rename: $(hidden_names) hidden files on the server"
}

# Desks started, each just after another program began to replace the register.
starts_at_replaces() {
  local p=$1 writer
  fresh
  "$desk" "$regW" fill 300 >/dev/null
  rm -f "$work/replacing"
  mkfifo "$work/replacing"
  replace_again_and_again "$p" &
  writer=$!
  start_desks "$p" other wait_for_a_replace
  kill $writer 2>/dev/null
  wait $writer 2>/dev/null
  rm -f "$share_dir/replaced.tmp"
}

# corvman itself, each start just after another program began to replace the
# register: its settings keep naming the share's register after every start.
# (The window shows while the register is read; the reading of 300 rows has
# ended 2 s later, the look for a register that is not there at first among it.)
corvman_starts_at_replaces() {
  local p=$1 n=${CORV_SHARE_WINDOW_STARTS:-10} i writer kept=0 settled=0 settings
  [ "$n" -gt 0 ] || return 0
  if [ -n "$window_skip" ]; then
    say "$p: corvman started beside another program's replaces: skipped ($window_skip)"
    return
  fi
  start_window_manager
  fresh
  "$desk" "$regW" fill 300 >/dev/null
  make_copy starts "$regS"
  settings=$gui/starts/bin/CORVMAN.INI
  cp "$settings" "$gui/starts/settings-as-made"
  mkdir -p "$gui/starts/LOG"
  printf '"DEFAULT","01/01/2026","K","Standard","",""\r\n' >"$gui/starts/LOG/REGLIST.CSV"
  rm -f "$work/replacing"
  mkfifo "$work/replacing"
  replace_again_and_again "$p" &
  writer=$!
  for i in $(seq 1 "$n"); do
    wait_for_a_replace "$i"
    start_corvman starts
    if wait_window $corvman_pid "start $i just after a replace began"; then
      sleep 2
      close_corvman $corvman_pid
    fi
    wait_for 20 ended $corvman_pid || kill $corvman_pid 2>/dev/null
    if cmp -s "$settings" "$gui/starts/settings-as-made"; then
      kept=$((kept + 1))
    else
      settled=$((settled + 1))
      say "$p: after corvman's start $i its settings say: $(tr '\r\n' '  ' <"$settings")"
      cp "$gui/starts/settings-as-made" "$settings"
    fi
  done
  kill $writer 2>/dev/null
  wait $writer 2>/dev/null
  rm -f "$share_dir/replaced.tmp"
  stop_window_programs
  say "$p: $n corvman starts while $(writer_told "$p" other): the settings kept the share's register after $kept, named another after $settled"
  [ $settled = 0 ] || fail "$p: after $settled of $n corvman starts its settings named another register than the share's"
}

run_start_cases() {
  local p=$1
  mount_start_clients "$p" || { fail "$p: the clients of the desks that start and write did not mount"; return; }
  starts_beside_a_desk "$p"
  starts_at_replaces "$p"
  lap "$p: desks started while the register is replaced"
  corvman_starts_at_replaces "$p"
  lap "$p: corvman started while the register is replaced"
}
