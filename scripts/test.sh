#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite; then runs
# it once more built with AddressSanitizer and UndefinedBehaviorSanitizer,
# fuzzes the settings loader for a bounded time, runs conversions under
# valgrind, and last cross-builds the Windows executable and runs its checks
# under wine. Any failure fails the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/install-deps.sh" --test

# The Windows build's libraries (wxMSW and expat, then poppler and
# FreeType) take long to build the first time: they build in the
# background at the lowest priority while the Linux suite runs, using what
# CPU it leaves, and are ready (or found in their cache) by the time the
# Windows checks need them.
windows_deps_log=$(mktemp)
setsid nice -n 19 sh -c '"$1/scripts/windows-deps.sh" && "$1/scripts/windows-poppler.sh"' windows-deps "$root" \
  >"$windows_deps_log" 2>&1 &
windows_deps=$!
trap 'kill -- -"$windows_deps" 2>/dev/null || true; rm -f "$windows_deps_log"' EXIT

echo "== build and test"
"$root/scripts/build.sh" -DQUOREL_TESTS=ON -DQUOREL_BENCH=ON
# In a temporary folder of its own, which must be empty afterwards: neither
# the tests nor the programs they run may leave anything of theirs there.
# Open to every user as /tmp is: some tests run Quorel as another user.
suite_tmp=$(mktemp -d)
chmod 1777 "$suite_tmp"
(cd "$root/build" && TMPDIR="$suite_tmp" ctest --output-on-failure -j"$jobs")
if [ -n "$(ls -A "$suite_tmp")" ]; then
  echo "the suite left this in its TMPDIR:" >&2
  ls -lA "$suite_tmp" >&2
  exit 1
fi
rmdir "$suite_tmp"

echo "== clang-tidy and cppcheck on our sources"
"$root/scripts/lint.sh"

echo "== the suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan)"
QUOREL_BUILD_DIR="$root/build-asan" "$root/scripts/build.sh" -DQUOREL_SANITIZE=ON
(
  cd "$root/build-asan"
  # The desktop libraries keep some memory until exit on purpose; lsan.supp
  # names them, so leaks of our own code still fail the run.
  export ASAN_OPTIONS=detect_leaks=1
  export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest --output-on-failure -j"$jobs"
)

echo "== fuzzing the settings loader (build-fuzz)"
fuzz="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUOREL_FUZZ=ON -DQUOREL_TESTS=OFF -DQUOREL_BENCH=OFF >/dev/null
cmake --build "$fuzz" -j"$jobs" --target settings_load_fuzzer
rm -rf "$fuzz/seeds" "$fuzz/corpus"
mkdir -p "$fuzz/corpus"
python3 "$root/fuzz/make_seeds.py" "$fuzz/seeds"
fuzzer=("$fuzz/fuzz/settings_load_fuzzer" -rss_limit_mb=2048)
# Every seed whole first (the large ones exceed the mutation length; a store
# of megabytes takes seconds under the sanitizers), then mutations for a
# bounded time. Boxes the loader shows go to stderr: kept in the log, which
# is shown only when the fuzzer fails.
if ! "${fuzzer[@]}" -timeout=30 "$fuzz"/seeds/* >"$fuzz/seeds.log" 2>&1; then
  grep -v '^quorel: ' "$fuzz/seeds.log" | tail -60
  exit 1
fi
if ! "${fuzzer[@]}" -timeout=10 -max_total_time=60 -max_len=16384 -dict="$root/fuzz/settings.dict" \
    -artifact_prefix="$fuzz/" "$fuzz/corpus" "$fuzz/seeds" >"$fuzz/fuzz.log" 2>&1; then
  grep -v '^quorel: ' "$fuzz/fuzz.log" | tail -60
  exit 1
fi
grep -E '^Done [0-9]+ runs' "$fuzz/fuzz.log"

echo "== conversions under valgrind"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; kill -- -"$windows_deps" 2>/dev/null || true; rm -f "$windows_deps_log"' EXIT
cp -r "$root/build/stage/." "$scratch/"
cp "$root/samples/sample.rst" "$scratch/sample.rst"
printf '%s\n' '<?xml version="1.0" encoding="utf-8"?>' '<quorel>' '  <file-config>' \
  "    <filename>$scratch/sample.rst</filename>" '    <var name="html.style" value="html4css1.css"/>' \
  '  </file-config>' '</quorel>' >"$scratch/config.xml"
memcheck=(/usr/bin/env -u DISPLAY -u WAYLAND_DISPLAY "$(command -v valgrind)" -q --error-exitcode=99 --leak-check=full
  --errors-for-leak-kinds=definite --show-leak-kinds=definite
  --suppressions="$root/tests/support/valgrind.supp" "$scratch/quorel")
# With the real converters, and with none to be found (the failure report).
"${memcheck[@]}" --pdf --html "$scratch/sample.rst"
status=0
PATH=/nonexistent "${memcheck[@]}" --pdf --html "$scratch/sample.rst" 2>"$scratch/missing.log" || status=$?
if [ "$status" -ne 1 ]; then
  cat "$scratch/missing.log"
  echo "valgrind run without converters ended with $status, expected 1" >&2
  exit 1
fi
echo "== the Windows build, tested under wine (build-windows)"
if ! wait "$windows_deps"; then
  cat "$windows_deps_log" >&2
  exit 1
fi
grep '^windows-\(deps\|poppler\): \(built in\|.* done after\)' "$windows_deps_log" || true
"$root/scripts/test-windows.sh"
echo "all tests passed"
