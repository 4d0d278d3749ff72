# shellcheck shell=bash
# Sourced by the scripts that cross-build libraries from Debian's source
# packages into the versioned cache outside the clone (windows-deps.sh,
# windows-poppler.sh): how a build's folder is named, found, locked and
# moved into place. The sourcing script sets `cache` (the cache folder) and
# `script` (its name, for its messages) first, and `recipe` before entering;
# it reads `start`, `work` and `stage` afterwards.
# shellcheck disable=SC2154,SC2034

# The version apt-get source would fetch, without fetching it.
source_version() {
  apt-get source --print-uris -qq "$1" 2>/dev/null | awk -v p="$1" '$2 ~ /\.dsc$/ {
    sub("^" p "_", "", $2); sub(/\.dsc$/, "", $2); print $2; exit }'
}

# Sets `prefix`, the folder for the build `recipe` describes (every line that
# shapes it): `$1` followed by a hash of the recipe. When that folder is
# complete already, says it reuses `$2` and ends the script with the folder
# as its last line. Otherwise the cache stays locked until the script ends,
# and `work` (a private folder removed at the end), `stage` (where the build
# installs before it moves into place) and `start` are set.
enter_library_cache() {
  local stem=$1 what=$2 hash
  hash=$(printf '%s' "$recipe" | sha256sum | cut -c1-12)
  prefix="$cache/$stem-$hash"
  mkdir -p "$cache"
  exec 9>"$cache/.lock"
  flock 9
  if [ -f "$prefix/.complete" ]; then
    echo "$script: reusing $what in"
    echo "$prefix"
    exit 0
  fi
  start=$SECONDS
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  stage="$work/stage"
}

# Runs a build step with its output in `$1`, shown only when it fails.
run_logged() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -40 "$log" >&2
    echo "$script: failed: $*" >&2
    exit 1
  fi
}

# The installed files name the final prefix, so the whole staged tree moves
# into place in one rename once it is complete.
commit_library_cache() {
  printf '%s\n' "$recipe" >"$stage$prefix/recipe.txt"
  touch "$stage$prefix/.complete"
  rm -rf "$prefix"
  mv "$stage$prefix" "$prefix"
}
