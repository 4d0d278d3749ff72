#!/usr/bin/env bash
# Makes or removes a private wine folder (WINEPREFIX) for tests.
#
#   wine-prefix.sh make FOLDER     a new prefix, ready to run programs in;
#                                  prints how long that took
#   wine-prefix.sh remove FOLDER   ends every process of the prefix and removes
#                                  it, with the socket folder wineserver made
#                                  for it in TMPDIR
#
# Both run without a display of their own: make goes through wine-run.sh,
# which gives it a private Xvfb when DISPLAY is unset.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
wineserver=/usr/lib/wine/wineserver64

if [ "$#" -ne 2 ] || { [ "$1" != make ] && [ "$1" != remove ]; }; then
  echo "usage: wine-prefix.sh make|remove FOLDER" >&2
  exit 2
fi
action=$1
prefix=$(realpath -m "$2")
export WINEPREFIX="$prefix"

remove() {
  [ -d "$prefix" ] || return 0
  timeout 30 "$wineserver" -k 2>/dev/null || true
  timeout 30 "$wineserver" -w 2>/dev/null || true
  # Debian's wineserver keeps its socket in a folder of its own under TMPDIR
  # (or /tmp) and writes that folder's name into the prefix.
  if [ -f "$prefix/wineserver" ]; then
    local name
    name=$(cat "$prefix/wineserver")
    if [[ "$name" =~ ^wine-[A-Za-z0-9]+$ ]]; then
      rm -rf "${TMPDIR:-/tmp}/$name" "/tmp/$name"
    fi
  fi
  rm -rf "$prefix"
}

if [ "$action" = remove ]; then
  remove
  exit 0
fi

if [ -e "$prefix" ]; then
  echo "wine-prefix: $prefix exists already; remove it first" >&2
  exit 1
fi
mkdir -p "$(dirname "$prefix")"
start=$(date +%s%N)
if ! QUOREL_WINE_TIMEOUT=${QUOREL_WINE_TIMEOUT:-180} "$root/scripts/wine-run.sh" wineboot --init; then
  remove
  echo "wine-prefix: wineboot failed" >&2
  exit 1
fi
# wineboot returns before the services it started have settled.
timeout 60 "$wineserver" -w 2>/dev/null || true
end=$(date +%s%N)
awk -v p="$prefix" -v ns=$((end - start)) 'BEGIN { printf "wine-prefix: made %s in %.1f s\n", p, ns / 1e9 }'
