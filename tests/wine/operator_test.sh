#!/usr/bin/env bash
# corvman.exe as an operator uses it, from outside: an installed folder with a
# register, the program started under Wine, keys typed on the X display
# (xdotool), the register file read back. Runs where tools/test-windows.sh
# sets up the display and the Wine prefix.
# usage: operator_test.sh CORVMAN_EXE
source "$(dirname "$0")/lib.sh"
install_copy "$1" "$work"
register=$work/LOG/REGLIST.CSV
printf '"ID1","01/01/2026","KEY-1","Professional","user1@example.com","note 1"\r\n"ID2","02/01/2026","KEY-2","Professional","user2@example.com","note 2"\r\n' >"$register"
start_corvman "$work"
focus_main

# Find by the identifier typed in small letters, put the found row on the screen,
# replace its note (the search box's neighbour backwards), store and say Yes.
step key ctrl+f
step type --delay 60 id2
step key Return
step key Return
step key ctrl+f
step key shift+Tab
step type --delay 60 'paid by card'
step key ctrl+s
sleep 0.6
step key Return
wait_until 50 grep -q 'paid by card' "$register" || true  # what it holds is compared below

today=$(date +%d/%m/%Y)
expected=$(printf '"ID1","01/01/2026","KEY-1","Professional","user1@example.com","note 1"\r\n"ID2","%s","KEY-2","Professional","user2@example.com","paid by card"\r\n' "$today")
[ "$(cat "$register")" = "$expected" ] || { od -c "$register" | tail -5; fail "the register after the store is not what was typed"; }
# Written as it is written on every system: CR LF line ends, a settings file beside the program.
[ "$(tail -c 2 "$register" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the last line does not end in CR LF"
grep -q '^FileName=.*REGLIST.CSV' "$work/bin/CORVMAN.INI" || fail "the settings file does not name the register"
ls -A "$work/LOG" | grep -v -x -e REGLIST.CSV && fail "a temporary or lock file was left"
echo "corvman.exe found, edited and stored the record typed at its keyboard"
