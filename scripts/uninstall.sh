#!/usr/bin/env bash
# Removes what scripts/install.sh put in place for the current user.
#
#   scripts/uninstall.sh [--purge]
#
# The settings (config.xml, and config.xml.bad if one was kept) and styles
# added by hand stay in the installation folder unless --purge is given, which
# also clears them away after an earlier plain uninstall. Honours the same
# HOME, QUOREL_PREFIX and XDG_DATA_HOME as the install.
set -euo pipefail
prefix=${QUOREL_PREFIX:-$HOME/.local/lib/quorel}
data_dir=${XDG_DATA_HOME:-$HOME/.local/share}
manifest=$prefix/.installed-files

purge=false
case "${1:-}" in
  "") ;;
  --purge) purge=true ;;
  *) echo "usage: $0 [--purge]" >&2; exit 2 ;;
esac

installed=()
if [ -f "$manifest" ]; then
  mapfile -t installed <"$manifest"
elif ! $purge || { [ ! -f "$prefix/config.xml" ] && [ ! -d "$prefix/styles" ]; }; then
  echo "uninstall: no Quorel installation found in $prefix" >&2
  exit 1
fi

for path in ${installed[@]+"${installed[@]}"}; do
  # The link on PATH goes only while it still leads to this installation.
  if [ -L "$path" ] && [ "$(readlink "$path")" != "$prefix/quorel" ]; then
    continue
  fi
  rm -f "$path"
done
rm -f "$manifest"
# Compiled copies of the kept converter's parts, should a Python tool have
# left any (the kept converter itself writes none).
rm -rf "$prefix/quorel-warm/__pycache__"
if $purge; then
  # Website data a web view of Quorel's may have kept under its name.
  rm -rf "$data_dir/quorel" "${XDG_CACHE_HOME:-$HOME/.cache}/quorel"
fi
if $purge; then
  rm -f "$prefix/config.xml" "$prefix"/config.xml.bad* "$prefix/.config.xml.lock"
  rm -rf "$prefix/styles"
fi

# Folders the install created go too once they are empty, up to the prefix
# and the data folder themselves.
remove_empty_folders() {
  local folder=$1 stop=$2
  while [ "$folder" != "$stop" ] && [ "${folder#"$stop"/}" != "$folder" ] && rmdir "$folder" 2>/dev/null; do
    folder=$(dirname "$folder")
  done
}
for path in ${installed[@]+"${installed[@]}"}; do
  case "$path" in
    "$prefix"/*) remove_empty_folders "$(dirname "$path")" "$prefix" ;;
    "$data_dir"/*) remove_empty_folders "$(dirname "$path")" "$data_dir" ;;
  esac
done
rmdir "$prefix" 2>/dev/null || true

applications=$data_dir/applications
if [ -d "$applications" ] && command -v update-desktop-database >/dev/null; then
  update-desktop-database -q "$applications" || true
  # A cache that lists nothing any more was only there for Quorel.
  if [ "$(grep -c = "$applications/mimeinfo.cache" 2>/dev/null)" = 0 ]; then
    rm -f "$applications/mimeinfo.cache"
    remove_empty_folders "$applications" "$data_dir"
  fi
fi
hicolor=$data_dir/icons/hicolor
if [ -f "$hicolor/icon-theme.cache" ] && command -v gtk-update-icon-cache >/dev/null; then
  gtk-update-icon-cache -q -t -f "$hicolor" || true
fi

if [ -d "$prefix" ]; then
  echo "Quorel removed; kept in $prefix:"
  (cd "$prefix" && find . -type f | sed 's|^\./|  |')
else
  echo "Quorel removed."
fi
