#!/usr/bin/env bash
# Installs what the Windows build and its tests need, then cross-builds
# expat and a lean, static wxMSW from Debian's own source packages into a
# cache folder outside the clone. The folder's name holds wxWidgets'
# version, the compiler's and a hash of everything that shapes the build,
# so a second run finds it and only says so. Prints the folder on the last
# line of its output, for scripts that need wx-config.
#
#   QUOREL_CACHE_DIR   where the built libraries live (/var/cache/quorel-build)
#   QUOREL_JOBS        parallel compile jobs (2)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${QUOREL_CACHE_DIR:-/var/cache/quorel-build}
script=windows-deps
. "$root/scripts/library-cache.sh"
jobs=${QUOREL_JOBS:-2}
host=x86_64-w64-mingw32
apt=(apt-get -q -y -o DPkg::Lock::Timeout=900)
export DEBIAN_FRONTEND=noninteractive

packages=(
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  cmake make dpkg-dev googletest
  # wine64 alone: the wine wrapper wants the 32-bit loader, which needs i386.
  wine64 fonts-wine
  # What winex11.drv loads at run time (only recommended by libwine).
  libxrender1 libxrandr2 libxi6 libxcursor1 libxcomposite1 libxinerama1 libxfixes3 libxxf86vm1
  xvfb xauth xdotool x11-utils imagemagick
  nsis
  # The PDF styles' fonts, built and copied into the package as on Linux;
  # the check of them runs Debian's rst2pdf on the package's layout.
  python3-fonttools fonts-dejavu-core fonts-dejavu-extra fonts-freefont-ttf fonts-wqy-microhei
  rst2pdf poppler-utils
  # quorel.exe's icon, drawn from the SVG one.
  python3-gi gir1.2-gdkpixbuf-2.0 librsvg2-common
)

install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "windows-deps: missing packages: ${missing[*]}; run as root to install them" >&2
    exit 1
  fi
  "${apt[@]}" update
  "${apt[@]}" install --no-install-recommends "${missing[@]}"
}

# Source entries for the Debian archive apt already uses, in a file of our
# own: the system's list stays as it is. Both list formats are read. The
# security archive is left out: its mirror here serves binaries but answers
# 404 for sources, and apt-get source would pick those first.
sources_file=/etc/apt/sources.list.d/quorel-debian-src.sources
add_debian_sources() {
  if apt-get indextargets --format '$(CREATED_BY)' | grep -qx Sources; then
    return 0
  fi
  local stanzas
  stanzas=$(
    {
      for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && [ "$f" != "$sources_file" ] && cat "$f" && echo
      done
      for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        # One-line entries become stanzas: deb [options] uri suite components...
        awk '$1 == "deb" {
          i = 2; signed = ""
          if ($2 ~ /^\[/) {
            while (i <= NF) { if ($i ~ /^signed-by=/) { signed = substr($i, 11); sub(/\]$/, "", signed) }
                              if ($i ~ /\]$/) { i++; break } i++ }
          }
          printf "Types: deb\nURIs: %s\nSuites: %s\nComponents:", $i, $(i + 1)
          for (j = i + 2; j <= NF && $j !~ /^#/; j++) printf " %s", $j
          printf "\n"
          if (signed != "") printf "Signed-By: %s\n", signed
          printf "\n"
        }' "$f"
      done
    } | awk 'BEGIN { RS = ""; ORS = "\n\n" }
      {
        n = split($0, line, "\n"); out = ""; deb = 0; debian = 0; enabled = 1
        for (k = 1; k <= n; k++) {
          if (line[k] ~ /^#/) continue
          if (line[k] ~ /^Types:/) { if (line[k] ~ /[ \t]deb([ \t]|$)/) deb = 1; line[k] = "Types: deb-src" }
          if (line[k] ~ /^URIs:/ && line[k] ~ /\/debian\/?([ \t]|$)/) debian = 1
          if (line[k] ~ /^Enabled:[ \t]*no/) enabled = 0
          out = out line[k] "\n"
        }
        if (deb && debian && enabled) printf "%s", out "\n"
      }'
  )
  if [ -z "$stanzas" ]; then
    echo "windows-deps: no Debian archive found in apt's sources to add source entries for" >&2
    exit 1
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "windows-deps: apt has no source entries; run as root to add $sources_file" >&2
    exit 1
  fi
  printf '# Added by Quorel'"'"'s scripts/windows-deps.sh for apt-get source.\n\n%s\n' "$stanzas" >"$sources_file"
  echo "windows-deps: added $sources_file"
  "${apt[@]}" update
}

install_missing "${packages[@]}"
add_debian_sources

wx_version=$(source_version wxwidgets3.2)
expat_version=$(source_version expat)
if [ -z "$wx_version" ] || [ -z "$expat_version" ]; then
  "${apt[@]}" update
  wx_version=$(source_version wxwidgets3.2)
  expat_version=$(source_version expat)
