#!/usr/bin/env bash
# The options window with a preview converter that floods its messages:
# stand-in rst2pdf and rst2html that write to stderr without end (`yes`), or
# write 1 GB and fail; and an rst2html that writes a 50 MB page, shown on
# the HTML page (the web view loads it by its address). Prints, per case, the window's peak memory (VmHWM),
# the most the private folder held while it ran, how many bytes the
# converter wrote, and how long Escape took to end the window.
#
#   bench/flood.sh               uses build/ (or $QUOREL_BUILD_DIR), built beforehand; SECONDS_FLOODING=n (default 10)
set -euo pipefail
. "$(dirname "$0")/common.sh"
flooding=${SECONDS_FLOODING:-10}
bench_needs stage/quorel
bench_own_display "$@"

scratch=$(mktemp -d)
window=""
trap '[ -n "$window" ] && kill -9 "$window" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/install" "$scratch/bin" "$scratch/tmp"
cp "$build/stage/quorel" "$build/stage/quorel-window.so" "$build/stage/quorel-webview.so" "$scratch/install/"
cp -r "$build/stage/styles" "$build/stage/samples" "$scratch/install/"
printf 'Title\n=====\n' >"$scratch/doc.rst"

# Counts what it writes, so that the figure says how much went through.
flood_converter() {
  local body=$1
  for name in rst2pdf rst2html; do
    printf '#!/bin/sh\n%s\n' "$body" >"$scratch/bin/$name"
    chmod +x "$scratch/bin/$name"
  done
}

kib_field() { awk -v key="$2" '$1 == key { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

printf '%-34s %12s %16s %14s %10s\n' "converter" "peak (MiB)" "folder max (KiB)" "written (MB)" "Escape (ms)"
for case in "never stops" "1 GB, then fails" "50 MB page"; do
  if [ "$case" = "never stops" ]; then
    flood_converter "yes 'a converter that never stops talking' | tee /dev/stderr | wc -c > \"$scratch/written\"; exit 1"
  elif [ "$case" = "1 GB, then fails" ]; then
    flood_converter "head -c 1000000000 /dev/zero | tr '\\\\0' x | tee /dev/stderr | wc -c > \"$scratch/written\"; exit 1"
  else
    # The output is the last argument; the PDF page fails at once.
    flood_converter 'case "$0" in *rst2pdf) exit 1;; esac
for output; do :; done
{ echo "<html><body>"; yes "<p>A paragraph of a very long page.</p>" | head -c 50000000; echo "</body></html>"; } >"$output"
wc -c <"$output" >'"\"$scratch/written\""'
exit 0'
  fi
  rm -f "$scratch/written"
  PATH="$scratch/bin:$PATH" TMPDIR="$scratch/tmp" "$scratch/install/quorel" --config "$scratch/doc.rst" \
    >/dev/null 2>&1 &
  window=$!
  folder_max=0
  peak=0
  if [ "$case" = "50 MB page" ]; then
    # The HTML page converts once the first page is drawn; show it.
    id=""
    for _ in $(seq 100); do
      id=$(xdotool search --onlyvisible --name '^Quorel$' 2>/dev/null | head -1) && [ -n "$id" ] && break
      sleep 0.1
    done
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove $((X + WIDTH * 3 / 4)) $((Y + 30)) click 1
  fi
  for _ in $(seq $((flooding * 5))); do
    sleep 0.2
    used=$(du -sk "$scratch/tmp" | cut -f1)
    [ "$used" -gt "$folder_max" ] && folder_max=$used
    now=$(kib_field "$window" VmHWM:)
    [ -n "$now" ] && [ "$now" -gt "$peak" ] && peak=$now
  done
  id=$(xdotool search --onlyvisible --name '^Quorel$' | head -1)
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
  # A converter still talking when the window ends is ended before it can count.
  written=$(cat "$scratch/written" 2>/dev/null || echo)
  printf '%-34s %12d %16d %14s %10d\n' "$case" $((peak / 1024)) "$folder_max" "${written:+$((written / 1000000))}" "$escape"
done
