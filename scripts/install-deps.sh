#!/usr/bin/env bash
# Installs the Debian packages Quorel needs to build and run it, and with
# --test those its test suite needs too. Idempotent and non-interactive:
# packages already present are left alone.
set -euo pipefail

# To build Quorel and run it: the toolkit, the converters, and the fonts the
# shipped styles name with fontTools, which builds the styles' own fonts.
packages=(
  build-essential cmake pkg-config
  libwxgtk3.2-dev wx3.2-headers libgtk-3-dev libexpat1-dev
  libpoppler-glib-dev libwxgtk-webview3.2-dev
  python3-docutils rst2pdf python3-matplotlib python3-pygments
  fonts-dejavu-core fonts-dejavu-extra fonts-freefont-ttf fonts-wqy-microhei
  python3-fonttools
)
# To test it as well: the test frameworks, the lint tools, a display to
# test the window on, and the documents and tools the style checks use.
if [ "${1:-}" = "--test" ]; then
  packages+=(
    googletest libgtest-dev
    clang libclang-rt-14-dev clang-tidy cppcheck valgrind
    xvfb xauth xdotool x11-utils imagemagick poppler-utils
    desktop-file-utils man-db
    dbus-daemon python3-gi gir1.2-glib-2.0 gir1.2-gtk-3.0 shared-mime-info
    docutils-doc linux-doc-6.1 python3.11-doc python3-dateparser chromium python3-pdfminer
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]}; run as root to install them" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