fi
if [ -z "$wx_version" ] || [ -z "$expat_version" ]; then
  echo "windows-deps: apt-get source knows no wxwidgets3.2 or expat" >&2
  exit 1
fi
gxx=$host-g++-posix
# The compiler calls itself "12-posix"; its package knows the release.
gcc_package=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
gcc_version=${gcc_package%%-*}

expat_options=(-DCMAKE_BUILD_TYPE=Release -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF
  -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=ON)
# Lean: only what a small dialog tool and its tests use. The bundled image
# and XML libraries are not in Debian's source; zlib comes from Debian's
# mingw-w64 package. Precompiled headers: most of the time goes into reading
# the same headers for every file. --disable-all-features leaves some
# dependencies to the caller: accessibility needs OLE, the graphics context
# geometry, menus the menu bar, the generic notification static bitmaps and
# bitmap buttons; and threads are off unless asked for.
wx_options=(--host=$host --with-msw --disable-shared
  --disable-all-features --enable-pch
  --with-zlib=sys --without-libpng --without-libjpeg --without-libtiff --without-expat
  --without-regex --without-liblzma --without-opengl --disable-svg
  --enable-cmdline --enable-stdpaths --enable-file --enable-ffile --enable-filesystem
  --enable-dynlib --enable-dynamicloader --enable-regkey --enable-longlong --enable-datetime
  --enable-intl --enable-xlocale --enable-fontmap --enable-fontenum --enable-printfposparam
  --enable-textfile --enable-textbuf --enable-streams --enable-exceptions --enable-any --enable-variant
  --enable-log --enable-logwin --enable-loggui --enable-timer --enable-stopwatch
  --enable-menubar --enable-controls --enable-button --enable-combobox --enable-choice --enable-stattext --enable-statbox
  --enable-statline --enable-checkbox --enable-textctrl --enable-notebook --enable-imaglist --enable-msgdlg
  --enable-display --enable-image --enable-wxdib --enable-palette --enable-ico_cur --enable-menus
  --enable-accel --enable-tooltips --enable-caret --enable-mousewheel --enable-clipboard --enable-dataobj
  --enable-uiactionsim --enable-uxtheme --enable-dccache --enable-graphics_ctx --enable-validators
  --enable-notifmsg --enable-statbmp --enable-bmpbutton --enable-ole --enable-threads --enable-geometry
)
recipe=$(printf '%s\n' "expat $expat_version" "${expat_options[@]}" "wx $wx_version" "${wx_options[@]}" \
  "gcc $gcc_package" "LDFLAGS -static")
enter_library_cache "wxmsw-${wx_version%%+*}-gcc${gcc_version}" "wxMSW $wx_version and expat $expat_version"
echo "windows-deps: building wxMSW $wx_version and expat $expat_version into $prefix"

cd "$work"
# apt-get source unpacks as root without dropping to _apt: fine in a
# private folder. Its notice about that is not ours to show.
apt-get source -q wxwidgets3.2="$wx_version" expat="$expat_version" >"$work/source.log" 2>&1 || {
  cat "$work/source.log" >&2
  exit 1
}
wx_src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'wxwidgets3.2-*')
expat_src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'expat-*')

echo "windows-deps: expat"
# Debian's expat source is the upstream repository's layout: its CMake
# project, no generated configure script.
run_logged "$work/expat-configure.log" cmake -S "$expat_src/expat" -B "$work/expat-build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64-x86_64.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${expat_options[@]}"
# Debian's security patches test "#if XML_DTD == 1", as its autotools build
# defines it; CMake's header defines it empty.
sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$work/expat-build/expat_config.h"
grep -qx '#define XML_DTD 1' "$work/expat-build/expat_config.h"
run_logged "$work/expat-make.log" cmake --build "$work/expat-build" -j"$jobs"
run_logged "$work/expat-install.log" env DESTDIR="$stage" cmake --install "$work/expat-build"
echo "windows-deps: expat done after $((SECONDS - start)) s"

echo "windows-deps: wxMSW"
mkdir -p "$work/wx-build"
(
  cd "$work/wx-build"
  run_logged "$work/wx-configure.log" "$wx_src/configure" --prefix="$prefix" "${wx_options[@]}" \
    CC=$host-gcc-posix CXX=$gxx AR=$host-ar RANLIB=$host-ranlib \
    LDFLAGS=-static
  run_logged "$work/wx-make.log" make -j"$jobs"
  run_logged "$work/wx-install.log" make install DESTDIR="$stage"
)
echo "windows-deps: wxMSW done after $((SECONDS - start)) s"

# wx-config holds the final prefix.
commit_library_cache
echo "windows-deps: built in $((SECONDS - start)) s into"
echo "$prefix"
