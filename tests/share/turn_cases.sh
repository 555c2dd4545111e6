# Desks taking turns at the writers' lock on a real share; sourced by
# share_test.sh, whose servers, mounts and helpers (desk, regA, regB,
# share_dir, work, say, fail, rows, has_row, fresh, leftovers, wait_for, lap,
# and window_cases.sh's ms and ended) it uses.
#   CORV_SHARE_BIG              records of the large register (default 1000000)
#   CORV_SHARE_REAL_TIME_ON     the protocol whose cases keep real time (default smb)
#   CORV_SHARE_TEAM             seconds the four desks store at random there (default 120)
#   CORV_SHARE_TEAM_SHORT       seconds they do on the other protocol (default 15)
#   CORV_SHARE_STALE_MS         the desks' stale time for a stopped holder on the other
#                               protocol (default 3000; given, on both protocols)
# CORV_SHARE_ONLY=turns runs only these cases, =bench only the figures of run_store_bench, =wine only
# the Windows desk cases.

stale_real_on=${CORV_SHARE_REAL_TIME_ON:-smb}

lock_there() { [ -d "$share_dir/.REGLIST.CSV.writing" ]; }
wait_lock() {  # a store of 100,000 records holds it for about a second: looked for often
  local i
  for i in $(seq 1 3000); do lock_there && return 0; sleep 0.01; done
  return 1
}
stored_ms() { sed -n 's/^stored after \([0-9]*\) ms.*/\1/p' "$1"; }
whole() { [ "$(tail -c 2 "$share_dir/REGLIST.CSV" | od -An -c | tr -d ' ')" = '\r\n' ]; }

# A holder stopped (SIGSTOP) while it holds the lock: the others wait while its
# mark stands still for the stale time (STALE ms, the desks' setting; empty:
# the program's own 30 s), then break it. Over SFTP they land; over SMB the
# stopped desk may hold the register open, and the server replaces no file a
# client holds open: the other desk is then told so (its change is kept), and
# lands once the stopped one goes on. The stopped desk, let go on, does not
# write over them: its store is made again on their file, or it is told.
stopped_holder() {  # stopped_holder PROTOCOL STALE
  local p=$1 stale_ms=${2:-30000} holder breaker start waited heldOpen=no
  fresh
  "$desk" "$regA" fill 100000 >/dev/null
  "$desk" "$regA" store FROZE 1 >"$work/a.out" &
  holder=$!
  wait_lock || fail "$p: the stopped desk's lock never showed"
  kill -STOP $holder
  start=$(ms)
  if [ -n "$2" ]; then
    CORV_DESK_LOCK_STALE_MS=$2 "$desk" "$regB" store BREAKER 1 >"$work/b.out" &
  else
    "$desk" "$regB" store BREAKER 1 >"$work/b.out" &
  fi
  breaker=$!
  # A lock never broken would hold the other desk for as long as the holder
  # is stopped: it is let go on a minute past the stale time at the latest.
  wait_for $((stale_ms / 1000 + 60)) ended $breaker || fail "$p: a stopped holder's lock was not broken $((stale_ms / 1000 + 60)) s after it stopped"
  waited=$(($(ms) - start))
  kill -CONT $holder
  wait $breaker
  wait $holder
  say "$p: a holder stopped with the lock (stale after $stale_ms ms): the other desk ended after $waited ms: $(tr '\n' ' ' <"$work/b.out" | head -c 200); the stopped one, let go on: $(tail -n 1 "$work/a.out" | head -c 140)"
  [ "$waited" -ge "$stale_ms" ] || fail "$p: a stopped holder's lock was broken after $waited ms, before its mark stood still $stale_ms ms"
  if ! grep -q '^stored' "$work/b.out"; then
    if [ "$p" = smb ] && grep -q 'holds the file open' "$work/b.out"; then
      heldOpen=yes
      "$desk" "$regB" store BREAKER 1 >"$work/b.out" || fail "$p: the store after the stopped desk went on failed: $(cat "$work/b.out")"
    else
      fail "$p: the store beside a stopped holder did not land: $(cat "$work/b.out")"
    fi
  fi
  if grep -q '^stored' "$work/a.out"; then
    has_row FROZE1 || fail "$p: the stopped desk said stored and its row is not there"
  else
    grep -q 'does not answer\|nothing was written' "$work/a.out" || fail "$p: the stopped desk's store ended without its cause: $(cat "$work/a.out")"
  fi
  has_row BREAKER1 && whole || fail "$p: the other desk's store is not in a whole register after the stopped desk went on"
  [ $heldOpen = no ] || say "$p: (the stopped desk held the register open: the other desk's store landed once it went on)"
}

