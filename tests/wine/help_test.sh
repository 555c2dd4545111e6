#!/usr/bin/env bash
# Help under Wine through the system's viewer: F1 hands hh.exe exactly
# "mk:@MSITStore:<help file>::/<topic>.htm", Help > Contents the help file
# alone, and the viewer's window opens on the help file. The Registration
# Application set in the settings starts through the shell.
# usage: help_test.sh CORVMAN_EXE HELP_FILE
source "$(dirname "$0")/lib.sh"
install_copy "$1" "$work/a"
mkdir -p "$work/a/Help"
cp "$2" "$work/a/Help/Orrin.chm"
printf '"ID1","01/01/2026","KEY-1","Professional","user1@example.com","note 1"\r\n' >"$work/a/LOG/REGLIST.CSV"
help_file="$(winepath -w "$work/a/bin")\\..\\Help\\Orrin.chm"
# The Registration Application: the system's own Notepad.
printf '[RegistrationApp]\r\nFileName=C:\\windows\\notepad.exe\r\n' >"$work/a/bin/CORVMAN.INI"

# The command lines of the help viewers running now (Wine shows a process's
# Windows command line as its own).
viewers() { ps -eo args | grep -i '[h]h\.exe' || true; }
viewer_runs() { viewers | grep -qF -- "$1"; }
no_viewer() { [ -z "$(viewers)" ]; }
wait_for_viewer() {
  wait_until 100 viewer_runs "$1" && return 0
  echo "viewers running: $(viewers)" >&2
  return 1
}
close_viewers() {
  end_programs 'hh\.exe'
  wait_until 50 no_viewer || true
}

start_corvman "$work/a"
echo "-- F1 in the search box: the list's topic"
focus_main
step key ctrl+f
step key F1
wait_for_viewer "hh.exe mk:@MSITStore:$help_file::/Corvane Manager - Registration List.htm" ||
  fail "hh.exe was not handed the list's topic"
timeout 20 xdotool search --sync --onlyvisible --name 'Corvane Manager Help' >/dev/null || fail "no help viewer window"
close_viewers

echo "-- Help > Contents: the help file alone"
focus_main
step key alt+h
step key c
wait_for_viewer "hh.exe $help_file" || fail "hh.exe was not handed the help file"
viewers | grep -q 'MSITStore' && fail "Contents handed a topic address"
timeout 20 xdotool search --sync --onlyvisible --name 'Corvane Manager Help' >/dev/null || fail "no help viewer window"
close_viewers
echo "-- Tools > Registration Application"
focus_main
step key alt+t
step key r
timeout 20 xdotool search --sync --onlyvisible --name 'Notepad' >/dev/null || fail "the Registration Application did not start"
end_programs 'notepad\.exe'
echo "hh.exe opened the help file with the addresses corvman handed it; the Registration Application started"
