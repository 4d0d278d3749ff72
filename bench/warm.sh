#!/usr/bin/env bash
# Converters kept loaded for the previews, against starting them for each
# preview, under a private Xvfb:
# - time from a style chosen, and from a save, until the new picture
#   (bench/warm_bench, each run a fresh process; cold and warm in turns,
#   $RUNS pairs, default 6; medians): the shipped sample and a 30-page
#   document (34 chapters: 30 pages in the default style, the first
#   preview's), for rst2pdf and rst2html. Goal: warm at most 0.5 of cold
#   for rst2pdf. The load average during the run is printed with them.
# - where an rst2pdf preview's processor time goes, cold, warm, and warm
#   with the fonts and style sheets parsed ahead (bench/warm_cpu.py).
# - the options window's memory once both pages' previews are done and the
#   kept converters have parsed ahead: Quorel's resident set, and the warm
#   converters' (resident and proportional: they share what they loaded
#   with their children).
#
# Run it at normal priority or above (nice -n -5) on an otherwise quiet
# machine: other work at nice 19 then leaves it both cores.
#
#   bench/warm.sh                uses build/ (or $QUOREL_BUILD_DIR), built beforehand
set -euo pipefail
. "$(dirname "$0")/common.sh"
runs=${RUNS:-6}
bench_needs stage/quorel bench/warm_bench
bench_own_display "$@"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# 34 chapters of prose, lists, code and tables: 30 pages in the default style.
python3 - "$scratch/long.rst" <<'PY'
import sys

parts = ["=================\nA Longer Document\n=================\n"]
for n in range(1, 35):
    title = f"Chapter {n}"
    parts.append(f"{title}\n{'=' * len(title)}\n")
    for p in range(4):
        parts.append(f"Paragraph {p + 1} of chapter {n}. " + "Words in *emphasis*, in **strong** type and in "
                     "``literal`` text fill this paragraph, with a sentence or two more to make it long. " * 3 + "\n")
    parts.append("* The first item of a list.\n* The second item, somewhat longer than the first.\n"
                 "* The third item.\n")
    parts.append("::\n\n    def chapter():\n        return %d\n" % n)
    parts.append("=====  =====  ======\nA      B      A or B\n=====  =====  ======\nFalse  False  False\n"
                 "True   False  True\nFalse  True   True\nTrue   True   True\n=====  =====  ======\n")
with open(sys.argv[1], "w") as out:
    out.write("\n".join(parts))
PY
rst2pdf -o "$scratch/long.pdf" -s "$build/stage/styles/pdf/default.json" "$scratch/long.rst" 2>/dev/null
pages=$(pdfinfo "$scratch/long.pdf" | awk '/^Pages:/ {print $2}')

echo "Style switch and save until the new picture: converter started each time (cold) vs kept loaded (warm)"
echo "($runs runs each, in turns; medians; the long document has $pages pages in the default style)"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
PYTHONPATH="$root/bench" python3 - "$build/bench/warm_bench" "$build/stage" "$root/samples/sample.rst" \
    "$scratch/long.rst" "$scratch" "$runs" <<'PY'
import shutil
import statistics
import sys

from bench_runs import rows_of_runs

bench, installation, sample, long_document, scratch, runs = sys.argv[1:7]
runs = int(runs)
steps = ("first preview", "style switch 1", "style switch 2", "save")
print(f"{'document':9} {'converter':9} {'step':15} {'cold_ms':>8} {'warm_ms':>8} {'warm/cold':>9}")
loads = []  # the 1-minute load average after each run


def load_average():
    with open("/proc/loadavg") as text:
        return float(text.read().split()[0])


for name, source in (("sample", sample), ("long", long_document)):
    for converter, fmt in (("rst2pdf", "pdf"), ("rst2html", "html")):
        rows = {"cold": [], "warm": []}
        for run in range(runs):
            # In turns, each first every other time: both meet the same load.
            for mode in (("cold", "warm") if run % 2 == 0 else ("warm", "cold")):
                document = f"{scratch}/doc-{mode}.rst"
                shutil.copy(source, document)
                rows[mode] += rows_of_runs([bench, installation, document, fmt, mode], 1, timeout=600)
                loads.append(load_average())
        for index, step in enumerate(steps):
            cold = statistics.median(row[index] for row in rows["cold"])
            warm = statistics.median(row[index] for row in rows["warm"])
            print(f"{name:9} {converter:9} {step:15} {cold:8.0f} {warm:8.0f} {warm / cold:9.2f}")
print(f"load average (1 min) after each run: {min(loads):.1f} to {max(loads):.1f}, median {statistics.median(loads):.1f}")
PY

