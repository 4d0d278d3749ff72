#!/usr/bin/env bash
# Installs what is missing, builds, and converts the shipped sample document
# to PDF and HTML with the default styles.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DQUOREL_TESTS=OFF -DQUOREL_BENCH=OFF
out="$root/build/sample-output"
mkdir -p "$out"
cp "$root/samples/sample.rst" "$out/sample.rst"
"$root/build/stage/quorel" --pdf --html "$out/sample.rst"
echo "Converted: $out/sample.rst.pdf and $out/sample.rst.html"
