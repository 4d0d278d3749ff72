#!/usr/bin/env bash
# The live preview and --watch, under a private Xvfb:
# - save to picture: bench/follow_bench (each run a fresh process, $RUNS
#   runs, default 5, medians): rst2pdf alone on the saved document vs. the
#   time from a save (renamed over the document) until the options window's
#   PDF preview has drawn the new picture. Goal: the converter's time plus
#   at most 150 ms.
# - memory: the options window's resident set after paging through a
#   300-page document to its end with Page Down, vs. a one-page document
#   (both converted by rst2pdf beforehand; a stand-in hands the window the
#   PDF, so that only the preview's drawing differs). Goal: within 50 MiB.
# - an idle `quorel --watch --pdf`: context switches and CPU time over
#   $IDLE_SECONDS (default 60) with nothing saved. Goal: no wake-ups.
#
#   bench/live.sh                uses build/ (or $QUOREL_BUILD_DIR), built beforehand
set -euo pipefail
. "$(dirname "$0")/common.sh"
runs=${RUNS:-5}
bench_needs stage/quorel bench/follow_bench
bench_own_display "$@"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "Save to picture in the PDF preview ($runs runs, medians)"
PYTHONPATH="$root/bench" python3 - "$build/bench/follow_bench" "$build/stage" "$scratch/follow.rst" "$runs" <<'PY'
import statistics
import sys

from bench_runs import rows_of_runs

bench, installation, document, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
rows = rows_of_runs([bench, installation, document], runs, timeout=300)
alone, followed = (statistics.median(column) for column in zip(*rows))
extra = statistics.median(row[1] - row[0] for row in rows)
print(f"rst2pdf alone          {alone:6.0f} ms")
print(f"save to new picture    {followed:6.0f} ms  (per run minus alone: median {extra:+.0f} ms, "
      f"of which 100 ms is the quiet time)")
PY

echo
echo "Window memory after paging through a document to its end"
python3 - "$build/stage" "$scratch" <<'PY'
import os
import shutil
import subprocess
import sys
import time

stage, scratch = sys.argv[1], sys.argv[2]
install = os.path.join(scratch, "install")
os.makedirs(install)
for name in ("quorel", "quorel-window.so", "quorel-webview.so"):
    shutil.copy2(os.path.join(stage, name), install)
for name in ("styles", "samples"):
    shutil.copytree(os.path.join(stage, name), os.path.join(install, name))
bin_folder = os.path.join(scratch, "bin")
os.makedirs(bin_folder)
with open(os.path.join(bin_folder, "rst2pdf"), "w") as stand_in:
    stand_in.write('#!/bin/sh\ncp "$QUOREL_BENCH_PDF" "$2"\n')
os.chmod(os.path.join(bin_folder, "rst2pdf"), 0o755)


def document(pages):
    path = os.path.join(scratch, f"doc-{pages}.rst")
    sections = []
    for page in range(1, pages + 1):
        sections.append(f"Section {page}\n{'=' * (8 + len(str(page)))}\n\n" + f"Words of section {page}. " * 40 + "\n")
    with open(path, "w") as out:
        out.write("\n.. raw:: pdf\n\n   PageBreak\n\n".join(sections))
    start = time.monotonic()
    subprocess.run(["rst2pdf", "-o", path + ".pdf", path], check=True, capture_output=True, timeout=900)
    return path, time.monotonic() - start


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=600)


def kib(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field):
                return int(line.split()[1])
    return 0


def measure(path, presses):
    env = dict(os.environ, PATH=bin_folder + os.pathsep + os.environ["PATH"], QUOREL_BENCH_PDF=path + ".pdf",
               TMPDIR=scratch)
    window = subprocess.Popen([os.path.join(install, "quorel"), "--config", path], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        found = []
        while not found and time.monotonic() < deadline:
            found = xdotool("search", "--onlyvisible", "--name", "^Quorel$").stdout.split()
            time.sleep(0.1)
        if not found:
            sys.exit("live.sh: no window")
        time.sleep(3)  # the preview converts and draws
        geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", found[0]).stdout.split())
        x, y, width = int(geometry["X"]), int(geometry["Y"]), int(geometry["WIDTH"])
        xdotool("mousemove", str(x + width // 2), str(y + 250), "click", "1")
        time.sleep(0.3)
        before = kib(window.pid, "VmRSS:")
        start = time.monotonic()
        xdotool("key", "--delay", "20", "--repeat", str(presses), "Page_Down")
        took = time.monotonic() - start
        time.sleep(1)
        return before, kib(window.pid, "VmRSS:"), kib(window.pid, "VmHWM:"), took
    finally:
        window.terminate()
        window.wait(timeout=10)


rows = {}
for pages, presses in ((1, 5), (300, 420)):
    path, converted = document(pages)
    print(f"{pages:>3}-page document: rst2pdf took {converted:.1f} s")
    rows[pages] = measure(path, presses)
print("pages  RSS before paging  RSS after  peak RSS  (MiB)  paging time")
for pages, (before, after, peak, took) in rows.items():
    print(f"{pages:>5}  {before / 1024:17.1f}  {after / 1024:9.1f}  {peak / 1024:8.1f}         {took:.1f} s")
print(f"300 pages minus 1 page, after paging: {(rows[300][1] - rows[1][1]) / 1024:+.1f} MiB "
      f"(peak {(rows[300][2] - rows[1][2]) / 1024:+.1f} MiB)")
PY

echo
seconds=${IDLE_SECONDS:-60}
echo "An idle quorel --watch --pdf over $seconds s"
python3 - "$build/stage/quorel" "$scratch" "$seconds" <<'PY'
import os
import subprocess
import sys
import time

quorel, scratch, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
bin_folder = os.path.join(scratch, "idle-bin")
os.makedirs(bin_folder)
with open(os.path.join(bin_folder, "rst2pdf"), "w") as stand_in:
    stand_in.write("#!/bin/sh\nexit 0\n")
os.chmod(os.path.join(bin_folder, "rst2pdf"), 0o755)
document = os.path.join(scratch, "idle.rst")
with open(document, "w") as out:
    out.write("Idle\n====\n")


def status(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as text:
        for line in text:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    with open(f"/proc/{pid}/stat") as stat:
        ticks = stat.read().rsplit(")", 1)[1].split()
    return (int(fields["voluntary_ctxt_switches"]), int(fields["nonvoluntary_ctxt_switches"]),
            (int(ticks[11]) + int(ticks[12])) * 1000 / os.sysconf("SC_CLK_TCK"))


env = dict(os.environ, PATH=bin_folder + os.pathsep + os.environ["PATH"])
env.pop("DISPLAY", None)
watch = subprocess.Popen([quorel, "--watch", "--pdf", document], env=env, stderr=subprocess.PIPE)
try:
    watch.stderr.readline()  # the first conversion's line
    time.sleep(1)
    before = status(watch.pid)
    time.sleep(seconds)
    after = status(watch.pid)
finally:
    watch.terminate()
    watch.wait(timeout=10)
    watch.stderr.close()
print(f"voluntary context switches {after[0] - before[0]}, involuntary {after[1] - before[1]}, "
      f"CPU {after[2] - before[2]:.0f} ms")
PY
