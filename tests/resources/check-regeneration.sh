#!/usr/bin/env bash
# Runs the font and drawing generators into a scratch folder and requires the
# checked-in resources byte for byte.
# Usage: check-regeneration.sh RESOURCES_DIR TWL_MAKE_DRAWING
set -euo pipefail
resources=$1 make_drawing=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

export SOURCE_DATE_EPOCH=0
PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$resources/tools/make_fonts.py" --out "$scratch"
"$make_drawing" --out "$scratch"

status=0
while IFS= read -r -d '' made; do
  relative=${made#"$scratch"/}
  if ! cmp -s "$made" "$resources/$relative"; then
    echo "differs from the generators' output: resources/$relative" >&2
    status=1
  fi
done < <(find "$scratch" -type f -print0)
[ "$status" -eq 0 ] && echo "all generated resources are as checked in"
exit "$status"
