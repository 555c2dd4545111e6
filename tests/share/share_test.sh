#!/usr/bin/env bash
# Two desks on one register on a real office share: Samba's smbd and OpenSSH's
# sftp server, both on 127.0.0.1 only, each reached through two independent
# FUSE clients (smbnetfs, sshfs): two desks. Each desk is corv_test_desk, the
# register document that corvman's window asks, driven from here. Prints the
# figures of every case and fails on any lost row, torn register or error
# without its cause. Servers and clients are stopped by their pids.
# usage: tests/share/share_test.sh <bin dir> [smb] [sftp]      (as root: smbd wants port 445)
set -uo pipefail
bin=$(cd "$1" && pwd); shift
if [ "$(id -u)" -ne 0 ] || [ ! -e /dev/fuse ] || ! command -v smbd sshfs smbnetfs >/dev/null; then
  echo "share tests skipped: they need root, /dev/fuse, smbd, smbnetfs and sshfs"
  exit 77
fi
desk=$bin/corv_test_desk
. "$(dirname "$0")/turn_cases.sh"
. "$(dirname "$0")/window_cases.sh"
. "$(dirname "$0")/slow_link_cases.sh"
. "$(dirname "$0")/start_cases.sh"
protocols=("$@")
[ ${#protocols[@]} -gt 0 ] || protocols=(smb sftp)
work=$(mktemp -d /tmp/corv-share.XXXXXX)
chmod 755 "$work"
server_pids=()
mounts=()
failures=0

say() { printf '%s\n' "$*"; }
fail() { say "FAIL: $*"; failures=$((failures + 1)); }

# Each stage's seconds, printed as it ends and in a table at the end, so that
# a log shows where the share test's time goes.
started_ns=$(date +%s%N)
lap_ns=$started_ns
laps=()
seconds_since() { awk -v n=$(($(date +%s%N) - $1)) 'BEGIN { printf "%.1f", n / 1e9 }'; }
lap() {  # lap WHAT: the stage that ends now
  local s
  s=$(seconds_since "$lap_ns")
  lap_ns=$(date +%s%N)
  say "[$s s] $1"
  laps+=("$(printf '%7s s  %s' "$s" "$1")")
}

cleanup() {
  stop_window_programs
  # A point mounted again after a failed unmount holds two mounts: each goes.
  for m in "${mounts[@]}"; do
    for _ in 1 2 3; do fusermount -u -z "$m" 2>/dev/null || break; done
  done
  for p in "${server_pids[@]}"; do
    local children
    children=$(pgrep -P "$p")
    kill -CONT "$p" $children 2>/dev/null
    kill "$p" $children 2>/dev/null
  done
  sleep 0.5
  for p in "${server_pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

wait_for() {  # wait_for SECONDS COMMAND...
  local end=$((SECONDS + $1)); shift
  until "$@" 2>/dev/null; do [ $SECONDS -ge $end ] && return 1; sleep 0.2; done
}

# The server's port is free, and then its own: a second smbd listens beside the
# first (SO_REUSEPORT), and a desk of one share test would reach the other's.
port_free() {
  [ -z "$(ss -ltnH "sport = :$1")" ] && return 0
  say "port $1 on this computer is taken (another share test?): $(ss -ltnpH "sport = :$1")"
  return 1
}
listening_alone() {  # listening_alone PORT PID
  local l
  l=$(ss -ltnpH "sport = :$1")
  [ "$(grep -c . <<<"$l")" = 1 ] && grep -q "pid=$2," <<<"$l"
}

start_smb() {
  local s=$work/smb
  port_free 445 || return 1
  mkdir -p "$s/share" "$s/state" "$s/priv" "$s/lock" "$s/cache" "$s/run"
  chmod 777 "$s/share"
  id corvdesk >/dev/null 2>&1 || useradd -M -s /usr/sbin/nologin corvdesk
  cat >"$s/smb.conf" <<CONF
[global]
  interfaces = 127.0.0.1
  bind interfaces only = yes
  smb ports = 445
  disable netbios = yes
  server role = standalone server
  map to guest = never
  pid directory = $s/run
  lock directory = $s/lock
  state directory = $s/state
  cache directory = $s/cache
  private dir = $s/priv
  passdb backend = tdbsam:$s/priv/passdb.tdb
  log file = $s/smbd.log
  load printers = no
  printcap name = /dev/null
[corv]
  path = $s/share
  read only = no
  force user = root
  valid users = corvdesk
CONF
  printf 'desk-secret\ndesk-secret\n' | smbpasswd -c "$s/smb.conf" -s -a corvdesk >/dev/null
  # A session of its own: smbd signals its whole process group as it ends.
  setsid smbd -F --no-process-group -s "$s/smb.conf" </dev/null >"$s/smbd.out" 2>&1 &
  server_pids+=($!)
  smb_pid=$!
  wait_for 10 listening_alone 445 $smb_pid || { say "smbd did not start"; cat "$s/smbd.out"; return 1; }
  share_dir=$s/share
  for d in A B; do
    local home=$s/desk$d
    mkdir -p "$home/.smb" "$home/mnt"
    printf 'auth "127.0.0.1" "corvdesk" "desk-secret"\n' >"$home/.smb/smbnetfs.conf"
    chmod 600 "$home/.smb/smbnetfs.conf"
    HOME=$home smbnetfs "$home/mnt" -o "config=$home/.smb/smbnetfs.conf" || return 1
    mounts+=("$home/mnt")
    wait_for 10 test -d "$home/mnt/127.0.0.1/corv" || { say "smbnetfs mount of desk $d failed"; return 1; }
  done
  regA=$s/deskA/mnt/127.0.0.1/corv/REGLIST.CSV
  regB=$s/deskB/mnt/127.0.0.1/corv/REGLIST.CSV
  mountA=$s/deskA/mnt
  remount_a() { HOME=$work/smb/deskA smbnetfs "$work/smb/deskA/mnt" -o "config=$work/smb/deskA/.smb/smbnetfs.conf"; }
  server_pid=$smb_pid
}

start_sftp() {
  local s=$work/sftp
  port_free 2222 || return 1
  mkdir -p "$s/share" "$s/deskA" "$s/deskB" /run/sshd
  ssh-keygen -q -t ed25519 -N '' -f "$s/host_key"
  ssh-keygen -q -t ed25519 -N '' -f "$s/desk_key"
  cp "$s/desk_key.pub" "$s/authorized_keys"
  chmod 600 "$s/authorized_keys"
  cat >"$s/sshd_config" <<CONF
ListenAddress 127.0.0.1
Port 2222
HostKey $s/host_key
PidFile $s/sshd.pid
AuthorizedKeysFile $s/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
CONF
  # A session of its own, as smbd's: nothing this script's group is sent reaches it.
  setsid /usr/sbin/sshd -D -f "$s/sshd_config" -E "$s/sshd.log" </dev/null &
  server_pids+=($!)
  server_pid=$!
  wait_for 10 listening_alone 2222 $server_pid || { say "sshd did not start"; cat "$s/sshd.log"; return 1; }
  share_dir=$s/share
  for d in A B; do
    sshfs -p 2222 "root@127.0.0.1:$s/share" "$s/desk$d" -o "IdentityFile=$s/desk_key,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR" || return 1
    mounts+=("$s/desk$d")
  done
  regA=$s/deskA/REGLIST.CSV
  regB=$s/deskB/REGLIST.CSV
  mountA=$s/deskA
  remount_a() { sshfs -p 2222 "root@127.0.0.1:$work/sftp/share" "$work/sftp/deskA" -o "IdentityFile=$work/sftp/desk_key,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR"; }
}

rows() { grep -c . "$share_dir/REGLIST.CSV" 2>/dev/null || echo 0; }
has_row() { grep -q "^\"$1\"," "$share_dir/REGLIST.CSV"; }
fresh() { rm -rf "$share_dir"/REGLIST.CSV "$share_dir"/.??*; }
leftovers() { ls -A "$share_dir" | grep -v -x REGLIST.CSV; }

run_cases() {
  local p=$1 out

  # Two desks storing different rows, then the same row.
  fresh
  "$desk" "$regA" store A 3 >/dev/null && "$desk" "$regB" store B 3 >/dev/null
  [ "$(rows)" = 6 ] || fail "$p: two desks' different rows: $(rows) rows, not 6"
  ("$desk" "$regA" store-same SAME 10 >"$work/a.out" & "$desk" "$regB" store-same SAME 10 >"$work/b.out" & wait)
  [ "$(grep -c '^"SAME",' "$share_dir/REGLIST.CSV")" = 1 ] || fail "$p: the same row stored by both desks is not one row"
  "$desk" "$regB" delete A2 >/dev/null || fail "$p: delete through desk B failed"
  has_row A2 && fail "$p: the deleted row is still there"
  [ "$(rows)" = 6 ] || fail "$p: after the delete $(rows) rows, not 6"
  say "$p: different rows, the same row and a delete by two desks: $(rows) rows, as stored"
  lap "$p: different rows, the same row, a delete"

  # Twenty rounds of simultaneous stores.
  fresh
  local lost=0 errors=0 stored=0
  for r in $(seq 1 20); do
    ("$desk" "$regA" store "X$r-" 1 >"$work/a.out" & "$desk" "$regB" store "Y$r-" 1 >"$work/b.out" & wait)
    for s in a:X b:Y; do
      if grep -q '^stored' "$work/${s%%:*}.out"; then
        stored=$((stored + 1))
        has_row "${s##*:}$r-1" || lost=$((lost + 1))
      else
        errors=$((errors + 1))
        grep -q 'in use by\|does not answer' "$work/${s%%:*}.out" || fail "$p: an error without its cause: $(cat "$work/${s%%:*}.out")"
      fi
    done
  done
  say "$p: 20 rounds of simultaneous stores: $stored stored, $lost lost, $errors refused with their cause"
  [ $lost = 0 ] || fail "$p: $lost rows lost"
  # And two desks storing 20 rows each as fast as they can.
  fresh
  ("$desk" "$regA" store P 20 >"$work/a.out" & "$desk" "$regB" store Q 20 >"$work/b.out" & wait)
  lost=0
  for s in a:P b:Q; do
    grep -q '^stored' "$work/${s%%:*}.out" || { grep -q 'in use by\|does not answer' "$work/${s%%:*}.out" || fail "$p: $(cat "$work/${s%%:*}.out")"; continue; }
    for i in $(seq 1 20); do has_row "${s##*:}$i" || lost=$((lost + 1)); done
  done
  say "$p: two desks storing 20 rows each at once: $(rows) rows in the register, $lost lost; left beside it: $(leftovers | wc -l)"
  [ $lost = 0 ] || fail "$p: $lost rows lost in the burst"
  [ -z "$(leftovers)" ] || fail "$p: left beside the register: $(leftovers | tr '\n' ' ')"
  lap "$p: simultaneous stores and a burst"

  # A large register: a desk that starts while another stores leaves its
  # temporary alone; a desk killed while it stores leaves the register whole.
  fresh
  "$desk" "$regA" fill 100000 >/dev/null
  local before torn=0
  before=$(rows)
  "$desk" "$regA" store BIG 1 >"$work/a.out" &
  local writer=$!
  sleep 0.3
  "$desk" "$regB" store OTHER 1 >"$work/b.out"
  wait $writer
  grep -q '^stored' "$work/a.out" || fail "$p: the store of a large register failed beside a starting desk: $(cat "$work/a.out")"
  grep -q '^stored' "$work/b.out" || fail "$p: the second desk's store failed: $(cat "$work/b.out")"
  has_row BIG1 && has_row OTHER1 || fail "$p: a row of the two large stores is missing"
  for k in 1 2 3 4 5; do
    before=$(rows)
    "$desk" "$regA" store "K$k-" 1 >/dev/null &
    writer=$!
    sleep "0.$((RANDOM % 9 + 1))"
    kill -9 $writer 2>/dev/null
    wait $writer 2>/dev/null
    local now last
    now=$(rows)
    last=$(tail -c 2 "$share_dir/REGLIST.CSV" | od -An -c | tr -d ' ')
    { [ "$now" = "$before" ] || [ "$now" = $((before + 1)) ]; } && [ "$last" = '\r\n' ] || torn=$((torn + 1))
  done
  "$desk" "$regB" store AFTER 1 >"$work/b.out" || fail "$p: a store after the kills failed: $(cat "$work/b.out")"
  say "$p: $(rows) records: 5 kills during stores, $torn torn; the next desk's store: $(head -c 60 "$work/b.out")"
  [ $torn = 0 ] || fail "$p: $torn torn registers"
  [ -z "$(leftovers)" ] || fail "$p: left beside the register after the kills and the next store: $(leftovers | tr '\n' ' ')"
  lap "$p: a large register, desks killed while they store"

  # The live list: another desk's row is seen. The wait counts from the end of
  # the other desk's store, not from its start: on a busy machine starting a
  # desk and storing take their time, and that is not what is measured here.
  # A look that trusted the client's caches would not see the row for as long
  # as they keep it; 5 s allows for a loaded machine and still catches that.
  fresh
  "$desk" "$regA" store L 1 >/dev/null
  "$desk" "$regA" wait-for LIVE 15 >"$work/a.out" &
  local watcher=$!
  sleep 1
  "$desk" "$regB" store-same LIVE 1 >/dev/null
  local stored_at
  stored_at=$(date +%s%3N)
  wait $watcher
  local seen_at lag
  seen_at=$(sed -n 's/^seen after [0-9]* ms, at \([0-9]*\)$/\1/p' "$work/a.out")
  if [ -z "$seen_at" ]; then
    fail "$p: another desk's row was not seen: $(cat "$work/a.out")"
  else
    lag=$(( seen_at - stored_at ))
    [ "$lag" -ge 0 ] || lag=0  # seen before the storing desk had ended
    say "$p: another desk's row seen $lag ms after its store ended"
    [ "$lag" -le 5000 ] || fail "$p: another desk's row was seen only $lag ms after its store ended"
  fi

  # A desk that follows the register (its looks ask the server afresh) leaves
  # the file alone: its time does not move, so no desk reads it again.
  local before after
  before=$(stat -c '%Y %s' "$share_dir/REGLIST.CSV")
  sleep 1.1  # (a time the server keeps in seconds would show a touch made within the same one)
  "$desk" "$regA" wait-for NOBODY 3 >/dev/null
  after=$(stat -c '%Y %s' "$share_dir/REGLIST.CSV")
  say "$p: the register's time and size before and after a desk followed it for 3 s: $before, $after"
  [ "$before" = "$after" ] || fail "$p: a desk that only followed the register changed its time or size ($before, then $after)"
  lap "$p: the live list, a desk that follows"

  # A frozen server: the store ends with its cause, within its deadline.
  local serving
  serving=$(pgrep -P "$server_pid" | tr '\n' ' ')
  kill -STOP "$server_pid" $serving
  local start=$SECONDS
  # (The desk answers at its deadline; its process may end only once the
  # client lets go of the request that hangs: that is the kernel's affair.)
  "$desk" "$regA" store FROZEN 1 >"$work/a.out" &
  local stuck=$!
  wait_for 40 grep -q '^error\|^stored' "$work/a.out"
  local took=$((SECONDS - start)) answered
  kill -CONT "$server_pid" $serving
  wait $stuck
  answered=$(sed -n 's/^error after \([0-9]*\) ms.*/\1/p' "$work/a.out")
  say "$p: server stopped: the desk answered after ${answered:-?} ms: '$(tr '\n' ' ' <"$work/a.out")' (seen by this script after $took s)"
  grep -q 'does not answer\|in use by\|cannot be found' "$work/a.out" || fail "$p: a frozen server gave no error with its cause"
  [ -n "$answered" ] && [ "$answered" -le 20000 ] || fail "$p: the frozen server held the desk beyond its deadline"
  sleep 2
  lap "$p: a frozen server"

  # The share taken away: nothing is written into the empty mount point.
  fresh
  "$desk" "$regA" store M 1 >/dev/null
  rm -f "$work/flag"
  "$desk" "$regA" store-when GONE "$work/flag" >"$work/a.out" &
  local open=$!
  sleep 1
  fusermount -u -z "$mountA"  # (lazily: a desk that maps the register keeps the mount busy)
  touch "$work/flag"
  wait $open
  say "$p: share unmounted: '$(tr '\n' ' ' <"$work/a.out")'"
  grep -q 'cannot be found\|cannot be reached' "$work/a.out" || fail "$p: a vanished share gave no error with its cause"
  [ -z "$(ls -A "$mountA")" ] || fail "$p: something was written into the empty mount point: $(ls -A "$mountA")"
  remount_a
  lap "$p: the share taken away"
}

for p in "${protocols[@]}"; do
  case $p in
    smb) start_smb || { fail "smb: the server or its clients did not start"; continue; } ;;
    sftp) start_sftp || { fail "sftp: the server or its clients did not start"; continue; } ;;
  esac
  lap "$p: server and clients started"
  # CORV_SHARE_ONLY=turns: only the cases of desks taking turns; =window: only
  # corvman's window on a server that stops answering (on each protocol named);
  # =slow: only the desks on a slow link (SMB); =starts: only the desks and
  # corvman started while another desk replaces the register.
  if [ "${CORV_SHARE_ONLY:-}" = window ]; then run_window_cases "$p"; continue; fi
  if [ "${CORV_SHARE_ONLY:-}" = starts ]; then run_start_cases "$p"; continue; fi
  if [ "${CORV_SHARE_ONLY:-}" = bench ]; then run_store_bench "$p"; continue; fi
  if [ "${CORV_SHARE_ONLY:-}" = slow ]; then run_slow_link_cases "$p"; continue; fi
  if [ "${CORV_SHARE_ONLY:-}" = wine ]; then run_wine_cases "$p"; continue; fi
  if [ "${CORV_SHARE_ONLY:-}" != turns ]; then
    run_cases "$p"
    run_start_cases "$p"
  fi
  run_turn_cases "$p"
  [ "${CORV_SHARE_ONLY:-}" = turns ] && continue
  run_slow_link_cases "$p"
  # corvman's window cases on one protocol: what they catch is the program's
  # (a thread that waits on a FUSE client, of either kind); SFTP's client
  # never gives a request up while its server is stopped, so the wait lasts
  # as long as the case. (Under Wine, corvman.exe's run on the SMB share.)
  [ "$p" = "${CORV_SHARE_WINDOW_ON:-sftp}" ] && run_window_cases "$p"
done
say "share test stages:"
printf '%s\n' "${laps[@]}"
printf '%7s s  %s\n' "$(seconds_since "$started_ns")" "in all"
if [ $failures -eq 0 ]; then say "share tests: all cases passed"; else say "share tests: $failures failures"; fi
[ $failures -eq 0 ]
