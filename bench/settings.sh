#!/usr/bin/env bash
# Settings load and save times and peak memory for stores of 1,000, 10,000 and
# 100,000 documents: median of $RUNS runs (default 5), each in its own process.
# Goal: 100,000 documents load and save in under 1 s each, growing no worse
# than linearly (x10 documents, about x10 time).
#
#   bench/settings.sh            uses build/ (or $QUOREL_BUILD_DIR), built beforehand
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench=$build/bench/settings_bench
runs=${RUNS:-5}
bench_needs bench/settings_bench
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The value of `key` in "key=value" words, one line in, one value out.
field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p"; }
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Prints "median_wall_ms median_cpu_ms max_peak_kb" over $runs runs of one operation.
measure() {
  local operation=$1 file=$2 lines
  lines=$(for _ in $(seq "$runs"); do "$bench" "$operation" "$file" 2>/dev/null; done)
  echo "$(field ms <<<"$lines" | median) $(field cpu_ms <<<"$lines" | median)" \
    "$(field peak_kb <<<"$lines" | sort -n | tail -1)"
}

printf '%-9s %8s | %8s %8s %9s | %8s %8s %9s | %s\n' documents file_kb \
  load_ms cpu_ms peak_kb save_ms cpu_ms peak_kb "growth (cpu, load/save)"
previous_load="" previous_save=""
for count in 1000 10000 100000; do
  file=$scratch/config-$count.xml
  "$bench" generate "$count" "$file"
  read -r load_ms load_cpu load_kb < <(measure load "$file")
  read -r save_ms save_cpu save_kb < <(measure save "$file")
  growth="-"
  if [ -n "$previous_load" ]; then
    growth=$(awk -v l="$load_cpu" -v pl="$previous_load" -v s="$save_cpu" -v ps="$previous_save" \
      'BEGIN { printf "x%.1f / x%.1f", l / (pl > 0 ? pl : 0.1), s / (ps > 0 ? ps : 0.1) }')
  fi
  printf '%-9s %8d | %8s %8s %9s | %8s %8s %9s | %s\n' "$count" $(( $(stat -c %s "$file") / 1024 )) \
    "$load_ms" "$load_cpu" "$load_kb" "$save_ms" "$save_cpu" "$save_kb" "$growth"
  previous_load=$load_cpu previous_save=$save_cpu
done
echo "(ms: wall clock; cpu_ms: processor time; growth: against the store ten times smaller, x10 is linear."
echo " Save's peak includes the load before it.)"
