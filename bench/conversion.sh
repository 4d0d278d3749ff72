#!/usr/bin/env bash
# Prints what conversion mode costs, as medians of several runs:
#  (a) `quorel --pdf --html` on the sample document against running the same
#      two converters directly, and their ratio;
#  (b) the tool's own cost with stand-in converters that exit at once: wall
#      time and peak memory;
#  (c) the same with stderr on a terminal, where the converters write to it
#      themselves, against stderr in a file, where Quorel passes their
#      stderr on through a pipe.
# Uses the staged build in build/ (or $QUOREL_BUILD_DIR); RUNS sets the count.
set -euo pipefail
. "$(dirname "$0")/common.sh"
runs=${RUNS:-5}
bench_needs stage/quorel
for tool in rst2pdf rst2html /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "conversion.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A private installation, so that no config.xml of another run changes the styles.
mkdir -p "$work/install" "$work/docs" "$work/stand-ins"
cp "$build/stage/quorel" "$build/stage/quorel-window.so" "$work/install/"
# The staged styles: their fonts are built into the build folder.
cp -r "$build/stage/styles" "$work/install/"
cp "$root/samples/sample.rst" "$work/docs/"
quorel=$work/install/quorel
doc=$work/docs/sample.rst
styles=$work/install/styles
for name in rst2pdf rst2html; do
  printf '#!/bin/sh\nexit 0\n' >"$work/stand-ins/$name"
  chmod +x "$work/stand-ins/$name"
done

now() { date +%s%N; }
# Milliseconds the command takes, its output discarded.
wall_ms() {
  local start end
  start=$(now)
  "$@" >/dev/null 2>&1
  end=$(now)
  echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

converters_directly() {
  rst2pdf -o "$doc.pdf" -s "$styles/pdf/default.json" "$doc" &&
    rst2html --traceback -i utf-8 -o utf-8 --stylesheet "$styles/html/html4css1.css" \
      --template "$styles/html/template.txt" "$doc" "$doc.html"
}
through_quorel() { "$quorel" --pdf --html "$doc"; }
with_stand_ins() { PATH="$work/stand-ins:$PATH" "$quorel" --pdf --html "$doc"; }
stand_ins_alone() { "$work/stand-ins/rst2pdf" && "$work/stand-ins/rst2html"; }

# One warm-up of each, then alternate so that drift on a busy machine hits both alike.
converters_directly >/dev/null 2>&1
through_quorel >/dev/null 2>&1
: >"$work/direct" && : >"$work/quorel"
for _ in $(seq "$runs"); do
  wall_ms converters_directly >>"$work/direct"
  wall_ms through_quorel >>"$work/quorel"
done
direct=$(median <"$work/direct")
tool=$(median <"$work/quorel")

: >"$work/own" && : >"$work/alone" && : >"$work/rss" && : >"$work/cpu"
for _ in $(seq "$runs"); do
  wall_ms with_stand_ins >>"$work/own"
  wall_ms stand_ins_alone >>"$work/alone"
  PATH="$work/stand-ins:$PATH" /usr/bin/time -f "%M %U %S" -o "$work/time.out" "$quorel" --pdf --html "$doc"
  read -r kib user sys <"$work/time.out"
  echo "$kib" >>"$work/rss"
  awk -v u="$user" -v s="$sys" 'BEGIN {print (u + s) * 1000}' >>"$work/cpu"
done
own=$(median <"$work/own")
alone=$(median <"$work/alone")
rss_kib=$(median <"$work/rss")
cpu=$(median <"$work/cpu")

# (c) Each run in turn with stderr on a terminal and in a file; wall and CPU
# time (Quorel and its stand-ins) per run.
python3 - "$quorel" "$doc" "$work/stand-ins" "$runs" >"$work/terminal" <<'PY'
import os, pty, resource, statistics, subprocess, sys, time
quorel, doc, stand_ins, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
env["PATH"] = stand_ins + os.pathsep + env["PATH"]
controller, terminal = pty.openpty()
figures = {"terminal": ([], []), "file": ([], [])}
with open(os.path.join(os.path.dirname(doc), "stderr.log"), "wb") as log:
    for _ in range(runs + 1):
        for name, stderr in (("terminal", terminal), ("file", log)):
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            subprocess.run([quorel, "--pdf", "--html", doc], stdout=subprocess.DEVNULL, stderr=stderr, env=env,
                           check=True)
            wall = (time.perf_counter() - start) * 1000
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu = (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) * 1000
            if _ > 0:  # the first round warms up
                figures[name][0].append(wall)
                figures[name][1].append(cpu)
for name, (wall, cpu) in figures.items():
    print(name, round(statistics.median(wall), 1), round(statistics.median(cpu), 1))
PY
read -r _ terminal_wall terminal_cpu < <(grep '^terminal ' "$work/terminal")
read -r _ file_wall file_cpu < <(grep '^file ' "$work/terminal")

echo "Median of $runs runs; $(nproc) cores, load average $(cut -d" " -f1-3 /proc/loadavg)"
echo "(a) sample document to PDF and HTML"
printf '    converters directly:   %6d ms\n' "$direct"
printf '    quorel --pdf --html:   %6d ms\n' "$tool"
awk -v t="$tool" -v d="$direct" 'BEGIN {printf "    ratio quorel/direct:   %6.3f   (goal: at most 1.03)\n", t / d}'
echo "(b) quorel's own cost, stand-in converters that exit at once"
printf '    wall time:             %6d ms\n' "$own"
printf '    of which stand-ins:    %6d ms   (the two run alone)\n' "$alone"
printf '    own cost:              %6d ms   (goal: at most 15 ms)\n' "$((own - alone))"
printf '    CPU time (user+sys):   %6d ms   (10 ms resolution)\n' "$cpu"
awk -v k="$rss_kib" 'BEGIN {printf "    peak memory:           %6.1f MiB (goal: at most 15 MiB)\n", k / 1024}'
echo "(c) the same, stderr on a terminal (converters write there) vs. in a file (passed on through a pipe)"
printf '    terminal: wall %7.1f ms, CPU %6.1f ms\n' "$terminal_wall" "$terminal_cpu"
printf '    file:     wall %7.1f ms, CPU %6.1f ms\n' "$file_wall" "$file_cpu"
