#!/bin/sh
# Adds corvman to the current user's desktop menu, or removes it again.
#   desktop-integration.sh install | remove
# Run it from the installed folder; the entry points at this folder's bin/corvman.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
entry="$data/applications/corvman.desktop"
icon="$data/icons/hicolor/scalable/apps/corvman.svg"

# Desktop entries quote Exec arguments with double quotes and escape \ " ` $.
quote() { printf '"%s"' "$(printf '%s' "$1" | sed 's/[\\"`$]/\\\\&/g')"; }

case "${1:-}" in
install)
  mkdir -p "$(dirname "$entry")" "$(dirname "$icon")"
  cp "$here/share/corvman.svg" "$icon"
  cat > "$entry" <<ENTRY
[Desktop Entry]
Type=Application
Name=Corvane Manager
Comment=Keep the register of end users' registrations
Exec=$(quote "$here/bin/corvman")
Icon=corvman
Terminal=false
Categories=Office;
StartupWMClass=corvman
ENTRY
  ;;
remove)
  rm -f "$entry" "$icon"
  ;;
*)
  echo "usage: $0 install|remove" >&2
  exit 2
  ;;
esac
command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database -q "$data/applications" || true
command -v gtk-update-icon-cache >/dev/null 2>&1 && gtk-update-icon-cache -q -t "$data/icons/hicolor" || true
