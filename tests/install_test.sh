#!/bin/sh
# cmake --install lays out one folder; its desktop script adds a menu entry and
# an icon for the user and removes them again.
# usage: install_test.sh <build dir>
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/Corv Apps"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/corvman bin/corvmsg bin/corvhelp Help/Orrin.chm share/corvman.svg desktop-integration.sh; do
  [ -e "$prefix/$f" ] || { echo "missing $f"; exit 1; }
done
[ -x "$prefix/bin/corvman" ] && [ -x "$prefix/bin/corvmsg" ] && [ -x "$prefix/bin/corvhelp" ]

export XDG_DATA_HOME="$work/data"
"$prefix/desktop-integration.sh" install
entry="$XDG_DATA_HOME/applications/corvman.desktop"
grep -qx "Exec=\"$prefix/bin/corvman\"" "$entry" || { cat "$entry"; exit 1; }
grep -qx "Icon=corvman" "$entry"
cmp "$prefix/share/corvman.svg" "$XDG_DATA_HOME/icons/hicolor/scalable/apps/corvman.svg"
if command -v desktop-file-validate >/dev/null 2>&1; then desktop-file-validate "$entry"; fi
"$prefix/desktop-integration.sh" remove
[ ! -e "$entry" ] && [ ! -e "$XDG_DATA_HOME/icons/hicolor/scalable/apps/corvman.svg" ]
echo "install layout and desktop entry ok"
