#!/usr/bin/env bash
# Cross-builds Quorel and its Windows checks from this tree with the
# mingw-w64 toolchain and runs them as Windows executables under wine, in a
# private prefix and Xvfb: the core's unit tests, quorel.exe with stand-in
# converters, the options window, and the installer.
#
#   QUOREL_WINDOWS_BUILD_DIR   build folder (build-windows in the clone)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUOREL_WINDOWS_BUILD_DIR:-$root/build-windows}

# Its last line is the folder with wxMSW and expat.
# (Through a file of its own: opening /dev/stderr anew would truncate a log
# that stderr is redirected to.)
deps_out=$(mktemp)
trap 'rm -f "$deps_out"' EXIT
"$root/scripts/windows-deps.sh" | tee "$deps_out" >&2
prefix=$(tail -n 1 "$deps_out")
# Then poppler and FreeType, for the options window's PDF preview.
"$root/scripts/windows-poppler.sh" | tee "$deps_out" >&2
poppler_prefix=$(tail -n 1 "$deps_out")
rm -f "$deps_out"

start=$SECONDS
cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64-x86_64.cmake" \
  -DQUOREL_WINDOWS_PREFIX="$prefix" -DQUOREL_POPPLER_PREFIX="$poppler_prefix" -DQUOREL_TESTS=ON -DQUOREL_BENCH=OFF >/dev/null
cmake --build "$build" -j2
echo "test-windows: built in $((SECONDS - start)) s"
QUOREL_WINDOWS_BUILD_DIR="$build" "$root/scripts/lint.sh" --windows

# As for the Linux suite: a temporary folder of its own, empty afterwards.
suite_tmp=$(mktemp -d)
(cd "$build" && TMPDIR="$suite_tmp" ctest --output-on-failure)
if [ -n "$(ls -A "$suite_tmp")" ]; then
  echo "the Windows checks left this in their TMPDIR:" >&2
  ls -lA "$suite_tmp" >&2
  exit 1
fi
rmdir "$suite_tmp"
echo "test-windows: built and tested in $((SECONDS - start)) s"
