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
if [ "${1:-}" = --windows ]; then
  build=${QUOREL_WINDOWS_BUILD_DIR:-$root/build-windows}
  # clang reads the mingw-w64 compiler's commands as that compiler would.
  gxx=/usr/lib/gcc/x86_64-w64-mingw32/$(x86_64-w64-mingw32-g++-posix -dumpversion)/include/c++
  mapfile -t sources < <(cd "$root" && git ls-files -co --exclude-standard 'platform/windows/*.cpp' \
    'platform/msw/*.cpp' 'ui/*Msw.cpp' ui/WindowPreviewsUnavailable.cpp app/WindowModuleLinked.cpp \
    app/ConsoleCompanion.cpp)
  cd "$root"
  status=0
  clang-tidy -p "$build" --quiet --extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-isystem"$gxx" \
    --extra-arg=-isystem"$gxx/x86_64-w64-mingw32" --extra-arg=-isystem"$gxx/backward" "${sources[@]}" 2>/dev/null ||
    status=1
  cppcheck --quiet --error-exitcode=1 --std=c++17 --language=c++ --enable=warning,performance,portability \
    --platform=win64 --library=windows --library=wxwidgets --inline-suppr --suppress=missingIncludeSystem \
    -D_WIN32 -I "$root" "${sources[@]}" || status=1
  exit $status
fi
# Sources with Windows' or the toolkit's Windows headers compile only in the
# cross-build (with -Werror there); the Windows text helpers need neither.
windows_only=(':!platform/windows/*' ':!platform/msw/*' ':!ui/*Msw.cpp' ':!ui/WindowPreviewsUnavailable.cpp'
  ':!app/WindowModuleLinked.cpp' ':!app/ConsoleCompanion.cpp')
portable_windows=(platform/windows/CommandLineQuoting.cpp platform/windows/Utf16.cpp)
mapfile -t sources < <(cd "$root" && git ls-files -co --exclude-standard 'app/*.cpp' 'config/*.cpp' 'process/*.cpp' 'conversion/*.cpp' 'ui/*.cpp' 'platform/*.cpp' "${windows_only[@]}")
sources+=("${portable_windows[@]}")
cd "$root"
status=0
clang-tidy -p "$build" --quiet "${sources[@]}" 2>/dev/null || status=1
cppcheck --quiet --error-exitcode=1 --std=c++17 --language=c++ --enable=warning,performance,portability \
  --library=wxwidgets --inline-suppr --suppress=missingIncludeSystem -I "$root" "${sources[@]}" || status=1
exit $status
