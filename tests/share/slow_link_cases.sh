# A desk on a slow link to the SMB server (a branch office over a VPN): a
# relay of this test (slow_link.py) holds every chunk 25 ms each way between
# one more smbnetfs client (desk C) and the server. Sourced by share_test.sh,
# whose server, helpers (desk, regB, share_dir, work, server_pids, mounts,
# say, fail, rows, has_row, fresh, wait_for, port_free, lap) and turn_cases.sh's
# wait_lock it uses. A store that moves, however slowly, lands; none is given
# up as a share that does not answer, nor is a desk's store that waits for it.
# That client writes about 70 KB a second over such a link: the program's
# write buffer (1 MB) takes some 15 s to go out in one write, during which no
# byte is handed to it. The desks give up a step after 10 s without movement
# (the program: 15 s, about as long as that write), so that a store judged by
# its bytes alone is given up on every try, while the store of a register of
# one such buffer (20,000 records) lands within some 40 s. (A load takes some
# 5 s over the link, the trial of the folder's renames among its steps.)
#   CORV_SHARE_SLOW_RECORDS   records of the register stored over it (default 20000)

start_slow_link() {  # on 127.0.0.1:4450, to smbd's 445; desk C's client through it
  local home=$work/smb/deskC
  port_free 4450 || return 1
  setsid python3 "$(dirname "${BASH_SOURCE[0]}")/slow_link.py" 4450 445 25 </dev/null >"$work/slow_link.out" 2>&1 &
  server_pids+=($!)
  wait_for 10 grep -q listening "$work/slow_link.out" || { say "the slow link did not start: $(cat "$work/slow_link.out")"; return 1; }
  mkdir -p "$home/.smb" "$home/mnt"
  printf 'auth "127.0.0.1" "corvdesk" "desk-secret"\n' >"$home/.smb/smbnetfs.conf"
  chmod 600 "$home/.smb/smbnetfs.conf"
  HOME=$home smbnetfs "$home/mnt" -o "config=$home/.smb/smbnetfs.conf" || return 1
  mounts+=("$home/mnt")
  # The server named with the link's port: the client connects there.
  wait_for 20 test -d "$home/mnt/127.0.0.1:4450/corv" || { say "desk C's mount through the slow link failed"; return 1; }
  regC=$home/mnt/127.0.0.1:4450/corv/REGLIST.CSV
  # Through the link, not past it to the server's own port.
  ls "${regC%/*}" >/dev/null
  grep -q '^carrying' "$work/slow_link.out" || { say "desk C's client does not reach the server through the slow link"; return 1; }
}

run_slow_link_cases() {
  local p=$1 records=${CORV_SHARE_SLOW_RECORDS:-20000} f slow stored=0 lost=0
  [ "$p" = smb ] || return 0
  if [ -z "${regC:-}" ]; then
    start_slow_link || { fail "$p: the slow link or its client did not start"; return; }
  fi
  lap "$p: the slow link and its client started"
  # The register made on the server's own disk: only the desks' stores cross the link.
  fresh
  "$desk" "$share_dir/REGLIST.CSV" fill "$records" >/dev/null
  # Desk C stores over the link; once it holds the lock, desk B (on the
  # server's port) stores too, and waits its turn behind a holder that moves slowly.
  export CORV_DESK_DEADLINE_MS=10000
  "$desk" "$regC" store SLOWC 1 >"$work/slowC.out" &
  slow=$!
  wait_lock || say "$p: (desk C's lock did not show within 30 s)"
  "$desk" "$regB" store SLOWB 1 >"$work/slowB.out"
  wait $slow
  unset CORV_DESK_DEADLINE_MS
  for f in C B; do
    if grep -q '^stored' "$work/slow$f.out"; then
      stored=$((stored + 1))
      has_row "SLOW${f}1" || lost=$((lost + 1))
    else
      fail "$p: desk $f's store of $records records (C over a slow link, B waiting for it) was refused: $(tr '\n' ' ' <"$work/slow$f.out")"
    fi
  done
  say "$p: desk C storing $records records ($(stat -c %s "$share_dir/REGLIST.CSV") bytes) over a link 25 ms each way, desk B after it: $stored stored (C: $(tr '\n' ' ' <"$work/slowC.out" | head -c 140); B: $(tr '\n' ' ' <"$work/slowB.out" | head -c 140)), $lost lost"
  [ $lost = 0 ] || fail "$p: $lost rows stored beside a slow link are not in the register"
  [ "$(rows)" = $((records + stored)) ] || fail "$p: $(rows) rows after $stored stores over a slow link on $records"
  lap "$p: a desk over a slow link, another waiting for it"
}
