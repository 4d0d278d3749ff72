#!/usr/bin/env bash
# Installs the Debian packages Quorel needs to build, run and test.
# Idempotent and non-interactive: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libwxgtk3.2-dev wx3.2-headers libgtk-3-dev libexpat1-dev
  googletest libgtest-dev
  clang libclang-rt-14-dev clang-tidy cppcheck valgrind
  xvfb xauth xdotool x11-utils imagemagick
  python3-docutils rst2pdf poppler-utils fonts-dejavu-core
  desktop-file-utils man-db
  dbus-daemon python3-gi gir1.2-glib-2.0 gir1.2-gtk-3.0 shared-mime-info
  libpoppler-glib-dev libwxgtk-webview3.2-dev
  fonts-dejavu-extra fonts-freefont-ttf fonts-wqy-microhei
  python3-matplotlib python3-pygments
  docutils-doc linux-doc-6.1 chromium python3-fonttools python3-pdfminer
  python3.11-doc python3-dateparser
)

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
apt-get install -y -q --no-install-recommends "${missing[@]}"
