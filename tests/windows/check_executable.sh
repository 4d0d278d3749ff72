#!/usr/bin/env bash
# Checks a cross-built executable as Windows will load it: the subsystem it
# asks for (console or windows) and that every DLL it imports is one that
# every Windows has, so nothing needs to be shipped beside it.
#
#   check_executable.sh PROGRAM.exe console|windows
set -euo pipefail
program=$1
want=$2
headers=$(x86_64-w64-mingw32-objdump -p "$program")

case "$want" in
  console) pattern='Windows CUI' ;;
  windows) pattern='Windows GUI' ;;
  *) echo "usage: check_executable.sh PROGRAM.exe console|windows" >&2; exit 2 ;;
esac
subsystem=$(grep -E '^Subsystem' <<<"$headers")
if ! grep -q "$pattern" <<<"$subsystem"; then
  echo "$program: subsystem is '$subsystem', expected $pattern" >&2
  exit 1
fi

system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|shlwapi|comctl32|comdlg32|ole32|oleaut32|rpcrt4|msvcrt|uxtheme|winspool\.drv|winmm|version|ws2_32|oleacc|winhttp|imm32|usp10|msimg32|gdiplus)(\.dll)?$'
status=0
while read -r dll; do
  if ! grep -qiE "$system_dlls" <<<"$dll"; then
    echo "$program needs $dll, which Windows does not have" >&2
    status=1
  fi
  echo "imports $dll"
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
echo "$program: $want subsystem, $(stat -c %s "$program") bytes"
exit $status
