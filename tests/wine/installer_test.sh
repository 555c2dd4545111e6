#!/usr/bin/env bash
# The installer under Wine, as a user without administrator rights would run it:
# a silent install into the user's own programs folder with a Start-menu entry;
# the installed program started and a record stored at its keyboard; a silent
# uninstall that takes the program away and leaves the settings file and the
# register as they were. The portable .zip has the installed folder's shape.
# usage: installer_test.sh SETUP_EXE PORTABLE_ZIP
source "$(dirname "$0")/lib.sh"
setup=$1

echo "-- the portable folder"
cmake -E tar tf "$2" >"$work/zip.list" || fail "the portable .zip cannot be read"
for f in bin/corvman.exe bin/corvmsg.exe Help/Orrin.chm; do
  grep -q -x "[^/]*/$f" "$work/zip.list" || fail "the portable .zip lacks $f"
done
unix_path() { winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')"; }
folder="$(unix_path '%LOCALAPPDATA%')/Programs/Corvane Manager"
shortcut="$(unix_path '%APPDATA%')/Microsoft/Windows/Start Menu/Programs/Corvane Manager.lnk"
rm -rf "$folder"

echo "-- silent install"
wine "$setup" /S >>"$work/wine.log" 2>&1 || fail "the installer failed"
for f in bin/corvman.exe bin/corvmsg.exe Help/Orrin.chm Uninstall.exe; do
  [ -f "$folder/$f" ] || fail "the installer did not install $f"
done
[ -f "$shortcut" ] || fail "no Start-menu entry"

echo "-- the installed program stores a record"
mkdir -p "$folder/LOG"
register=$folder/LOG/REGLIST.CSV
printf '"ID1","01/01/2026","KEY-1","Professional","user1@example.com","note 1"\r\n' >"$register"
start_corvman "$folder"
find_and_show id1
step key ctrl+f
step key shift+Tab
step type --delay 60 'installed'
step key ctrl+s
sleep 0.6
step key Return
wait_until 50 grep -q '"ID1",.*"installed"' "$register" || fail "the installed program did not store the record"
step key alt+F4
ended() { ! kill -0 "$1" 2>/dev/null; }
wait_until 50 ended "${pids[0]}" || true
cp "$register" "$work/register.kept"
cp "$folder/bin/CORVMAN.INI" "$work/settings.kept"

echo "-- silent uninstall"
wine "$folder/Uninstall.exe" /S >>"$work/wine.log" 2>&1 || fail "the uninstaller failed"
# The uninstaller runs on from a copy of itself: wait for the program to go.
uninstalled() { [ ! -e "$folder/bin/corvman.exe" ] && [ ! -e "$folder/Uninstall.exe" ]; }
wait_until 300 uninstalled || true  # each file is checked below
sleep 1
for f in bin/corvman.exe bin/corvmsg.exe Help/Orrin.chm Uninstall.exe; do
  [ ! -e "$folder/$f" ] || fail "the uninstaller left $f"
done
[ ! -e "$shortcut" ] || fail "the uninstaller left the Start-menu entry"
cmp -s "$register" "$work/register.kept" || fail "the register is gone or changed after uninstalling"
cmp -s "$folder/bin/CORVMAN.INI" "$work/settings.kept" || fail "the settings file is gone or changed after uninstalling"
rm -rf "$folder"
echo "installed, stored a record, uninstalled: the register and the settings stayed"
