#!/usr/bin/env bash
# Builds (release flags as usual) and prints Quorel's performance figures:
# settings load and save, time until the options window shows, and the
# overhead of a conversion, and the live preview and --watch. Figures only;
# nothing here passes or fails.
#
#   scripts/benchmark.sh         build/ or $QUOREL_BUILD_DIR; RUNS=n sets repetitions
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export QUOREL_BUILD_DIR=${QUOREL_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" -DQUOREL_BENCH=ON >/dev/null

echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for bench in settings window flood picture_bomb conversion live warm network_guard; do
  script=$root/bench/$bench.sh
  echo
  echo "== $bench"
  if [ ! -x "$script" ]; then
    echo "(bench/$bench.sh is not there)"
    continue
  fi
  "$script" || status=1
done
exit $status
