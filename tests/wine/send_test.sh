#!/usr/bin/env bash
# Send under Wine, over the system's own DDE, to a plain messenger server of
# another vendor: the License Key arrives byte for byte as the register holds
# it (here in the code page), with its NUL; when nobody answers, the program
# beside corvman.exe is started minimised and not activated, and gets the key;
# with nothing to start, the error box. corvmsg.exe, our messenger, serves the
# same conversation for any client and puts the key on the clipboard.
# usage: send_test.sh CORVMAN_EXE DDE_PEER_SERVER_EXE CORVMSG_EXE DDE_PEER_CLIENT_EXE
source "$(dirname "$0")/lib.sh"
server=$2
# A register in the code page: the key holds 0xC9, a capital E with an acute.
register_line='"ID1","01/01/2026","K\311Y-1","Professional","user1@example.com","note 1"\r\n'
key='K\311Y-1\0'
# received FILE BYTES: FILE holds exactly BYTES (printf's escapes).
received() { [ -s "$1" ] && [ "$(od -An -tx1 <"$1")" = "$(printf "$2" | od -An -tx1)" ]; }

echo "-- a messenger server already runs, elsewhere"
install_copy "$1" "$work/a"
printf "$register_line" >"$work/a/LOG/REGLIST.CSV"
mkdir -p "$work/elsewhere"
wine "$server" CorvMsg DdeServerConvTmkey "$(winepath -w "$work/elsewhere/received")" >>"$work/wine.log" 2>&1 &
pids+=($!)
wait_until 100 test -e "$work/elsewhere/received.ready" || fail "the plain server did not start"
start_corvman "$work/a"
find_and_show id1
step key ctrl+n
wait_until 50 received "$work/elsewhere/received" "$key" || { od -c "$work/elsewhere/received" || true; fail "the server did not get the key as the register holds it"; }
[ -z "$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null)" ] || fail "an error box came although the server answered"
# A second Send goes over the conversation that stands.
step key ctrl+n
wait_until 50 received "$work/elsewhere/received" "$key$key" || fail "the second Send did not arrive"
kill "${pids[1]}" "${pids[0]}" 2>/dev/null || true
sleep 1

echo "-- nobody answers: the messenger beside the program is started and gets the key"
install_copy "$1" "$work/b"
printf "$register_line" >"$work/b/LOG/REGLIST.CSV"
cp "$server" "$work/b/bin/CorvMsg.Exe"
export DDE_PEER_OUT
DDE_PEER_OUT=$(winepath -w "$work/b/received")
start_corvman "$work/b"
find_and_show id1
step key ctrl+n
wait_until 100 received "$work/b/received" "$key" || fail "the started messenger did not get the key"
# 7: minimised and not activated.
[ "$(cat "$work/b/received.ready")" = 7 ] || fail "the messenger was started with show command $(cat "$work/b/received.ready")"
kill "${pids[2]}" 2>/dev/null || true
end_programs 'CorvMsg\.Exe'
sleep 1

echo "-- nothing to start: the error box"
install_copy "$1" "$work/c"
printf "$register_line" >"$work/c/LOG/REGLIST.CSV"
start_corvman "$work/c"
find_and_show id1
step key ctrl+n
timeout 10 xdotool search --sync --onlyvisible --name '^Error$' >/dev/null || fail "no error box without a messenger"
step key Escape
kill "${pids[3]}" 2>/dev/null || true

echo "-- corvmsg.exe takes the key from any client and puts it on the clipboard"
mkdir -p "$work/m"
cp "$3" "$work/m/corvmsg.exe"
wine "$work/m/corvmsg.exe" >>"$work/wine.log" 2>&1 &
pids+=($!)
timeout 30 xdotool search --sync --name '^Corvane Messenger' >/dev/null || fail "corvmsg.exe did not start"
sleep 1
# The key in the code page (the client's arguments are in it): a capital E with an acute.
wine "$4" --service CorvMsg --expect-clipboard 'KEY-É' DdeServerConvTmkey 'KEY-É' | tee "$work/clip.out" ||
  fail "corvmsg.exe did not put the key on the clipboard"
echo "Send executed the License Key on the plain server, byte for byte; corvmsg.exe took it from a plain client"
