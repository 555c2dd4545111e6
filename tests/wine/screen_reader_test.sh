#!/usr/bin/env bash
# corvman.exe as a screen reader reads it through the system's accessibility
# layer: a plain MSAA reader (msaa_reader.exe) names every field of the main
# window and of Options, and reads the status bar. Wine names an edit field by
# the label made just before it, as Windows does; what Wine does not carry out
# (names set as annotations, the list view's items) is not asked here.
# usage: screen_reader_test.sh CORVMAN_EXE MSAA_READER_EXE
source "$(dirname "$0")/lib.sh"
install_copy "$1" "$work"
for i in 1 2 3; do
  printf '"ID%s","01/01/2026","KEY-%s","Professional","user%s@example.com","note %s"\r\n' $i $i $i $i
done >"$work/LOG/REGLIST.CSV"
start_corvman "$work"
focus_main

read_window() { wine "$2" "$1" 2>/dev/null | tr -d '\r' >"$work/read.txt" || fail "the reader found no window $1"; }
expect() {
  grep -qxF "$1" "$work/read.txt" || { cat "$work/read.txt"; fail "the reader did not get: $1"; }
}

read_window "Corvane Manager" "$2"
expect 'Edit|text|Registration ID:'
expect 'Edit|text|License Key:'
expect 'Edit|text|Messages:'
expect 'Edit|text|Find Item:'
expect 'msctls_statusbar32|client| Registration List: 3 item(s)'

# The E-mail pane's field, once the pane is shown.
step key ctrl+F3
read_window "Corvane Manager" "$2"
expect 'Edit|text|E-mail Address:'

# Options: each field by its caption.
step key alt+t
step key o
wait_until 50 xdotool search --onlyvisible --name '^Options$' >/dev/null || fail "Options did not open"
sleep 0.5
read_window "Options" "$2"
expect 'Edit|text|File:'
expect 'Edit|text|Application:'
step key Escape
echo "every field read by its caption; the status bar read"
