#!/usr/bin/env bash
# Builds the Windows checks with the mingw-w64 toolchain and runs them as
# Windows executables under wine, in a private prefix and Xvfb.
#
#   QUOREL_WINDOWS_BUILD_DIR   build folder (build-windows in the clone)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUOREL_WINDOWS_BUILD_DIR:-$root/build-windows}

# Its last line is the folder with wxMSW and expat.
prefix=$("$root/scripts/windows-deps.sh" | tee /dev/stderr | tail -n 1)

cmake -S "$root/tests/windows" -B "$build" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64-x86_64.cmake" \
  -DQUOREL_WINDOWS_PREFIX="$prefix" >/dev/null
cmake --build "$build" -j2
cd "$build"
ctest --output-on-failure
