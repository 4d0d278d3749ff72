#!/usr/bin/env bash
# Runs a Windows executable under wine64 and ends with its exit status.
# CMake uses it as the emulator of cross-built tests.
#
#   WINEPREFIX           the wine folder to use, made on first use. Unset: a
#                        private one is made for this run and removed after it.
#   DISPLAY              used as it is; unset, the program gets a private
#                        Xvfb server for this run (tests/support/with_xvfb.py).
#   QUOREL_WINE_WAIT     1: wait for the prefix's background processes to end
#                        before returning (done anyway with a private Xvfb),
#                        for callers whose display ends after this run.
#   QUOREL_WINE_TIMEOUT  seconds before the program is ended (default 300).
#   WINEDEBUG            wine's own messages; silent unless set.
#
# On a timeout every process of the prefix is ended, and the run fails with
# status 124, so a test never hangs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$#" -lt 1 ]; then
  echo "usage: wine-run.sh program.exe [argument...]" >&2
  exit 2
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${QUOREL_WINE_IN_XVFB:-}" ]; then
  export QUOREL_WINE_IN_XVFB=1
  exec python3 "$root/tests/support/with_xvfb.py" "$0" "$@"
fi

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
# No prompt to install Mono or Gecko: neither is to be had here, and the
# prompt would wait for a click.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export WINEDEBUG=${WINEDEBUG:--all}
# wine reads Unix arguments, names and environment in the locale's
# character set; in the C locale "café" arrives as "cafC)".
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
  export LC_ALL=C.UTF-8
fi

private=""
if [ -z "${WINEPREFIX:-}" ]; then
  private=$(mktemp -d)
  export WINEPREFIX="$private/prefix"
fi
finish() {
  if [ -n "$private" ]; then
    "$root/scripts/wine-prefix.sh" remove "$WINEPREFIX"
    rm -rf "$private"
  elif [ -n "${QUOREL_WINE_IN_XVFB:-}" ] || [ "${QUOREL_WINE_WAIT:-}" = 1 ]; then
    # The prefix's own background processes hold the display that ends
    # with this run: let them finish first.
    timeout 60 "$wineserver" -w 2>/dev/null || "$wineserver" -k 2>/dev/null || true
  fi
}
trap finish EXIT

status=0
timeout --kill-after=10 "${QUOREL_WINE_TIMEOUT:-300}" "$wine" "$@" || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "wine-run: $1 did not finish within ${QUOREL_WINE_TIMEOUT:-300} s; ending the prefix's processes" >&2
  "$wineserver" -k 2>/dev/null || true
  status=124
fi
exit "$status"
