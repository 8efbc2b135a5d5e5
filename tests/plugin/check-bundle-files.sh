#!/usr/bin/env bash
# Every file of resources/plugin/ (its README aside), the dot-named fonts
# included, must sit unchanged in each bundle's resource folder.
# Usage: check-bundle-files.sh SOURCE_FOLDER BUNDLE_FOLDER...
set -euo pipefail
source=$1
shift
status=0
for bundle in "$@"; do
  for file in "$source"/* "$source"/.[!.]*; do
    [ -f "$file" ] || continue
    name=$(basename "$file")
    [ "$name" = README.md ] && continue
    if ! cmp -s "$file" "$bundle/$name"; then
      echo "missing or stale in $bundle: $name" >&2
      status=1
    fi
  done
done
[ "$status" -eq 0 ] && echo "every bundle carries the installed files and licences"
exit "$status"
