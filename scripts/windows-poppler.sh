#!/usr/bin/env bash
# Cross-builds FreeType and poppler's core with its Splash renderer, static,
# from Debian's own source packages into a cache folder outside the clone,
# for the Windows options window's PDF preview. Nothing else of poppler is
# built: no utilities, no glib, cpp or Qt wrappers, no cairo, no network,
# signatures or colour management; JPEG pictures through poppler's own
# decoder, zlib from Debian's mingw-w64 package. The folder's name holds the
# versions, the compiler's and a hash of every option, so a second run finds
# it and only says so. Prints the folder on the last line of its output.
#
# Needs what scripts/windows-deps.sh installs (the compiler, zlib, apt's
# source entries); run that first.
#
#   QUOREL_CACHE_DIR   where the built libraries live (/var/cache/quorel-build)
#   QUOREL_JOBS        parallel compile jobs (2)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${QUOREL_CACHE_DIR:-/var/cache/quorel-build}
script=windows-poppler
. "$root/scripts/library-cache.sh"
jobs=${QUOREL_JOBS:-2}

poppler_version=$(source_version poppler)
freetype_version=$(source_version freetype)
if [ -z "$poppler_version" ] || [ -z "$freetype_version" ]; then
  echo "windows-poppler: apt-get source knows no poppler or freetype (run scripts/windows-deps.sh first)" >&2
  exit 1
fi
gcc_package=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
gcc_version=${gcc_package%%-*}

common_options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF)
toolchain=-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64-x86_64.cmake"
freetype_options=(-DFT_REQUIRE_ZLIB=TRUE -DFT_DISABLE_BZIP2=TRUE -DFT_DISABLE_PNG=TRUE
  -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE)
poppler_options=(-DENABLE_UNSTABLE_API_ABI_HEADERS=ON -DENABLE_UTILS=OFF -DENABLE_CPP=OFF -DENABLE_GLIB=OFF
  -DENABLE_GOBJECT_INTROSPECTION=OFF -DENABLE_QT5=OFF -DENABLE_QT6=OFF -DENABLE_BOOST=OFF
  -DENABLE_LIBCURL=OFF -DENABLE_ZLIB=ON -DENABLE_LIBOPENJPEG=none -DENABLE_CMS=none
  -DENABLE_DCTDECODER=unmaintained -DENABLE_RELOCATABLE=OFF -DFONT_CONFIGURATION=win32
  -DBUILD_GTK_TESTS=OFF -DBUILD_QT5_TESTS=OFF -DBUILD_QT6_TESTS=OFF -DBUILD_CPP_TESTS=OFF
  -DBUILD_MANUAL_TESTS=OFF -DRUN_GPERF_IF_PRESENT=OFF -DENABLE_GPGME=OFF -DENABLE_NSS3=OFF
  -DCMAKE_DISABLE_FIND_PACKAGE_JPEG=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON -DCMAKE_DISABLE_FIND_PACKAGE_NSS3=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_Cairo=ON -DCMAKE_DISABLE_FIND_PACKAGE_Gpgmepp=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_ECM=ON)
recipe=$(printf '%s\n' "freetype $freetype_version" "poppler $poppler_version" "${common_options[@]}" \
  "${freetype_options[@]}" "${poppler_options[@]}" "gcc $gcc_package")
enter_library_cache "poppler-${poppler_version%%-*}-freetype-${freetype_version%%+*}-gcc${gcc_version}" \
  "poppler $poppler_version and FreeType $freetype_version"
echo "windows-poppler: building poppler $poppler_version and FreeType $freetype_version into $prefix"

cd "$work"
apt-get source -q poppler="$poppler_version" freetype="$freetype_version" >"$work/source.log" 2>&1 || {
  cat "$work/source.log" >&2
  exit 1
}
poppler_src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'poppler-*')
freetype_src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'freetype-*')

# The CPU time of each part, for the README's figures.
cpu_seconds() { awk '{ printf "%d", $14 / 100 + $15 / 100 + $16 / 100 + $17 / 100 }' /proc/$$/stat; }

echo "windows-poppler: FreeType"
run_logged "$work/freetype-configure.log" cmake -S "$freetype_src" -B "$work/freetype-build" \
  "$toolchain" "${common_options[@]}" -DCMAKE_INSTALL_PREFIX="$prefix" "${freetype_options[@]}"
run_logged "$work/freetype-make.log" cmake --build "$work/freetype-build" -j"$jobs"
run_logged "$work/freetype-install.log" env DESTDIR="$stage" cmake --install "$work/freetype-build"
echo "windows-poppler: FreeType done after $((SECONDS - start)) s, $(cpu_seconds) s of CPU"

echo "windows-poppler: poppler"
# FreeType is found in the staged tree; the installed files name the final
# prefix, where the whole tree moves once it is complete.
run_logged "$work/poppler-configure.log" cmake -S "$poppler_src" -B "$work/poppler-build" \
  "$toolchain" "${common_options[@]}" -DCMAKE_INSTALL_PREFIX="$prefix" -DQUOREL_WINDOWS_PREFIX="$stage$prefix" \
  "${poppler_options[@]}"
run_logged "$work/poppler-make.log" cmake --build "$work/poppler-build" -j"$jobs"
run_logged "$work/poppler-install.log" env DESTDIR="$stage" cmake --install "$work/poppler-build"
echo "windows-poppler: poppler done after $((SECONDS - start)) s, $(cpu_seconds) s of CPU"

commit_library_cache
echo "windows-poppler: built in $((SECONDS - start)) s into"
echo "$prefix"
