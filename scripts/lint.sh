#!/usr/bin/env bash
# Runs clang-tidy and cppcheck over Quorel's own sources (not tests of the
# toolkit's headers). Needs a configured build folder for compile_commands.json.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUOREL_BUILD_DIR:-$root/build}
# Sources with Windows' or the toolkit's Windows headers compile only in the
# cross-build (with -Werror there); the Windows text helpers need neither.
windows_only=(':!platform/windows/*' ':!platform/msw/*' ':!ui/*Msw.cpp' ':!ui/WindowPreviewsUnavailable.cpp'
  ':!app/WindowModuleLinked.cpp')
portable_windows=(platform/windows/CommandLineQuoting.cpp platform/windows/Utf16.cpp)
mapfile -t sources < <(cd "$root" && git ls-files -co --exclude-standard 'app/*.cpp' 'config/*.cpp' 'process/*.cpp' 'conversion/*.cpp' 'ui/*.cpp' 'platform/*.cpp' "${windows_only[@]}")
sources+=("${portable_windows[@]}")
cd "$root"
status=0
clang-tidy -p "$build" --quiet "${sources[@]}" 2>/dev/null || status=1
cppcheck --quiet --error-exitcode=1 --std=c++17 --language=c++ --enable=warning,performance,portability \
  --library=wxwidgets --inline-suppr --suppress=missingIncludeSystem -I "$root" "${sources[@]}" || status=1
exit $status
