#!/usr/bin/env bash
# Prints what the network guard (preview/network-guard/sitecustomize.py,
# which keeps a Windows preview's Python converter offline) adds to a
# converter's run: the real rst2html and rst2pdf on the sample document,
# as they are and with the guard first on PYTHONPATH, medians of RUNS runs,
# taken in turn so that a busy machine's drift hits both alike. The guard
# lies in a folder of its own, as the window writes it, so that Python
# keeps its compiled form there after the first run, as in a window.
set -euo pipefail
. "$(dirname "$0")/common.sh"
runs=${RUNS:-9}
for tool in rst2pdf rst2html; do
  command -v "$tool" >/dev/null || { echo "network_guard.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/network-guard"
cp "$root/preview/network-guard/sitecustomize.py" "$work/network-guard/"
cp "$root/samples/sample.rst" "$work/"
doc=$work/sample.rst
guard=$work/network-guard

python3 - "$doc" "$guard" "$runs" <<'PY'
import os, resource, statistics, subprocess, sys, time
doc, guard, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
plain = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONDONTWRITEBYTECODE")}
guarded = dict(plain, PYTHONPATH=guard)
commands = {"python3 -c pass": ["python3", "-c", "pass"], "rst2html": ["rst2html", doc, doc + ".html"], "rst2pdf": ["rst2pdf", doc, "-o", doc + ".pdf"]}
print(f"Median of {runs} runs; {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f}")
for name, command in commands.items():
    wall = {"as is": [], "guarded": []}
    cpu = {"as is": [], "guarded": []}
    for round_ in range(runs + 1):
        for label, env in (("as is", plain), ("guarded", guarded)):
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            subprocess.run(command, env=env, check=True, capture_output=True, cwd=os.path.dirname(doc))
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            if round_ > 0:  # the first round warms up, and compiles the guard
                wall[label].append((time.perf_counter() - start) * 1000)
                cpu[label].append((after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) * 1000)
    for figure, times in (("wall", wall), ("CPU", cpu)):
        as_is, with_guard = statistics.median(times["as is"]), statistics.median(times["guarded"])
        print(f"{name:15s} {figure:4s} as is {as_is:7.1f} ms, guarded {with_guard:7.1f} ms,"
              f" the guard's cost {with_guard - as_is:+6.1f} ms")
PY
