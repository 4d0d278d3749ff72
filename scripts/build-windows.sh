#!/usr/bin/env bash
# Cross-builds Quorel for 64-bit Windows and packs it as users get it:
#   quorel-<version>-windows-x86_64.zip   quorel.exe, styles, sample, README
#   quorel-<version>-setup.exe             per-user installer (NSIS)
# both in $QUOREL_DIST_DIR (dist in the clone). Prints their paths last.
#
#   QUOREL_WINDOWS_RELEASE_DIR   build folder (build-windows-release in the clone)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUOREL_WINDOWS_RELEASE_DIR:-$root/build-windows-release}
dist=${QUOREL_DIST_DIR:-$root/dist}

# Its last line is the folder with wxMSW and expat.
prefix=$("$root/scripts/windows-deps.sh" | tail -n 1)
# And the one with poppler and FreeType.
poppler_prefix=$("$root/scripts/windows-poppler.sh" | tail -n 1)
version=$(sed -n 's/^project(Quorel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64-x86_64.cmake" -DQUOREL_WINDOWS_PREFIX="$prefix" \
  -DQUOREL_POPPLER_PREFIX="$poppler_prefix" -DQUOREL_TESTS=OFF -DQUOREL_BENCH=OFF >/dev/null
cmake --build "$build" -j2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files="$work/Quorel"
cmake --install "$build" --prefix "$files" --strip >/dev/null

mkdir -p "$dist"
zip_file="$dist/quorel-$version-windows-x86_64.zip"
setup_file="$dist/quorel-$version-setup.exe"
rm -f "$zip_file" "$setup_file"
(cd "$work" && zip -q -r -X "$zip_file" Quorel)
makensis -V2 -DVERSION="$version" -DSOURCE="$files" -DOUTFILE="$setup_file" \
  "$root/desktop/windows/quorel.nsi" >/dev/null
echo "$zip_file"
echo "$setup_file"
