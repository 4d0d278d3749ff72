#!/usr/bin/env bash
# Installs Quorel for the current user; never needs root.
#
#   scripts/install.sh [--no-build]
#
# Quorel keeps config.xml beside its executable, so the installation folder
# must belong to its user: by default $HOME/.local/lib/quorel (or
# $QUOREL_PREFIX). The executable is linked into $HOME/.local/bin, and the
# desktop entry, icon, manual page and bash completion go under
# ${XDG_DATA_HOME:-$HOME/.local/share}.
# Builds first into build/ (or $QUOREL_BUILD_DIR) unless --no-build is given,
# in which case that build must already hold the executable. Running it again
# updates the installation and keeps config.xml and any styles added by hand.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUOREL_BUILD_DIR:-$root/build}
prefix=${QUOREL_PREFIX:-$HOME/.local/lib/quorel}
bin_dir=$HOME/.local/bin
data_dir=${XDG_DATA_HOME:-$HOME/.local/share}
manifest=$prefix/.installed-files

case "${1:-}" in
  "") "$root/scripts/build.sh" -DQUOREL_TESTS=OFF -DQUOREL_BENCH=OFF ;;
  --no-build)
    if [ ! -x "$build/stage/quorel" ]; then
      echo "install: no built executable in $build/stage; run without --no-build" >&2
      exit 1
    fi
    ;;
  *) echo "usage: $0 [--no-build]" >&2; exit 2 ;;
esac

# The desktop entry's Exec key quotes an argument with anything beyond plain
# path characters, escaping as the entry format asks.
desktop_exec_word() {
  local word=$1
  if [[ $word =~ ^[A-Za-z0-9_./+,@:=-]+$ ]]; then
    printf '%s' "$word"
    return
  fi
  word=${word//\\/\\\\}
  word=${word//\"/\\\"}
  word=${word//\`/\\\`}
  word=${word//\$/\\\$}
  word=${word//%/%%}
  # The whole value is a string, where each backslash is written twice.
  word=${word//\\/\\\\}
  printf '"%s"' "$word"
}

cmake --install "$build" --prefix "$prefix" >/dev/null
# CMake lists what it installed, one path a line, in the build folder.
mapfile -t installed <"$build/install_manifest.txt"
installed=("${installed[@]//\/.\//\/}")

mkdir -p "$bin_dir"
ln -sfn "$prefix/quorel" "$bin_dir/quorel"
installed+=("$bin_dir/quorel")

applications=$data_dir/applications
mkdir -p "$applications"
exec_word=$(desktop_exec_word "$prefix/quorel")
while IFS= read -r line; do
  if [[ $line == Exec=quorel* ]]; then
    line="Exec=$exec_word${line#Exec=quorel}"
  fi
  printf '%s\n' "$line"
done <"$root/desktop/quorel.desktop" >"$applications/quorel.desktop"
chmod 644 "$applications/quorel.desktop"
installed+=("$applications/quorel.desktop")

icon=$data_dir/icons/hicolor/scalable/apps/quorel.svg
install -D -m 644 "$root/desktop/quorel.svg" "$icon"
installed+=("$icon")

man_page=$data_dir/man/man1/quorel.1
install -D -m 644 "$root/man/quorel.1" "$man_page"
installed+=("$man_page")

# bash-completion looks here for a command's completion when it is first completed.
completion=$data_dir/bash-completion/completions/quorel
install -D -m 644 "$root/completion/quorel" "$completion"
installed+=("$completion")

# Files an earlier version installed stay listed, so that uninstall still finds them.
if [ -f "$manifest" ]; then
  mapfile -t -O "${#installed[@]}" installed <"$manifest"
fi
printf '%s\n' "${installed[@]}" | sort -u >"$manifest.new"
mv "$manifest.new" "$manifest"

if command -v update-desktop-database >/dev/null; then
  update-desktop-database -q "$applications" || true
fi
# A user icon theme folder usually has no cache; then a newer folder time is
# what tells the icon loaders to look again.
hicolor=$data_dir/icons/hicolor
if [ -f "$hicolor/icon-theme.cache" ] && command -v gtk-update-icon-cache >/dev/null; then
  gtk-update-icon-cache -q -t -f "$hicolor" || true
else
  touch "$hicolor"
fi

echo "Quorel installed in $prefix"
echo "  command:       $bin_dir/quorel"
echo "  desktop entry: $applications/quorel.desktop"
echo "  manual page:   $man_page"
echo "  completion:    $completion"
case ":$PATH:" in
  *":$bin_dir:"*) ;;
  *) echo "Note: $bin_dir is not on PATH; add it, or log in again (Debian's ~/.profile adds it when it exists)." ;;
esac
