# Sourced by the benchmarks: where the build is, a check that what a
# benchmark runs has been built, and a display of its own for those that
# open windows.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUOREL_BUILD_DIR:-$root/build}
# The helpers they import stay out of the source tree's caches.
export PYTHONDONTWRITEBYTECODE=1

# bench_needs FILE...: each a path below the build folder.
bench_needs() {
  local file
  for file in "$@"; do
    if [ ! -x "$build/$file" ]; then
      echo "$(basename "$0"): $build/$file is missing; build first (scripts/build.sh -DQUOREL_BENCH=ON)" >&2
      exit 1
    fi
  done
}

# bench_own_display "$@": runs the calling script again under a private Xvfb,
# so that nothing else on screen gets in the way.
bench_own_display() {
  if [ -z "${QUOREL_BENCH_DISPLAY:-}" ]; then
    exec env QUOREL_BENCH_DISPLAY=1 python3 "$root/tests/support/with_xvfb.py" "$0" "$@"
  fi
}
