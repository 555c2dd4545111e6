#!/usr/bin/env bash
# Print under Wine through the system's print dialog: a CUPS queue that writes
# PDF files (cups-pdf), chosen in the dialog that Print shows; the PDF read back
# holds every line of the register file, in order, over several pages.
# usage: print_test.sh CORVMAN_EXE
source "$(dirname "$0")/lib.sh"
command -v cupsd >/dev/null && [ -e /usr/lib/cups/backend/cups-pdf ] || fail "cups and printer-driver-cups-pdf are needed"

# A print server of the test's own, unless one runs already; the PDF queue as
# the machine's default printer.
cups_runs() { lpstat -r 2>/dev/null | grep -q 'is running'; }
if ! cups_runs; then
  cupsd -f &
  pids+=($!)
  wait_until 100 cups_runs || fail "cupsd did not start"
fi
lpadmin -p PDF -v cups-pdf:/ -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>>"$work/cups.log" || fail "the PDF queue could not be made"
lpadmin -d PDF
out=$(getent passwd "$(id -un)" | cut -d: -f6)/PDF
mkdir -p "$out"
ls "$out" >"$work/pdf.before"

install_copy "$1" "$work/a"
register=$work/a/LOG/REGLIST.CSV
{
  words=$(for i in $(seq 60); do printf 'word%d ' "$i"; done)
  printf '"LONG","01/01/2026","KEY-L","Standard","","%send"\r\n' "$words"
  for i in $(seq 300); do
    printf '"ID%d","01/01/2026","KEY-%d","Professional","user%d@example.com","note %d"\r\n' "$i" "$i" "$i" "$i"
  done
} >"$register"
start_corvman "$work/a"

focus_main
step key alt+f
step key p
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Print$' | head -n 1) || fail "no print dialog"
sleep 1
step key Return

pdf=
for _ in $(seq 600); do
  pdf=$(ls "$out" | grep -v -x -F -f "$work/pdf.before" | grep '\.pdf$' | head -n 1 || true)
  # cups-pdf writes the file in one go once the job is done; let it settle.
  [ -n "$pdf" ] && sleep 1 && break
  sleep 0.1
done
[ -n "$pdf" ] || fail "no PDF came out of the print queue"
pdftotext -raw "$out/$pdf" "$work/printed.txt"
rm -f "$out/$pdf"
pages=$(tr -cd '\f' <"$work/printed.txt" | wc -c)
[ "$pages" -ge 3 ] || fail "$pages pages for 301 lines"

# Every line of the file, in order: the printed text holds them one after
# another once blanks and line breaks are gone.
python3 - "$register" "$work/printed.txt" <<'PY' || fail "the printout does not hold every line in order"
import re, sys
lines = open(sys.argv[1], encoding="cp1252").read().split("\r\n")
printed = re.sub(r"\s+", "", open(sys.argv[2], encoding="utf-8").read())
at = 0
for line in lines:
    wanted = re.sub(r"\s+", "", line)
    if not wanted:
        continue
    found = printed.find(wanted, at)
    if found < 0:
        sys.exit("missing or out of order: " + line)
    at = found + len(wanted)
PY
echo "Print through the system's dialog wrote all $(wc -l <"$register") lines on $pages pages"