run_turn_cases() {
  local p=$1 big=${CORV_SHARE_BIG:-1000000} team stale
  # Real time is kept where it is the point, on SMB only: four desks store at
  # random for 120 s (a rare fault of the share's client shows once in a few
  # hundred stores), and a stopped holder's lock is waited out for the
  # program's own 30 s. Over SFTP the same cases run for 15 s, and with a lock
  # taken for stale after 3 s.
  if [ "$p" = "$stale_real_on" ]; then
    team=${CORV_SHARE_TEAM:-120} stale=${CORV_SHARE_STALE_MS:-}
  else
    team=${CORV_SHARE_TEAM_SHORT:-15} stale=${CORV_SHARE_STALE_MS:-3000}
  fi

  # Two desks store at once on a large register: both land, one after waiting its turn.
  fresh
  "$desk" "$regA" fill "$big" >/dev/null
  ("$desk" "$regA" store TA 1 >"$work/a.out" & "$desk" "$regB" store TB 1 >"$work/b.out" & wait)
  for s in a:TA b:TB; do
    grep -q '^stored' "$work/${s%%:*}.out" || fail "$p: a store of two at once on $big records failed: $(cat "$work/${s%%:*}.out")"
    has_row "${s##*:}1" || fail "$p: the row ${s##*:}1 of two stores at once is not in the register"
  done
  grep -q '^Waiting for .* to finish storing' "$work/a.out" "$work/b.out" ||
    fail "$p: neither of two stores at once said it waited"
  say "$p: two desks at once on $big records: stores took $(stored_ms "$work/a.out") and $(stored_ms "$work/b.out") ms; $(grep -h '^Waiting' "$work/a.out" "$work/b.out" | head -1)"
  [ "$(rows)" = $((big + 2)) ] || fail "$p: $(rows) rows after two stores on $big, not $((big + 2))"
  lap "$p: two desks at once on $big records"

  # A holder killed while it holds the lock: the next desk breaks it at once
  # (its process is gone from this computer) and lands.
  fresh
  "$desk" "$regA" fill 100000 >/dev/null
  "$desk" "$regA" store KILLED 1 >"$work/a.out" &
  local holder=$!
  wait_lock || fail "$p: the killed desk's lock never showed"
  kill -9 $holder
  wait $holder 2>/dev/null
  local start=$SECONDS
  "$desk" "$regB" store AFTERKILL 1 >"$work/b.out" || fail "$p: the store after a killed holder failed: $(cat "$work/b.out")"
  say "$p: a holder killed with the lock: the next store took $(stored_ms "$work/b.out") ms"
  has_row AFTERKILL1 && whole || fail "$p: the store after the killed holder is not in a whole register"
  [ $((SECONDS - start)) -lt 30 ] || fail "$p: the next desk waited $((SECONDS - start)) s for a dead holder"
  [ -z "$(leftovers)" ] || fail "$p: left beside the register after the killed holder: $(leftovers | tr '\n' ' ')"
  lap "$p: a holder killed"

  # A holder stopped (SIGSTOP) while it holds the lock: see stopped_holder.
  if [ -n "$stale" ]; then
    stopped_holder "$p" "$stale"
    lap "$p: a holder stopped, its lock stale after $stale ms"
  fi
  if [ "$p" = "$stale_real_on" ]; then
    stopped_holder "$p" ""
    lap "$p: a holder stopped, its lock stale after the program's 30 s"
  fi

  # Four desks (two on each mount) store at random for a while.
  fresh
  "$desk" "$regA" fill 100000 >/dev/null
  local d end=$((SECONDS + team)) desks=()
  for d in 1 2 3 4; do
    (
      reg=$regA; [ $((d % 2)) = 0 ] && reg=$regB
      n=0
      while [ $SECONDS -lt $end ]; do
        n=$((n + 1))
        "$desk" "$reg" store "D$d-$n-" 1 >"$work/team$d.$n.out"
        sleep "0.$((RANDOM % 10))"
      done
    ) &
    desks+=($!)
  done
  wait "${desks[@]}"  # (the servers are this shell's children too)
  local stores=0 refused=0 lost=0 longest=0 ms f id
  for f in "$work"/team*.out; do
    stores=$((stores + 1))
    if grep -q '^stored' "$f"; then
      id=$(basename "$f" .out); id=${id#team}; id="D${id%%.*}-${id#*.}-1"
      has_row "$id" || lost=$((lost + 1))
      ms=$(stored_ms "$f"); [ "${ms:-0}" -gt $longest ] && longest=$ms
    else
      refused=$((refused + 1))
      say "$p: refused: $(cat "$f")"
    fi
  done
  say "$p: four desks storing at random for $team s: $stores stores, $refused refused, $lost lost; the longest store (with its wait) took $longest ms"
  [ $refused = 0 ] || fail "$p: $refused of $stores stores of four desks refused"
  [ $lost = 0 ] || fail "$p: $lost rows of four desks lost"
  [ "$(rows)" = $((100000 + stores)) ] || fail "$p: $(rows) rows after $stores stores on 100000"
  rm -f "$work"/team*.out
  lap "$p: four desks for $team s"
}

# The cost of a store on the share against one copy of the file through the
# same client (CORV_SHARE_ONLY=bench: figures only, nothing fails on them).
run_store_bench() {
  local p=$1 big=${CORV_SHARE_BIG:-1000000} round start copy store
  fresh
  "$desk" "$regA" fill "$big" >/dev/null
  for round in 1 2 3; do
    start=$(date +%s%N)
    cp "$regA" "$(dirname "$regA")/copy.csv"
    copy=$((($(date +%s%N) - start) / 1000000))
    rm -f "$(dirname "$regA")/copy.csv"
    "$desk" "$regA" store "BENCH$round-" 1 >"$work/a.out"
    grep -q "^stored" "$work/a.out" || say "$p bench: the store failed: $(tr "\n" " " <"$work/a.out")"
    store=$(stored_ms "$work/a.out")
    say "$p bench: $big records ($(stat -c %s "$share_dir/REGLIST.CSV") bytes): one copy ${copy} ms, one store ${store:-?} ms ($(awk -v s="${store:-0}" -v c="$copy" 'BEGIN { printf "%.2f", s / c }')x)"
  done
}

# A Windows desk (this program's Windows build under Wine, on desk A's mount)
# beside a Linux desk (on desk B's): the lock, its turns and the temporaries
# understood by both (CORV_SHARE_ONLY=wine, CORV_SHARE_WINE_DESK the desk's .exe).
run_wine_cases() {
  local p=$1 wdesk=${CORV_SHARE_WINE_DESK:-} r lost=0 refused=0 stored=0
  if [ -z "$wdesk" ] || ! command -v wine >/dev/null; then
    say "$p: the Windows desk cases need wine and CORV_SHARE_WINE_DESK"
    return
  fi
  # Wine shows the Linux file system as drive Z:.
  local wreg
  wreg="Z:$(printf '%s' "$regA" | tr / '\\')"
  windesk() { wine "$wdesk" "$wreg" "$@" 2>/dev/null | tr -d '\r'; }
  fresh
  windesk store W 3 >"$work/a.out"
  "$desk" "$regB" store L 3 >"$work/b.out"
  grep -q '^stored' "$work/a.out" || fail "$p: the Windows desk's store failed: $(cat "$work/a.out")"
  [ "$(rows)" = 6 ] || fail "$p: a Windows desk's and a Linux desk's rows: $(rows), not 6"
  (windesk store-same SAME 5 >"$work/a.out" & "$desk" "$regB" store-same SAME 5 >"$work/b.out" & wait)
  [ "$(grep -c '^"SAME",' "$share_dir/REGLIST.CSV")" = 1 ] || fail "$p: the same row stored by a Windows and a Linux desk is not one row"
  for r in $(seq 1 10); do
    (windesk store "WX$r-" 1 >"$work/a.out" & "$desk" "$regB" store "LY$r-" 1 >"$work/b.out" & wait)
    for s in a:WX b:LY; do
      if grep -q '^stored' "$work/${s%%:*}.out"; then
        stored=$((stored + 1))
        has_row "${s##*:}$r-1" || lost=$((lost + 1))
      else
        refused=$((refused + 1))
        say "$p: refused: $(cat "$work/${s%%:*}.out")"
      fi
    done
  done
  say "$p: a Windows desk under Wine and a Linux desk, 10 rounds at once: $stored stored, $refused refused, $lost lost; left beside the register: $(leftovers | wc -l)"
  [ $refused = 0 ] || fail "$p: $refused stores of a Windows and a Linux desk refused"
  [ $lost = 0 ] || fail "$p: $lost rows of a Windows and a Linux desk lost"
  [ -z "$(leftovers)" ] || fail "$p: left beside the register: $(leftovers | tr '\n' ' ') ($(cd "$share_dir" && ls -lad --full-time $(leftovers) | tr '\n' ' '))"
  lap "$p: a Windows desk and a Linux desk at once"
  # The Windows desk killed while it holds the lock: the Linux desk cannot
  # judge a Wine process by its id, so it waits for the lock's mark to stand
  # still (the desks' stale time, 5 s here: the program's own 30 s is waited
  # out by the SMB turns' cases), then breaks it and lands.
  fresh
  "$desk" "$regB" fill 100000 >/dev/null
  wine "$wdesk" "$wreg" store WKILLED 1 >/dev/null 2>&1 &
  local holder=$!
  if wait_lock; then
    kill -9 $holder 2>/dev/null  # (wine runs the program in the process it started as)
    wait $holder 2>/dev/null
    local start=$SECONDS
    CORV_DESK_LOCK_STALE_MS=5000 "$desk" "$regB" store AFTERWIN 1 >"$work/b.out"
    say "$p: the Windows desk killed with the lock: the Linux desk landed after $((SECONDS - start)) s: $(head -c 80 "$work/b.out")"
    grep -q '^stored' "$work/b.out" && has_row AFTERWIN1 && whole || fail "$p: the store after a killed Windows holder failed: $(cat "$work/b.out")"
  else
    fail "$p: the Windows desk's lock never showed"
    wait $holder 2>/dev/null
  fi
  # The other way round: a Linux desk killed with the lock, broken by the
  # Windows desk (through Wine's file calls) once its mark stood still.
  fresh
  "$desk" "$regB" fill 100000 >/dev/null
  "$desk" "$regB" store LKILLED 1 >/dev/null 2>&1 &
  holder=$!
  if wait_lock; then
    kill -9 $holder
    wait $holder 2>/dev/null
    local start=$SECONDS
    CORV_DESK_LOCK_STALE_MS=5000 windesk store AFTERLINUX 1 >"$work/a.out"  # (Wine hands the program the environment)
    say "$p: a Linux desk killed with the lock: the Windows desk landed after $((SECONDS - start)) s: $(head -c 80 "$work/a.out")"
    grep -q '^stored' "$work/a.out" && has_row AFTERLINUX1 && whole ||
      fail "$p: the Windows desk's store after a killed Linux holder failed: $(cat "$work/a.out")"
    "$desk" "$regB" store SWEEP 1 >/dev/null
    [ -z "$(leftovers)" ] || fail "$p: left beside the register after the killed Linux holder: $(cd "$share_dir" && ls -lad --full-time $(leftovers) | tr '\n' ' ')"
  else
    fail "$p: the Linux desk's lock never showed"
    wait $holder 2>/dev/null
  fi
  lap "$p: a killed holder broken across the two systems"
  # The program itself, built beside the desk.
  run_wine_window_cases "$p" "${wdesk%/*}/corvman.exe"
}
