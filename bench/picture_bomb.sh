#!/usr/bin/env bash
# The options window on a document whose picture claims far more pixels
# than it holds: a JPEG of a few hundred bytes whose header says 13000 x
# 13000 (as a received picture bomb would), and a real picture just under
# the preview's bound, each beside a one-picture document, converted by the
# real rst2pdf. Prints, per case, the window's peak memory (VmHWM) while the
# PDF page shows and is zoomed in three times, and how long Escape then took
# to end the window.
#
#   bench/picture_bomb.sh        uses build/ (or $QUOREL_BUILD_DIR), built beforehand
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_needs stage/quorel
bench_own_display "$@"

scratch=$(mktemp -d)
window=""
trap '[ -n "$window" ] && kill -9 "$window" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/install" "$scratch/tmp"
cp "$build/stage/quorel" "$build/stage/quorel-window.so" "$build/stage/quorel-webview.so" "$scratch/install/"
cp -r "$build/stage/styles" "$build/stage/samples" "$scratch/install/"

# A small JPEG whose frame header is made to claim `width` x `height`.
claimed_jpeg() {
  convert -size 64x64 xc:red "$scratch/small.jpg"
  python3 - "$scratch/small.jpg" "$1" "$2" "$3" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.index(b"\xff\xc0")
struct.pack_into(">HH", data, at + 5, int(sys.argv[4]), int(sys.argv[3]))
open(sys.argv[2], "wb").write(data)
PY
}

kib_field() { awk -v key="$2" '$1 == key { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

printf '%-34s %12s %10s\n' "picture" "peak (MiB)" "Escape (ms)"
for case in "13000 x 13000 (169 Mpx), 0.3 KB" "7000 x 5000 (35 Mpx), 0.3 KB"; do
  if [ "${case%% *}" = 13000 ]; then
    claimed_jpeg "$scratch/picture.jpg" 13000 13000
  else
    claimed_jpeg "$scratch/picture.jpg" 7000 5000
  fi
  printf 'Picture\n=======\n\n.. image:: picture.jpg\n   :width: 8cm\n' >"$scratch/doc.rst"
  TMPDIR="$scratch/tmp" "$scratch/install/quorel" --config "$scratch/doc.rst" >/dev/null 2>&1 &
  window=$!
  peak=0
  id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name '^Quorel$' 2>/dev/null | head -1) && [ -n "$id" ] && break
    sleep 0.1
  done
  for step in $(seq 75); do
    sleep 0.2
    now=$(kib_field "$window" VmHWM:)
    [ -n "$now" ] && [ "$now" -gt "$peak" ] && peak=$now
    # Three zooms once the conversion has had its time.
    if [ "$step" = 40 ] || [ "$step" = 50 ] || [ "$step" = 60 ]; then
      eval "$(xdotool getwindowgeometry --shell "$id")"
      xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1 key ctrl+plus 2>/dev/null || true
    fi
  done
  start=$(date +%s%N)
  xdotool windowfocus --sync "$id" key Escape 2>/dev/null || true
  while kill -0 "$window" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$window/stat" 2>/dev/null)" != Z ]; do
    now=$(kib_field "$window" VmHWM:)
    [ -n "$now" ] && [ "$now" -gt "$peak" ] && peak=$now
    sleep 0.01
  done
  escape=$((($(date +%s%N) - start) / 1000000))
  wait "$window" || true
  window=""
  printf '%-34s %12d %10d\n' "$case" $((peak / 1024)) "$escape"
done
