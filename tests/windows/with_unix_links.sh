#!/usr/bin/env bash
# Runs a test program with symbolic links as Linux makes them, which wine
# follows, since wine's CreateSymbolicLinkW makes none. QUOREL_LINKS names,
# as Windows names it, a folder holding docs/link.rst -> real/doc.rst and
# docs/spare.rst -> other/doc.rst; it is removed afterwards.
set -euo pipefail
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/docs" "$folder/real" "$folder/other"
printf 'Real\n====\n' >"$folder/real/doc.rst"
printf 'Other\n=====\n' >"$folder/other/doc.rst"
ln -s ../real/doc.rst "$folder/docs/link.rst"
ln -s ../other/doc.rst "$folder/docs/spare.rst"
QUOREL_LINKS="Z:${folder//\//\\}" "$@"
