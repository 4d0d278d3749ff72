#!/usr/bin/env bash
# Time from starting `quorel --config DOC` until the options window is shown,
# with 10 and with 2,000 style files (half PDF, half HTML) in a scratch
# installation folder: median of $RUNS runs (default 7) under a private Xvfb.
# Goal: under 0.5 s with 2,000 styles. COUNTS="10 500 2000" measures other sizes.
# The document is empty, so the window previews the shipped sample; the
# preview starts once the window is up and is not waited for here.
#
# Then the previews (bench/preview_bench, each run a fresh process): rst2pdf
# on the sample run alone vs. the same conversion as a PDF preview until its
# page is drawn (goal: at most 0.2 s more), and the web view's start-up time
# and memory (this process's growth, and its WebKit processes' proportional
# set size).
#
#   bench/window.sh              uses build/ (or $QUOREL_BUILD_DIR), built beforehand
set -euo pipefail
. "$(dirname "$0")/common.sh"
runs=${RUNS:-7}
bench_needs stage/quorel bench/preview_bench
bench_own_display "$@"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# An installation folder holding `count` style files besides the shipped ones.
make_installation() {
  local folder=$1 count=$2
  mkdir -p "$folder"
  cp "$build/stage/quorel" "$build/stage/quorel-window.so" "$build/stage/quorel-webview.so" "$folder/"
  cp -r "$build/stage/styles" "$build/stage/samples" "$folder/"
  local shipped pdf html
  shipped=$(find "$folder/styles" -name '*.json' -o -name '*.css' | wc -l)
  pdf=$(<"$folder/styles/pdf/default.json")
  html=$(<"$folder/styles/html/html4css1.css")
  for i in $(seq 1 $(( (count - shipped) / 2 ))); do
    printf '%s\n' "$pdf" >"$folder/styles/pdf/extra-$i.json"
    printf '%s\n' "$html" >"$folder/styles/html/extra-$i.css"
  done
}

echo "styles  median_ms  min_ms  max_ms  cpu_ms  (start of 'quorel --config' until its window is visible; $runs runs)"
for count in ${COUNTS:-10 2000}; do
  folder=$scratch/install-$count
  make_installation "$folder" "$count"
  : >"$scratch/doc.rst"
  python3 - "$folder/quorel" "$scratch/doc.rst" "$runs" "$count" <<'EOF'
import os
import statistics
import subprocess
import sys
import time

quorel, document, runs, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]


def cpu_ms(pid):
    """Processor time the process has used so far: user and system ticks."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def visible():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quorel$"],
                           capture_output=True, text=True, timeout=10)
    return found.stdout.split()


times, cpu = [], []
for _ in range(runs):
    start = time.monotonic()
    window = subprocess.Popen([quorel, "--config", document],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = start + 30
        while not visible():
            if time.monotonic() > deadline or window.poll() is not None:
                sys.exit(f"window.sh: no window with {count} styles")
            time.sleep(0.005)
        times.append((time.monotonic() - start) * 1000)
        cpu.append(cpu_ms(window.pid))
    finally:
        window.terminate()
        window.wait(timeout=10)
print(f"{count:>6}  {statistics.median(times):9.0f}  {min(times):6.0f}  {max(times):6.0f}  "
      f"{statistics.median(cpu):6.0f}")
EOF
done

echo
echo "PDF preview of the sample vs. rst2pdf alone, and the web view ($runs runs, medians)"
PYTHONPATH="$root/bench" python3 - "$build/bench/preview_bench" "$build/stage" "$root/samples/sample.rst" "$runs" <<'EOF'
import statistics
import sys

from bench_runs import rows_of_runs

bench, installation, document, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
rows = rows_of_runs([bench, installation, document], runs, timeout=180)
alone, preview, web, own, children, render = (statistics.median(column) for column in zip(*rows))
extra = statistics.median(row[1] - row[0] for row in rows)
print(f"rst2pdf alone      {alone:6.0f} ms")
print(f"PDF preview        {preview:6.0f} ms  (until drawn; per run preview minus alone: median {extra:+.0f} ms)")
print(f"  of which reading the PDF and drawing its page: {render:.0f} ms")
print(f"web view start-up  {web:6.0f} ms  (created until the converted page has loaded)")
print(f"web view memory    {own / 1024:6.1f} MiB in Quorel's process + {children / 1024:.1f} MiB in WebKit's processes (PSS)")
EOF
