#!/bin/sh
# Writes the uninstaller's removals for what the installer ships under
# styles\ and samples\ of SOURCE into OUT (an NSIS include): each file, then
# each folder deepest first, which stays while it holds anything the user
# added. Run by makensis while it reads quorel.nsi.
set -eu
source=$1
out=$2
cd "$source"
{
  find styles samples -type f | LC_ALL=C sort | sed 's|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
  find styles samples -type d | LC_ALL=C sort -r | sed 's|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
} >"$out"
