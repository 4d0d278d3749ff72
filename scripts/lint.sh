#!/usr/bin/env bash
# Runs clang-tidy and cppcheck over Quorel's own sources (not tests of the
# toolkit's headers). Needs a configured build folder for compile_commands.json.
#
#   lint.sh             the sources of the Linux build (QUOREL_BUILD_DIR)
#   lint.sh --windows   Windows' own sources, as the cross-build compiles them
#                       (QUOREL_WINDOWS_BUILD_DIR, build-windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUOREL_BUILD_DIR:-$root/build}
windows=false
if [ "${1:-}" = --windows ]; then
  windows=true
  build=${QUOREL_WINDOWS_BUILD_DIR:-$root/build-windows}
fi
# Our sources as this build compiles them: CMake's choice of platform folders
# (platform-folders.txt) is read, not repeated here. The Windows run takes
# only what lies in those folders; the rest is linted with the Linux build.
mapfile -t folders < "$build/platform-folders.txt"
mapfile -t sources < <(jq -r '.[].file' "$build/compile_commands.json" | sort -u |
  while read -r file; do
    relative=${file#"$root"/}
    case $relative in /* | tests/* | bench/* | fuzz/*) continue ;; esac
    case $relative in *.cpp) ;; *) continue ;; esac
    if $windows; then
      in_folder=false
      for folder in "${folders[@]}"; do
        case /$relative in */"$folder"/*) in_folder=true ;; esac
      done
      $in_folder || continue
    fi
    echo "$relative"
  done)
cd "$root"
status=0
if $windows; then
  # clang reads the mingw-w64 compiler's commands as that compiler would.
  gxx=/usr/lib/gcc/x86_64-w64-mingw32/$(x86_64-w64-mingw32-g++-posix -dumpversion)/include/c++
  clang-tidy -p "$build" --quiet --extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-isystem"$gxx" \
    --extra-arg=-isystem"$gxx/x86_64-w64-mingw32" --extra-arg=-isystem"$gxx/backward" "${sources[@]}" 2>/dev/null ||
    status=1
  cppcheck --quiet --error-exitcode=1 --std=c++17 --language=c++ --enable=warning,performance,portability \
    --platform=win64 --library=windows --library=wxwidgets --inline-suppr --suppress=missingIncludeSystem \
    -D_WIN32 -I "$root" "${sources[@]}" || status=1
  exit $status
fi
clang-tidy -p "$build" --quiet "${sources[@]}" 2>/dev/null || status=1
cppcheck --quiet --error-exitcode=1 --std=c++17 --language=c++ --enable=warning,performance,portability \
  --library=wxwidgets --inline-suppr --suppress=missingIncludeSystem -I "$root" "${sources[@]}" || status=1
exit $status