echo
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/python3 "$root/bench/warm_cpu.py" "$build/stage/quorel-warm.py" "$build/stage/styles/pdf/default.json" "$runs" \
    "$root/samples/sample.rst" "$scratch/long.rst"

echo
echo "The options window's memory once both pages' previews are done, a save previewed (the sample)"
echo "and the kept converters idle again"
python3 - "$build/stage" "$scratch" <<'PY'
import os
import shutil
import subprocess
import sys
import time

stage, scratch = sys.argv[1], sys.argv[2]


def installation(name, warm):
    folder = os.path.join(scratch, name)
    os.makedirs(folder)
    for file in ("quorel", "quorel-window.so", "quorel-webview.so") + (("quorel-warm.py",) if warm else ()):
        shutil.copy2(os.path.join(stage, file), folder)
    for part in ("styles", "samples") + (("quorel-warm",) if warm else ()):
        shutil.copytree(os.path.join(stage, part), os.path.join(folder, part))
    return folder


def kib(pid, file, field):
    try:
        with open(f"/proc/{pid}/{file}") as text:
            for line in text:
                if line.startswith(field):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                if int(stat.read().rsplit(")", 1)[1].split()[1]) == pid:
                    found.append(int(entry))
        except (OSError, ValueError, IndexError):
            pass
    return found


def cpu(pid):
    """Its processor time so far, in clock ticks."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, ValueError, IndexError):
        return 0


def command(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as text:
            return text.read()
    except OSError:
        return b""


tmp = os.path.join(scratch, "tmp")
os.makedirs(tmp)
document = os.path.join(scratch, "memory.rst")
shutil.copy(os.path.join(stage, "samples", "sample.rst"), document)
for name, warm in (("cold", False), ("warm", True)):
    folder = installation(name, warm)
    window = subprocess.Popen([os.path.join(folder, "quorel"), "--config", document], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, env=dict(os.environ, TMPDIR=tmp))
    try:
        deadline = time.monotonic() + 180

        def done(*wanted):
            """The preview files `wanted` there, and no conversion running."""
            folders = [f for f in os.listdir(tmp) if f.startswith("quorel-preview-")]
            if not folders:
                return False
            files = os.listdir(os.path.join(tmp, folders[0]))
            busy = [c for c in children(window.pid) if b"quorel-warm.py" not in command(c)]
            helpers = [c for c in children(window.pid) if b"quorel-warm.py" in command(c)]
            busy += [g for h in helpers for g in children(h)]
            return all(file in files for file in wanted) and not busy

        def wait_for(*wanted):
            while not done(*wanted):
                if time.monotonic() > deadline or window.poll() is not None:
                    sys.exit("warm.sh: the window's previews never finished")
                time.sleep(0.2)
            time.sleep(1)

        # Both pages converted (the HTML page runs ahead once the PDF page
        # is done); then a save, which the PDF page previews again, through
        # its kept converter when there is one.
        wait_for("pdf-1.pdf", "html-1.html")
        with open(document + ".new", "w") as saved, open(os.path.join(stage, "samples", "sample.rst")) as sample:
            saved.write(sample.read() + "\nOne more sentence, saved.\n")
        os.replace(document + ".new", document)
        wait_for("pdf-2.pdf")
        helpers = [c for c in children(window.pid) if b"quorel-warm.py" in command(c)]
        # Until they have parsed ahead what they parse ahead.
        while True:
            spent = sum(cpu(h) for h in helpers)
            time.sleep(1)
            if sum(cpu(h) for h in helpers) == spent or time.monotonic() > deadline:
                break
        own = kib(window.pid, "status", "VmRSS:")
        helper_rss = sum(kib(h, "status", "VmRSS:") for h in helpers)
        helper_pss = sum(kib(h, "smaps_rollup", "Pss:") for h in helpers)
        line = f"{name}: quorel {own / 1024:.1f} MiB resident"
        if warm:
            line += (f"; {len(helpers)} warm converters {helper_rss / 1024:.1f} MiB resident "
                     f"({helper_pss / 1024:.1f} MiB proportional); together {(own + helper_rss) / 1024:.1f} MiB")
            for helper in helpers:
                converter = os.path.basename(command(helper).split(b"\0")[-2].decode())
                line += (f"\n  {converter}: {kib(helper, 'status', 'VmRSS:') / 1024:.1f} MiB resident, "
                         f"{kib(helper, 'smaps_rollup', 'Pss:') / 1024:.1f} MiB proportional")
        print(line)
    finally:
        window.terminate()
        window.wait(timeout=30)
PY
